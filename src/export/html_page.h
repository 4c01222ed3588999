// html_page.h - the page around the marks: style and script of the map preview.
//
// The page is edited as src/export/page/page.html, page.css and page.js,
// set into the program as text at build time (cmake/embed_page.cmake).
//
// The page is self-contained: it loads nothing. The map arrives as JSON in
// <script type="application/json" id="map-data">:
//   {"title": "...", "source": "...",
//    "together": [[i, j, ...], ...], "sameName": [[i, j, ...], ...]}
// (the marks sharing a position, and a name: ascending, by first mark), the
// marks in pieces of HTML_MARKS_A_PIECE, each a
// <script type="application/json" class="marks-data"> of
//   [[x, y, name, tel, info], ...]
// in order (a browser takes in one large text element far slower than the
// same text in many small ones), and a map picture in
// <script type="application/json" id="picture-data"> as
//   {"src": "data:image/...", "x": X, "y": Y, "scale": S, "width": W, "height": H}
// (its size in pixels, when its header tells it).
// JSON standing in <script> holds no '<', '>' or '&' but as \u escapes.
//
// The script draws the dots in one pass on a canvas that zooms (wheel) and
// pans (drag), over the grid and the map picture; axes and labels
// (<text data-label="i">) lie in an SVG above it. Labels are placed in free
// space around their dots, the most isolated marks first, never overlapping
// and never cut at the edge; marks at one place are one dot with a count.
// Every mark also has a hidden element <i data-mark="i"> whose classes say
// what its dot shows (problem, group, stacked, match, picked), and
// window.qrlfs.dot(i) gives its dot's place on screen. The table renders only
// the rows in view; the search filters the plot and the table as one types.
// <html data-ready="1"> says that all of it responds, once the browser has
// drawn the frame that shows it. Every text is set as text (textContent),
// never as markup.
#pragma once

#include <cstddef>
#include <string_view>

#include "export/page_text.h"  // HTML_PAGE_HEAD and HTML_PAGE_TAIL, from src/export/page/

inline constexpr std::size_t HTML_MARKS_A_PIECE = 128;

// Before each piece of the marks' data.
inline constexpr std::string_view HTML_PAGE_MARKS = R"html(</script>
<script type="application/json" class="marks-data">)html";

// Before the changes' JSON, on the page of a diff:
//   {"old": "...", "added": [i, ...], "changed": [i, ...],
//    "moved": [[i, old x, old y], ...], "removed": [[old index, x, y, name], ...]}
inline constexpr std::string_view HTML_PAGE_CHANGES = R"html(</script>
<script type="application/json" id="diff-data">)html";

// Before the control points' JSON, on a page made with --control:
//   {"source": "...", "points": [[x, y, fitted x, fitted y, line, off, residual, left out], ...]}
// (pixels of the map picture; off 1 for a point named in a warning, left out null when the
// others cannot place it).
inline constexpr std::string_view HTML_PAGE_CONTROL = R"html(</script>
<script type="application/json" id="control-data">)html";

// Before the picture's JSON, when there is a picture.
inline constexpr std::string_view HTML_PAGE_PICTURE = R"html(</script>
<script type="application/json" id="picture-data">)html";
