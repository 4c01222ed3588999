// html_page.h - the page around the marks: style and script of the map preview.
//
// The page is self-contained: it loads nothing. The marks arrive as JSON in
// <script type="application/json" id="marks-data">, as
//   {"title": "...", "source": "...", "marks": [[x, y, name, tel, info], ...],
//    "background": {"src": "data:image/...", "x": X, "y": Y, "scale": S}}
// ("background" only with a map picture), and the script draws them in one
// pass: one <circle data-mark="i"> a mark in an SVG that zooms (wheel) and
// pans (drag), the map picture under the dots, axes with tick labels, and
// labels (<text data-label="i">) placed in free space around their dots,
// the most isolated marks first, never overlapping and never cut at the
// edge; marks at one place are one dot with a count. The table of marks
// renders only the rows in view; the search filters the plot and the table
// as one types. <html data-ready="1"> says that all of it responds. Every
// text is set as text (textContent), never as markup.
#pragma once

#include <string_view>

inline constexpr std::string_view HTML_PAGE_HEAD = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Map preview</title>
<style>
  :root { --ink: #1d2733; --muted: #667385; --dot: #1f6feb; --problem: #d1242f; --match: #e8a317; }
  body { font: 14px/1.4 system-ui, sans-serif; color: var(--ink); margin: 16px 24px; background: #fbfcfd; }
  h1 { font-size: 20px; margin: 0 0 2px; }
  h2 { font-size: 16px; margin: 20px 0 6px; }
  .note { color: var(--muted); margin: 0 0 6px; }
  #controls { margin: 0 0 8px; color: var(--muted); }
  #controls label { margin-right: 16px; }
  #plot-wrap { position: relative; border: 1px solid #d0d7de; background: #fff; border-radius: 6px; }
  #plot { display: block; width: 100%; height: 62vh; min-height: 360px; cursor: grab; touch-action: none; }
  #plot.dragging { cursor: grabbing; }
  #grid line { stroke: #eef1f4; }
  #axes text { fill: var(--muted); font-size: 11px; }
  #axes line { stroke: #aab4bf; }
  #dots circle { r: calc(var(--r, 4) * 1px); fill: var(--dot); fill-opacity: 0.85; stroke: #fff;
                 stroke-width: 1px; vector-effect: non-scaling-stroke; cursor: pointer; }
  #dots circle.group { r: calc(var(--r, 4) * 1.8px); }
  #dots circle.stacked { display: none; }
  #dots circle.problem { fill: var(--problem); }
  #dots circle.match { fill: var(--match); fill-opacity: 1; }
  #dots.searching circle:not(.match) { fill-opacity: 0.15; }
  #dots circle.picked { stroke: var(--ink); stroke-width: 2px; }
  #counts text { font-size: 9px; font-weight: 700; fill: #fff; pointer-events: none; }
  #labels text { font-size: 11px; fill: var(--ink); paint-order: stroke; stroke: #fff; stroke-width: 3px;
                 pointer-events: none; }
  #tip { position: absolute; pointer-events: none; background: #fff; border: 1px solid #d0d7de;
         border-radius: 6px; padding: 6px 8px; box-shadow: 0 2px 8px rgba(0,0,0,.12); max-width: 360px;
         white-space: pre-wrap; font-size: 12px; }
  #problems ul { margin: 0; padding-left: 20px; }
  #problems li { color: var(--problem); }
  #search { width: 320px; padding: 5px 8px; margin: 0 12px 8px 0; }
  #table-wrap { height: 420px; overflow: auto; border: 1px solid #eef1f4; }
  table { border-collapse: collapse; width: 100%; font-size: 13px; table-layout: fixed; }
  th:nth-child(-n+3) { width: 7em; text-align: right; } th:nth-child(4), th:nth-child(5) { width: 16%; }
  th, td { text-align: left; padding: 0 8px; height: 24px; border-bottom: 1px solid #eef1f4;
           white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
  th { position: sticky; top: 0; background: #f3f5f7; z-index: 1; }
  td.num { text-align: right; font-variant-numeric: tabular-nums; }
  tr.spacer td { padding: 0; border: 0; }
  tr.problem td:first-child { color: var(--problem); font-weight: 600; }
  tr.picked { background: #fff4d6; }
  tbody tr[data-row] { cursor: pointer; }
</style>
</head>
<body>
<h1 id="title"></h1>
<p class="note" id="summary"></p>
<div id="controls"><label><input type="checkbox" id="y-up"> Y upward (as on a chart)</label><label id="picture-control" hidden><input type="checkbox" id="show-picture" checked> Map picture</label></div>
<div id="plot-wrap">
<svg id="plot" xmlns="http://www.w3.org/2000/svg"><g id="grid"></g><g id="picture"></g><g id="dots"></g><g id="counts"></g><g id="axes"></g><g id="labels"></g></svg>
<div id="tip" hidden></div>
</div>
<section id="problems"><h2>Problems</h2><ul id="problem-list"></ul></section>
<section><h2>Marks</h2>
<input id="search" type="search" placeholder="Search number, name, tel, info" aria-label="Search marks"><span id="shown" class="note"></span>
<div id="table-wrap"><table><thead><tr><th>#</th><th>X</th><th>Y</th><th>Name</th><th>Tel</th><th>Info</th></tr></thead><tbody id="rows"></tbody></table></div>
</section>
<script type="application/json" id="marks-data">)html";

inline constexpr std::string_view HTML_PAGE_TAIL = R"html(</script>
<script>
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("marks-data").textContent);
  const marks = data.marks, count = marks.length;
  const $ = (id) => document.getElementById(id);
  const svg = $("plot"), dots = $("dots"), grid = $("grid"), axes = $("axes"), labels = $("labels");
  const counts = $("counts"), picture = $("picture"), tip = $("tip"), rows = $("rows");
  const NS = "http://www.w3.org/2000/svg";

  $("title").textContent = data.title;
  document.title = data.title + " - map preview";
  $("summary").textContent =
    count + (count === 1 ? " mark" : " marks") + " from " + data.source +
    ". Wheel to zoom, drag to pan, point at a dot for its mark, click to keep it; double-click fits.";

  // Data coordinates can be up to 2^31: the drawing works in a normalized
  // space of 0..1000 on the longer side, the same scale on both axes.
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const m of marks) {
    minX = Math.min(minX, m[0]); maxX = Math.max(maxX, m[0]);
    minY = Math.min(minY, m[1]); maxY = Math.max(maxY, m[1]);
  }
  if (!count) { minX = minY = 0; maxX = maxY = 1; }
  const span = Math.max(maxX - minX, maxY - minY, 1);
  const unit = 1000 / span;
  let yUp = false;  // Y grows downward, as on a screen, unless the user flips it
  const nx = (x) => (x - minX) * unit, ny = (y) => (yUp ? maxY - y : y - minY) * unit;

  // Marks at one place: one dot (the group's first mark) with a count.
  const groupOf = new Array(count), members = new Map();
  marks.forEach((m, i) => {
    const key = m[0] + "," + m[1];
    if (!members.has(key)) members.set(key, []);
    members.get(key).push(i); groupOf[i] = members.get(key);
  });
  const sameName = new Map();
  marks.forEach((m, i) => { const k = "\u0000" + m[2]; if (!sameName.has(k)) sameName.set(k, []); sameName.get(k).push(i); });
  const problem = new Array(count).fill(false), lines = [];
  for (const g of members.values()) if (g.length > 1) {
    lines.push("Same position (" + marks[g[0]][0] + ", " + marks[g[0]][1] + "): marks " + g.join(", "));
    for (const i of g) problem[i] = true;
  }
  for (const g of sameName.values()) if (g.length > 1) {
    lines.push("Same name \u201c" + marks[g[0]][2] + "\u201d: marks " + g.join(", "));
    for (const i of g) problem[i] = true;
  }
  const list = $("problem-list");
  const item = (text) => { const li = document.createElement("li"); li.textContent = text; list.appendChild(li); return li; };
  for (const text of lines.slice(0, 200)) item(text);
  if (lines.length > 200) item("and " + (lines.length - 200) + " more");
  if (!lines.length) item("None: no two marks share a position or a name.").style.color = "inherit";

  // One dot a mark, made in one pass from markup that holds only numbers and
  // class names; a group's other marks keep hidden dots of their own.
  const markup = new Array(count);
  for (let i = 0; i < count; i++) {
    const g = groupOf[i];
    const kind = (problem[i] ? "problem " : "") + (g[0] !== i ? "stacked" : g.length > 1 ? "group" : "");
    markup[i] = '<circle data-mark="' + i + '" class="' + kind + '" cx="' + nx(marks[i][0]).toFixed(3) +
                '" cy="' + ny(marks[i][1]).toFixed(3) + '"/>';
  }
  const drawn = document.createElementNS(NS, "g");
  drawn.innerHTML = markup.join("");
  const circles = [...drawn.children];
  function place() {
    for (let i = 0; i < count; i++) {
      circles[i].setAttribute("cx", nx(marks[i][0]).toFixed(3));
      circles[i].setAttribute("cy", ny(marks[i][1]).toFixed(3));
    }
    placePicture();
  }

  // The map picture: its top-left corner at a map point, scale map units a pixel.
  let pictureSize = null;
  const image = document.createElementNS(NS, "image");
  function placePicture() {
    if (!pictureSize) return;
    const b = data.background, w = pictureSize[0] * b.scale * unit, h = pictureSize[1] * b.scale * unit;
    image.setAttribute("x", nx(b.x)); image.setAttribute("y", ny(b.y));
    image.setAttribute("width", w); image.setAttribute("height", h);
  }
  if (data.background) {
    $("picture-control").hidden = false;
    image.setAttribute("preserveAspectRatio", "none");
    image.setAttribute("data-background", "");
    const probe = new Image();
    probe.onload = () => {
      pictureSize = [probe.naturalWidth, probe.naturalHeight];
      placePicture();
      image.setAttribute("data-loaded", "1");
    };
    probe.src = data.background.src;
    image.setAttribute("href", data.background.src);
    picture.appendChild(image);
    $("show-picture").addEventListener("change", (e) => { picture.style.display = e.target.checked ? "" : "none"; });
  }

  // The view: screen = t + s * normalized.
  let s = 1, tx = 0, ty = 0, width = 0, height = 0;
  const margin = 48, left = 44, bottom = 22;
  function fit() {
    const box = svg.getBoundingClientRect();
    width = box.width || 800; height = box.height || 500;
    const w = Math.max((maxX - minX) * unit, 1e-9), h = Math.max((maxY - minY) * unit, 1e-9);
    s = Math.min((width - left - 2 * margin) / w, (height - bottom - 2 * margin) / h);
    if (!isFinite(s) || s <= 0) s = 1;
    if (count < 2 || (maxX === minX && maxY === minY)) s = (Math.min(width, height) - 2 * margin) / 1000;
    tx = left + (width - left - s * w) / 2; ty = (height - bottom - s * h) / 2;
  }
  function niceStep(range) {
    const raw = range / 8, mag = Math.pow(10, Math.floor(Math.log10(raw)));
    const f = raw / mag;
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
  }
  function text(parent, x, y, value, anchor) {
    const t = document.createElementNS(NS, "text");
    t.setAttribute("x", x); t.setAttribute("y", y);
    if (anchor) t.setAttribute("text-anchor", anchor);
    t.textContent = value; parent.appendChild(t); return t;
  }
  function line(parent, x1, y1, x2, y2) {
    const l = document.createElementNS(NS, "line");
    l.setAttribute("x1", x1); l.setAttribute("y1", y1); l.setAttribute("x2", x2); l.setAttribute("y2", y2);
    parent.appendChild(l);
  }
  // Data value at a screen position, and back.
  const dataX = (px) => (px - tx) / s / unit + minX;
  const dataY = (py) => yUp ? maxY - (py - ty) / s / unit : (py - ty) / s / unit + minY;
  const screenX = (x) => tx + s * nx(x), screenY = (y) => ty + s * ny(y);

  function drawAxes() {
    grid.replaceChildren(); axes.replaceChildren();
    const x0 = dataX(0), x1 = dataX(width);
    const y0 = Math.min(dataY(0), dataY(height)), y1 = Math.max(dataY(0), dataY(height));
    const sx = niceStep(x1 - x0), sy = niceStep(y1 - y0);
    line(axes, 0, height - bottom, width, height - bottom);
    line(axes, left, 0, left, height);
    for (let v = Math.ceil(x0 / sx) * sx; v <= x1; v += sx) {
      const px = screenX(v);
      if (px < left + 6) continue;
      line(grid, px, 0, px, height - bottom);
      text(axes, px, height - 8, String(+v.toPrecision(12)), "middle");
    }
    for (let v = Math.ceil(y0 / sy) * sy; v <= y1; v += sy) {
      const py = screenY(v);
      if (py > height - bottom - 4 || py < 8) continue;
      line(grid, left, py, width, py);
      text(axes, left - 4, py + 4, String(+v.toPrecision(12)), "end");
    }
    text(axes, width - 6, height - bottom - 4, "X \u2192", "end");
    text(axes, left + 4, 14, yUp ? "Y \u2191" : "Y \u2193", "start");
  }

  // Labels in free space: the most isolated marks first, each tried at eight
  // places around its dot; one that fits nowhere inside the plot, clear of
  // every dot and every label placed, is left out until a zoom makes room.
  // A mark whose nearest dot is closer than a label is high has no room.
  const measure = document.createElement("canvas").getContext("2d");
  measure.font = "11px system-ui, sans-serif";
  const labelText = (i) => (marks[i][2] ? i + " " + marks[i][2] : String(i)) +
    (groupOf[i].length > 1 ? " (+" + (groupOf[i].length - 1) + ")" : "");
  const widths = new Map();
  const CELL = 32, LABEL_H = 14, PAD = 1, MAX_LABELS = 600;
  const inView = (px, py) => px >= left && px <= width && py >= 0 && py <= height - bottom;
  const shownMark = (i) => groupOf[i][0] === i && (!query || groupOf[i].some((j) => matching[j]));
  function drawLabels() {
    labels.replaceChildren(); counts.replaceChildren();
    const columns = Math.ceil(width / CELL) + 1, cellCount = columns * (Math.ceil(height / CELL) + 1);
    const cellOf = (x, y) => Math.min(columns - 1, Math.max(0, Math.floor(x / CELL))) +
                             columns * Math.max(0, Math.floor(y / CELL));
    // The dots in view, bucketed by cell (a linked list a cell).
    const ids = [], xs = [], ys = [];
    for (let i = 0; i < count; i++) {
      if (!shownMark(i)) continue;
      const px = screenX(marks[i][0]), py = screenY(marks[i][1]);
      if (inView(px, py)) { ids.push(i); xs.push(px); ys.push(py); }
    }
    const n = ids.length, head = new Int32Array(cellCount).fill(-1), next = new Int32Array(n);
    for (let k = 0; k < n; k++) { const c = cellOf(xs[k], ys[k]); next[k] = head[c]; head[c] = k; }
    const isolation = new Float64Array(n);
    for (let k = 0; k < n; k++) {
      let best = Infinity;
      const cx = Math.floor(xs[k] / CELL), cy = Math.floor(ys[k] / CELL);
      for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) {
        const x = cx + dx, y = cy + dy;
        if (x < 0 || y < 0 || x >= columns || y * columns >= cellCount) continue;
        for (let q = head[x + columns * y]; q >= 0; q = next[q]) {
          const ex = xs[q] - xs[k], ey = ys[q] - ys[k], d2 = ex * ex + ey * ey;
          if (q !== k && d2 < best) best = d2;
        }
      }
      isolation[k] = Math.sqrt(best);
    }
    const order = [];
    for (let k = 0; k < n; k++) if (isolation[k] >= LABEL_H / 2 + 4) order.push(k);
    order.sort((a, b) => isolation[b] - isolation[a] || ids[a] - ids[b]);
    // What is taken: every dot in view and every label placed, by cell.
    const taken = new Array(cellCount);
    const add = (box) => {
      const x0 = Math.max(0, Math.floor(box[0] / CELL)), x1 = Math.min(columns - 1, Math.floor(box[2] / CELL));
      for (let y = Math.max(0, Math.floor(box[1] / CELL)); y <= Math.floor(box[3] / CELL) && y * columns < cellCount; y++)
        for (let x = x0; x <= x1; x++) (taken[x + columns * y] ||= []).push(box);
    };
    const free = (box) => {
      const x0 = Math.max(0, Math.floor(box[0] / CELL)), x1 = Math.min(columns - 1, Math.floor(box[2] / CELL));
      for (let y = Math.max(0, Math.floor(box[1] / CELL)); y <= Math.floor(box[3] / CELL) && y * columns < cellCount; y++)
        for (let x = x0; x <= x1; x++)
          for (const o of taken[x + columns * y] || [])
            if (box[0] < o[2] && o[0] < box[2] && box[1] < o[3] && o[1] < box[3]) return false;
      return true;
    };
    const dot = (i) => (groupOf[i].length > 1 ? 8 : 5);
    for (let k = 0; k < n; k++) { const r = dot(ids[k]); add([xs[k] - r, ys[k] - r, xs[k] + r, ys[k] + r]); }
    const fragment = document.createDocumentFragment();
    let placed = 0;
    for (const k of order) {
      if (placed >= MAX_LABELS) break;
      const i = ids[k], px = xs[k], py = ys[k], value = labelText(i);
      if (!widths.has(value)) widths.set(value, Math.ceil(measure.measureText(value).width) + 2);
      const w = widths.get(value), h = LABEL_H, d = dot(i) + 2;
      const tries = [[px + d, py - h / 2], [px - d - w, py - h / 2], [px - w / 2, py - d - h], [px - w / 2, py + d],
                     [px + d - 2, py - d - h + 2], [px - d - w + 2, py - d - h + 2], [px + d - 2, py + d - 2], [px - d - w + 2, py + d - 2]];
      for (const [x, y] of tries) {
        const box = [x - PAD, y - PAD, x + w + PAD, y + h + PAD];
        if (box[0] < left + 2 || box[2] > width - 2 || box[1] < 2 || box[3] > height - bottom - 2 || !free(box)) continue;
        add(box);
        const t = document.createElementNS(NS, "text");
        t.setAttribute("x", x.toFixed(1)); t.setAttribute("y", (y + 11).toFixed(1));
        t.setAttribute("data-label", String(i)); t.textContent = value;
        fragment.appendChild(t); placed++;
        break;
      }
    }
    labels.appendChild(fragment);
    for (const g of members.values()) {
      if (g.length < 2 || !shownMark(g[0])) continue;
      const px = screenX(marks[g[0]][0]), py = screenY(marks[g[0]][1]);
      if (inView(px, py))
        text(counts, px.toFixed(1), (py + 3).toFixed(1), String(g.length), "middle").setAttribute("data-count", String(g[0]));
    }
  }

  function redraw() {
    const transform = "translate(" + tx + " " + ty + ") scale(" + s + ")";
    dots.setAttribute("transform", transform); picture.setAttribute("transform", transform);
    dots.style.setProperty("--r", String(4 / s));
    drawAxes(); drawLabels();
  }
  let pending = false;
  const soon = () => { if (!pending) { pending = true; requestAnimationFrame(() => { pending = false; redraw(); }); } };

  svg.addEventListener("wheel", (e) => {
    e.preventDefault();
    const box = svg.getBoundingClientRect(), mx = e.clientX - box.left, my = e.clientY - box.top;
    const f = Math.exp(-e.deltaY * 0.0015);
    tx = mx - (mx - tx) * f; ty = my - (my - ty) * f; s *= f;
    redraw();
  }, { passive: false });
  let drag = null;
  svg.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    drag = { x: e.clientX, y: e.clientY, tx, ty, moved: false, mark: markAt(e) };
    svg.setPointerCapture(e.pointerId); svg.classList.add("dragging");
  });
  svg.addEventListener("pointermove", (e) => {
    if (!drag) return;
    if (Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) > 3) drag.moved = true;
    tx = drag.tx + e.clientX - drag.x; ty = drag.ty + e.clientY - drag.y; soon();
  });
  let dragged = false;
  let pressed = -1;  // the mark under the press: the captured pointer's click goes to the plot
  const endDrag = () => {
    dragged = !!(drag && drag.moved); pressed = drag ? drag.mark : -1; drag = null; svg.classList.remove("dragging");
  };
  svg.addEventListener("pointerup", endDrag);
  svg.addEventListener("pointercancel", endDrag);

  // The tooltip: number, texts and coordinates of the marks at a dot.
  function describe(i) {
    return groupOf[i].map((j) => {
      const m = marks[j];
      return "Mark " + j + "\nName: " + m[2] + "\nTel: " + m[3] + "\nInfo: " + m[4] + "\nX: " + m[0] + "   Y: " + m[1];
    }).join("\n\n");
  }
  function show(i, x, y) {
    const box = svg.parentElement.getBoundingClientRect();
    tip.textContent = describe(i);
    tip.hidden = false;
    tip.style.left = Math.max(0, Math.min(x - box.left + 12, box.width - 260)) + "px";
    tip.style.top = (y - box.top + 12) + "px";
  }
  let picked = -1;
  function pick(i, x, y) {
    if (picked >= 0) circles[groupOf[picked][0]].classList.remove("picked");
    picked = i;
    circles[groupOf[i][0]].classList.add("picked");
    show(i, x, y);
    renderRows();
  }
  const markAt = (e) => { const i = e.target.getAttribute && e.target.getAttribute("data-mark"); return i === null ? -1 : +i; };
  dots.addEventListener("pointerover", (e) => { const i = markAt(e); if (i >= 0 && !drag) show(i, e.clientX, e.clientY); });
  dots.addEventListener("pointerout", () => { if (picked >= 0) { const c = circles[groupOf[picked][0]].getBoundingClientRect(); show(picked, c.left, c.top); } else tip.hidden = true; });
  svg.addEventListener("click", (e) => {
    if (dragged) { dragged = false; return; }
    const i = markAt(e) >= 0 ? markAt(e) : pressed;
    if (i >= 0) pick(i, e.clientX, e.clientY);
  });
  svg.addEventListener("dblclick", () => { fit(); redraw(); });
  $("y-up").addEventListener("change", (e) => { yUp = e.target.checked; place(); fit(); redraw(); });

  // The table: only the rows in view are in the page, between two spacers.
  const ROW = 25, wrap = $("table-wrap");
  let query = "", order = [...Array(count).keys()];
  const matching = new Array(count).fill(false);
  const haystack = marks.map((m, i) => (i + "\u0000" + m[2] + "\u0000" + m[3] + "\u0000" + m[4]).toLowerCase());
  function spacer(px) {
    const tr = document.createElement("tr"), td = document.createElement("td");
    tr.className = "spacer"; td.colSpan = 6; td.style.height = px + "px"; tr.appendChild(td); return tr;
  }
  function renderRows() {
    const first = Math.max(0, Math.floor(wrap.scrollTop / ROW) - 10);
    const last = Math.min(order.length, first + Math.ceil((wrap.clientHeight || 420) / ROW) + 20);
    const batch = document.createDocumentFragment();
    batch.appendChild(spacer(first * ROW));
    for (let k = first; k < last; k++) {
      const i = order[k], m = marks[i], tr = document.createElement("tr");
      tr.setAttribute("data-row", String(i));
      if (problem[i]) tr.className = "problem";
      if (i === picked) tr.classList.add("picked");
      for (const [value, num] of [[i, true], [m[0], true], [m[1], true], [m[2]], [m[3]], [m[4]]]) {
        const td = document.createElement("td"); td.textContent = String(value);
        if (num) td.className = "num"; else td.title = String(value);
        tr.appendChild(td);
      }
      batch.appendChild(tr);
    }
    batch.appendChild(spacer((order.length - last) * ROW));
    rows.replaceChildren(batch);
    $("shown").textContent = query ? order.length + " of " + count + " marks match" : count + " marks";
  }
  wrap.addEventListener("scroll", () => requestAnimationFrame(renderRows));
  rows.addEventListener("click", (e) => {
    const tr = e.target.closest("tr[data-row]");
    if (!tr) return;
    const i = +tr.getAttribute("data-row"), c = circles[groupOf[i][0]].getBoundingClientRect();
    pick(i, c.left, c.top);
  });

  // Search: filters the table and the labels, highlights the matching dots.
  $("search").addEventListener("input", (e) => {
    query = e.target.value.trim().toLowerCase();
    order = [];
    for (let i = 0; i < count; i++) {
      const hit = query.length > 0 && haystack[i].includes(query);
      if (hit !== matching[i]) { matching[i] = hit; circles[i].classList.toggle("match", hit); }
      if (!query || hit) order.push(i);
    }
    for (const g of members.values()) if (g.length > 1) circles[g[0]].classList.toggle("match", g.some((i) => matching[i]));
    dots.classList.toggle("searching", query.length > 0);
    wrap.scrollTop = 0;
    renderRows(); drawLabels();
  });

  window.addEventListener("resize", () => { fit(); redraw(); renderRows(); });
  // Sizes are read before the dots are in the page, so that laying them out happens once.
  renderRows(); fit(); placePicture(); redraw();
  dots.appendChild(drawn);
  document.documentElement.setAttribute("data-ready", "1");
  performance.mark("qrlfs-ready");  // for timing tools: milliseconds from navigation to ready
})();
</script>
</body>
</html>
)html";
