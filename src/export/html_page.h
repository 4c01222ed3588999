// html_page.h - the page around the marks: style and script of the map preview.
//
// The page is self-contained: it loads nothing. The marks arrive as JSON in
// <script type="application/json" id="marks-data">, as
//   {"title": "...", "source": "...", "marks": [[x, y, name, tel, info], ...]}
// and the script draws them: one <circle data-mark="i"> a mark in an SVG that
// zooms (wheel) and pans (drag), axes with tick labels, labels where there is
// room, a tooltip, the table of all marks with a search box, and the list of
// marks that share a position or a name; the table's rows are added in
// batches after the plot is drawn. Every text is set as text
// (textContent), never as markup.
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
  .note { color: var(--muted); margin: 0 0 10px; }
  #plot-wrap { position: relative; border: 1px solid #d0d7de; background: #fff; border-radius: 6px; }
  #plot { display: block; width: 100%; height: 62vh; min-height: 360px; cursor: grab; touch-action: none; }
  #plot.dragging { cursor: grabbing; }
  #grid line { stroke: #eef1f4; }
  #axes text { fill: var(--muted); font-size: 11px; }
  #axes line { stroke: #aab4bf; }
  #dots circle { r: calc(var(--r, 4) * 1px); fill: var(--dot); fill-opacity: 0.85; stroke: #fff;
                 stroke-width: 1px; vector-effect: non-scaling-stroke; cursor: pointer; }
  #dots circle.problem { fill: var(--problem); }
  #dots circle.match { fill: var(--match); fill-opacity: 1; }
  #dots.searching circle:not(.match) { fill-opacity: 0.15; }
  #dots circle.picked { stroke: var(--ink); stroke-width: 2px; }
  #labels text { font-size: 11px; fill: var(--ink); paint-order: stroke; stroke: #fff; stroke-width: 3px; }
  #tip { position: absolute; pointer-events: none; background: #fff; border: 1px solid #d0d7de;
         border-radius: 6px; padding: 6px 8px; box-shadow: 0 2px 8px rgba(0,0,0,.12); max-width: 360px;
         white-space: pre-wrap; font-size: 12px; }
  #problems ul { margin: 0; padding-left: 20px; }
  #problems li { color: var(--problem); }
  #search { width: 320px; padding: 5px 8px; margin-bottom: 8px; }
  table { border-collapse: collapse; width: 100%; font-size: 13px; table-layout: fixed; }
  th:nth-child(-n+3) { width: 7em; text-align: right; } th:nth-child(4), th:nth-child(5) { width: 16%; }
  td { overflow-wrap: anywhere; }
  th, td { text-align: left; padding: 3px 8px; border-bottom: 1px solid #eef1f4; vertical-align: top; }
  th { position: sticky; top: 0; background: #f3f5f7; }
  td.num { text-align: right; font-variant-numeric: tabular-nums; }
  tr.problem td:first-child { color: var(--problem); font-weight: 600; }
  tr.picked { background: #fff4d6; }
</style>
</head>
<body>
<h1 id="title"></h1>
<p class="note" id="summary"></p>
<div id="plot-wrap">
<svg id="plot" xmlns="http://www.w3.org/2000/svg"><g id="grid"></g><g id="dots"></g><g id="axes"></g><g id="labels"></g></svg>
<div id="tip" hidden></div>
</div>
<section id="problems"><h2>Problems</h2><ul id="problem-list"></ul></section>
<section><h2>Marks</h2>
<input id="search" type="search" placeholder="Search number, name, tel, info" aria-label="Search marks">
<table><thead><tr><th>#</th><th>X</th><th>Y</th><th>Name</th><th>Tel</th><th>Info</th></tr></thead><tbody id="rows"></tbody></table>
</section>
<script type="application/json" id="marks-data">)html";

inline constexpr std::string_view HTML_PAGE_TAIL = R"html(</script>
<script>
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("marks-data").textContent);
  const marks = data.marks;
  const svg = document.getElementById("plot");
  const dots = document.getElementById("dots");
  const grid = document.getElementById("grid");
  const axes = document.getElementById("axes");
  const labels = document.getElementById("labels");
  const tip = document.getElementById("tip");
  const rows = document.getElementById("rows");
  const NS = "http://www.w3.org/2000/svg";

  document.getElementById("title").textContent = data.title;
  document.title = data.title + " - map preview";
  document.getElementById("summary").textContent =
    marks.length + (marks.length === 1 ? " mark" : " marks") + " from " + data.source +
    ". Y grows downward, as on a screen. Wheel to zoom, drag to pan, point at a dot for its mark.";

  // Data coordinates can be up to 2^31: the drawing works in a normalized
  // space of 0..1000 on the longer side, the same scale on both axes.
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const m of marks) {
    minX = Math.min(minX, m[0]); maxX = Math.max(maxX, m[0]);
    minY = Math.min(minY, m[1]); maxY = Math.max(maxY, m[1]);
  }
  if (!marks.length) { minX = minY = 0; maxX = maxY = 1; }
  const span = Math.max(maxX - minX, maxY - minY, 1);
  const unit = 1000 / span;
  const nx = (x) => (x - minX) * unit, ny = (y) => (y - minY) * unit;

  // Problems: marks that share a position, marks that share a name.
  const problem = new Array(marks.length).fill(false);
  const groups = (key) => {
    const seen = new Map();
    marks.forEach((m, i) => { const k = key(m); if (!seen.has(k)) seen.set(k, []); seen.get(k).push(i); });
    return [...seen.values()].filter((g) => g.length > 1);
  };
  const samePlace = groups((m) => m[0] + "," + m[1]);
  const sameName = groups((m) => "\u0000" + m[2]);
  const list = document.getElementById("problem-list");
  const lines = [];
  for (const g of samePlace) {
    lines.push("Same position (" + marks[g[0]][0] + ", " + marks[g[0]][1] + "): marks " + g.join(", "));
  }
  for (const g of sameName) lines.push("Same name \u201c" + marks[g[0]][2] + "\u201d: marks " + g.join(", "));
  for (const g of samePlace.concat(sameName)) for (const i of g) problem[i] = true;
  for (const text of lines.slice(0, 200)) {
    const li = document.createElement("li"); li.textContent = text; list.appendChild(li);
  }
  if (lines.length > 200) {
    const li = document.createElement("li"); li.textContent = "and " + (lines.length - 200) + " more"; list.appendChild(li);
  }
  if (!lines.length) {
    const li = document.createElement("li"); li.style.color = "inherit";
    li.textContent = "None: no two marks share a position or a name."; list.appendChild(li);
  }

  // One dot a mark.
  const circles = [];
  const drawn = document.createDocumentFragment();
  marks.forEach((m, i) => {
    const c = document.createElementNS(NS, "circle");
    c.setAttribute("cx", nx(m[0]).toFixed(3));
    c.setAttribute("cy", ny(m[1]).toFixed(3));
    c.setAttribute("data-mark", String(i));
    if (problem[i]) c.setAttribute("class", "problem");
    drawn.appendChild(c); circles.push(c);
  });
  dots.appendChild(drawn);

  // One table row a mark, added in batches after the plot is drawn, so that
  // a large map opens at once.
  const trs = [];
  let query = "", picked = -1;
  const haystack = marks.map((m, i) => (i + "\u0000" + m[2] + "\u0000" + m[3] + "\u0000" + m[4]).toLowerCase());
  const matches = (i) => query.length > 0 && haystack[i].includes(query);
  function addRows(from) {
    const batch = document.createDocumentFragment(), end = Math.min(from + 500, marks.length);
    for (let i = from; i < end; i++) {
      const m = marks[i], tr = document.createElement("tr");
      if (problem[i]) tr.className = "problem";
      for (const [text, num] of [[i, true], [m[0], true], [m[1], true], [m[2]], [m[3]], [m[4]]]) {
        const td = document.createElement("td"); td.textContent = String(text);
        if (num) td.className = "num";
        tr.appendChild(td);
      }
      tr.hidden = query.length > 0 && !matches(i);
      if (i === picked) tr.classList.add("picked");
      batch.appendChild(tr); trs.push(tr);
    }
    rows.appendChild(batch);
    if (end < marks.length) setTimeout(() => addRows(end), 0);
  }

  // The view: screen = t + s * normalized.
  let s = 1, tx = 0, ty = 0, width = 0, height = 0;
  const margin = 48;
  function fit() {
    const box = svg.getBoundingClientRect();
    width = box.width || 800; height = box.height || 500;
    const w = Math.max((maxX - minX) * unit, 1e-9), h = Math.max((maxY - minY) * unit, 1e-9);
    s = Math.min((width - 2 * margin) / w, (height - 2 * margin) / h);
    if (!isFinite(s) || s <= 0) s = 1;
    if (marks.length < 2 || (maxX === minX && maxY === minY)) s = (Math.min(width, height) - 2 * margin) / 1000;
    tx = (width - s * w) / 2; ty = (height - s * h) / 2;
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
  const dataX = (px) => (px - tx) / s / unit + minX, dataY = (py) => (py - ty) / s / unit + minY;
  const screenX = (x) => tx + s * nx(x), screenY = (y) => ty + s * ny(y);

  function drawAxes() {
    grid.replaceChildren(); axes.replaceChildren();
    const x0 = dataX(0), x1 = dataX(width), y0 = dataY(0), y1 = dataY(height);
    const sx = niceStep(x1 - x0), sy = niceStep(y1 - y0);
    line(axes, 0, height - 22, width, height - 22);
    line(axes, 44, 0, 44, height);
    for (let v = Math.ceil(x0 / sx) * sx; v <= x1; v += sx) {
      const px = screenX(v);
      if (px < 50) continue;
      line(grid, px, 0, px, height - 22);
      text(axes, px, height - 8, String(+v.toPrecision(12)), "middle");
    }
    for (let v = Math.ceil(y0 / sy) * sy; v <= y1; v += sy) {
      const py = screenY(v);
      if (py > height - 26) continue;
      line(grid, 44, py, width, py);
      text(axes, 40, py + 4, String(+v.toPrecision(12)), "end");
    }
    text(axes, width - 6, height - 26, "X \u2192", "end");
    text(axes, 48, 14, "Y \u2193", "start");
  }

  // Labels where there is room: numbers when few marks are in view, names too when fewer.
  function drawLabels() {
    labels.replaceChildren();
    const visible = [];
    for (let i = 0; i < marks.length && visible.length <= 300; i++) {
      const px = screenX(marks[i][0]), py = screenY(marks[i][1]);
      if (px >= 44 && px <= width && py >= 0 && py <= height - 22) visible.push([i, px, py]);
    }
    if (visible.length > 300) return;
    const names = visible.length <= 80;
    for (const [i, px, py] of visible) {
      text(labels, px + 6, py - 6, names && marks[i][2] ? i + " " + marks[i][2] : String(i));
    }
  }

  function redraw() {
    dots.setAttribute("transform", "translate(" + tx + " " + ty + ") scale(" + s + ")");
    dots.style.setProperty("--r", String(4 / s));
    drawAxes(); drawLabels();
  }

  svg.addEventListener("wheel", (e) => {
    e.preventDefault();
    const box = svg.getBoundingClientRect(), mx = e.clientX - box.left, my = e.clientY - box.top;
    const f = Math.exp(-e.deltaY * 0.0015);
    tx = mx - (mx - tx) * f; ty = my - (my - ty) * f; s *= f;
    redraw();
  }, { passive: false });
  let drag = null;
  svg.addEventListener("pointerdown", (e) => {
    drag = { x: e.clientX, y: e.clientY, tx, ty }; svg.setPointerCapture(e.pointerId); svg.classList.add("dragging");
  });
  svg.addEventListener("pointermove", (e) => {
    if (!drag) return;
    tx = drag.tx + e.clientX - drag.x; ty = drag.ty + e.clientY - drag.y; redraw();
  });
  const endDrag = () => { drag = null; svg.classList.remove("dragging"); };
  svg.addEventListener("pointerup", endDrag);
  svg.addEventListener("pointercancel", endDrag);

  // The tooltip: number, texts and coordinates of the mark under the pointer.
  function describe(i) {
    const m = marks[i];
    return "Mark " + i + "\nName: " + m[2] + "\nTel: " + m[3] + "\nInfo: " + m[4] + "\nX: " + m[0] + "   Y: " + m[1];
  }
  function show(i, e) {
    const box = svg.parentElement.getBoundingClientRect();
    tip.textContent = describe(i);
    tip.hidden = false;
    tip.style.left = Math.min(e.clientX - box.left + 12, box.width - 260) + "px";
    tip.style.top = (e.clientY - box.top + 12) + "px";
  }
  dots.addEventListener("pointerover", (e) => { const i = e.target.getAttribute("data-mark"); if (i !== null) show(+i, e); });
  dots.addEventListener("pointerout", () => { if (picked < 0) tip.hidden = true; });
  dots.addEventListener("click", (e) => {
    const i = e.target.getAttribute("data-mark");
    if (i === null) return;
    if (picked >= 0) { circles[picked].classList.remove("picked"); trs[picked]?.classList.remove("picked"); }
    picked = +i;
    circles[picked].classList.add("picked"); trs[picked]?.classList.add("picked");
    show(picked, e);
  });
  svg.addEventListener("dblclick", () => { fit(); redraw(); });

  // Search: filter the table, highlight the matching dots.
  document.getElementById("search").addEventListener("input", (e) => {
    query = e.target.value.trim().toLowerCase();
    dots.classList.toggle("searching", query.length > 0);
    circles.forEach((c, i) => c.classList.toggle("match", matches(i)));
    trs.forEach((tr, i) => { tr.hidden = query.length > 0 && !matches(i); });
  });

  window.addEventListener("resize", () => { fit(); redraw(); });
  fit(); redraw();
  setTimeout(() => addRows(0), 0);
})();
</script>
</body>
</html>
)html";
