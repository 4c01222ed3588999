"use strict";
(function () {
  const $ = (id) => document.getElementById(id);
  const data = JSON.parse($("map-data").textContent), marks = [];
  for (const piece of document.querySelectorAll("script.marks-data")) marks.push(...JSON.parse(piece.textContent));
  if ($("picture-data")) data.background = JSON.parse($("picture-data").textContent);
  const count = marks.length;
  // On the page of a diff: what changed since the older file. Each mark's
  // change (1 added, 2 moved, 3 changed), a moved mark's old place, a changed
  // mark's older texts ([name, tel, info], null where the same), and the
  // removed marks as [old index, x, y, name].
  const changes = $("diff-data") ? JSON.parse($("diff-data").textContent) : null;
  const CHANGES = ["", "added", "moved", "changed"];
  const MOVED = "#bc4c00", REMOVED = "#cf222e", KIND_COLOURS = ["", "#1a7f37", MOVED, "#8250df"];
  const change = new Uint8Array(count), oldAt = new Map(), was = new Map(), removed = changes ? changes.removed : [];
  if (changes) {
    for (const i of changes.added) change[i] = 1;
    for (const [i, x, y] of changes.moved) { change[i] = 2; oldAt.set(i, [x, y]); }
    for (const [i, ...texts] of changes.changed) { change[i] = 3; was.set(i, texts); }
  }
  // On a page made with --control: the map picture's control points, each
  // [x, y, fitted x, fitted y, line, off, residual, left out] in picture pixels.
  const control = $("control-data") ? JSON.parse($("control-data").textContent) : null;
  const controls = control ? control.points.filter((p) => [0, 1, 2, 3, 6].every((k) => Number.isFinite(p[k]))) : [];
  const canvas = $("dots"), ctx = canvas.getContext("2d"), svg = $("plot"), axes = $("axes");
  const labels = $("labels"), counts = $("counts"), tip = $("tip"), rows = $("rows");
  const NS = "http://www.w3.org/2000/svg";

  $("summary").textContent =
    count + (count === 1 ? " mark" : " marks") + " from " + data.source +
    (changes ? ", compared with " + changes.old : "") +
    ". Wheel to zoom, drag to pan, point at a dot for its mark, click to keep it; double-click fits.";

  // Data coordinates can be up to 2^31: the drawing works in a normalized
  // space of 0..1000 on the longer side, the same scale on both axes.
  const X = new Float64Array(count), Y = new Float64Array(count);
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  const extend = (x, y) => {
    if (x < minX) minX = x; if (x > maxX) maxX = x; if (y < minY) minY = y; if (y > maxY) maxY = y;
  };
  for (let i = 0; i < count; i++) extend(X[i] = marks[i][0], Y[i] = marks[i][1]);
  for (const [x, y] of oldAt.values()) extend(x, y);
  for (const r of removed) extend(r[1], r[2]);
  // The first view shows the map picture whole, with every mark.
  const sheet = data.background, pictured = sheet && sheet.width > 0 && sheet.height > 0;
  const sheetRight = pictured ? sheet.x + sheet.width * sheet.scale : 0, sheetBottom = pictured ? sheet.y + sheet.height * sheet.scale : 0;
  if (pictured && (count || removed.length)) { extend(sheet.x, sheet.y); extend(sheetRight, sheetBottom); }
  // A control point is drawn where it lies on the map: the picture's pixels from its corner, at its scale.
  const toMapX = (x) => (sheet ? sheet.x + x * sheet.scale : x), toMapY = (y) => (sheet ? sheet.y + y * sheet.scale : y);
  for (const p of controls) extend(toMapX(p[0]), toMapY(p[1]));
  if (minX === Infinity) { minX = minY = 0; maxX = maxY = 1; }
  const unit = 1000 / Math.max(maxX - minX, maxY - minY, 1);
  let yUp = false;  // Y grows downward, as on a screen, unless the user flips it
  const nx = (x) => (x - minX) * unit, ny = (y) => (yUp ? maxY - y : y - minY) * unit;

  // Marks at one place: one dot, the first mark's (its lead), with a count.
  // The lists of marks sharing a place or a name come with the data.
  const lead = new Int32Array(count), size = new Int32Array(count).fill(1), together = new Map();
  for (let i = 0; i < count; i++) lead[i] = i;
  // The problem colour is for what is wrong for the device or the picture: marks at one
  // place, a mark outside the picture, one name for several marks where it fills the field
  // (cut until it reads like another). A name simply shared is listed, not coloured.
  // Each problem is [text, the mark it shows, or -1].
  const problem = new Uint8Array(count), lines = [], shared = [];
  for (const g of data.together) {
    together.set(g[0], g); size[g[0]] = g.length;
    for (const i of g) { lead[i] = g[0]; problem[i] = 1; }
    lines.push(["Same position (" + X[g[0]] + ", " + Y[g[0]] + "): marks " + g.join(", "), g[0], 0]);
  }
  const group = (i) => together.get(lead[i]) || [i];
  const bytes = (text) => new TextEncoder().encode(text).length;
  for (const g of data.sameName) {
    const name = marks[g[0]][2];
    if (bytes(name) < 29) { shared.push(g); continue; }
    lines.push(["Same name \u201c" + name + "\u201d, which fills the field: cut until it reads like another? Marks " + g.join(", "), g[0], 1]);
    for (const i of g) problem[i] = 1;
  }
  // Marks that lie outside the map picture, where the device shows nothing.
  const outside = [];
  for (let i = 0; pictured && i < count; i++) {
    if (X[i] < sheet.x || Y[i] < sheet.y || X[i] > sheetRight || Y[i] > sheetBottom) {
      problem[i] = 1; outside.push(i);
      lines.push(["Outside the map picture: mark " + i + " \u201c" + marks[i][2] + "\u201d at (" + X[i] + ", " + Y[i] + ")", i, 2]);
    }
  }
  for (const p of controls) {
    if (p[5]) lines.push(["Control point at line " + p[4] + " of " + control.source + ": " + p[6].toFixed(2) + " px from where the fit puts it" +
                          (p[7] === null ? "" : ", " + p[7].toFixed(2) + " px from where the others put it"), -1, 3]);
  }
  const list = $("problem-list");
  // A problem with a mark is a button that shows the mark in the middle of the map.
  const item = (text, i, into = list) => {
    const li = document.createElement("li");
    if (i >= 0) {
      const button = li.appendChild(document.createElement("button"));
      button.type = "button"; button.textContent = text; button.setAttribute("data-show", String(i));
    } else li.textContent = text;
    into.appendChild(li); return li;
  };
  // A kind of problem that comes more than ten times is one entry with its count, its
  // problems inside: the list stays short enough to read.
  // One entry of the list that opens, under its summary, to a list of its own.
  const entry = (summary, className = "") => {
    const li = list.appendChild(document.createElement("li")), more = li.appendChild(document.createElement("details"));
    li.className = className;
    more.appendChild(document.createElement("summary")).textContent = summary;
    return more.appendChild(document.createElement("ul"));
  };
  const KINDS = [" places hold several marks", " names fill the field and are shared", " marks lie outside the map picture",
                 " control points lie off the fit"];
  for (let kind = 0; kind < KINDS.length; kind++) {
    const these = lines.filter((l) => l[2] === kind);
    const into = these.length > 10 ? entry(these.length + KINDS[kind]) : list;
    for (const [text, i] of these.slice(0, 200)) item(text, i, into);
    if (these.length > 200) item("and " + (these.length - 200) + " more", -1, into);
  }
  if (!lines.length) item("None: no two marks share a position" + (pictured ? ", and all lie on the map picture." : "."), -1).style.color = "inherit";
  // Names shared by several marks, one entry: each name with its count lists its marks in the table.
  if (shared.length) {
    const names = entry(shared.length + (shared.length === 1 ? " name is" : " names are") + " shared by several marks (" +
                        shared.reduce((n, g) => n + g.length, 0) + " marks): the device shows them all; open to list them", "shared");
    for (const g of shared.slice(0, 500)) {
      const button = names.appendChild(document.createElement("li")).appendChild(document.createElement("button"));
      button.type = "button"; button.textContent = "\u201c" + marks[g[0]][2] + "\u201d: " + g.length + " marks";
      button.setAttribute("data-name", String(g[0]));
    }
  }

  // Each mark's element, made in one pass from markup of numbers and class names.
  const markup = new Array(count);
  for (let i = 0; i < count; i++) {
    const kind = (problem[i] ? " problem" : "") + (lead[i] !== i ? " stacked" : size[i] > 1 ? " group" : "") +
                 (change[i] ? " " + CHANGES[change[i]] : "");
    markup[i] = '<i data-mark="' + i + (kind ? '" class="' + kind.slice(1) + '"></i>' : '"></i>');
  }
  const holder = $("marks");
  holder.innerHTML = markup.join("");
  const element = holder.children;
  for (const r of removed) {
    const gone = document.createElement("i");
    gone.setAttribute("data-removed", String(r[0])); $("removed-marks").appendChild(gone);
  }
  if (changes) listChanges();
  for (let k = 0; k < controls.length; k++) {
    const point = document.createElement("i");
    point.setAttribute("data-control", String(controls[k][4]));
    if (controls[k][5]) point.className = "off";
    $("control-points").appendChild(point);
  }
  if (controls.length) {
    const worst = Math.max(...controls.map((p) => p[6]));
    $("control-note").textContent = controls.length + " control points of " + control.source +
      ", each with an arrow to where the fit puts it, drawn longer than it is (its length in pixels beside it); the largest " +
      worst.toFixed(2) + " px.";
    $("control-note").hidden = false;
  }

  // The map picture, under the dots: its top-left corner at a map point,
  // scale map units a picture pixel.
  const picture = document.createElement("img");
  function placePicture() {
    const b = data.background;
    if (!b || !picture.naturalWidth) return;
    picture.style.transform = "translate(" + screenX(b.x) + "px, " + screenY(b.y) + "px) scale(" + b.scale * unit * s + ")";
  }
  if (data.background) {
    $("picture-control").hidden = false;
    picture.id = "picture"; picture.alt = ""; picture.hidden = true; picture.setAttribute("data-background", "");
    $("under").appendChild(picture);
    picture.onload = () => { picture.setAttribute("data-loaded", "1"); placePicture(); picture.hidden = !$("show-picture").checked; };
    picture.src = data.background.src;
    $("show-picture").addEventListener("change", (e) => { picture.hidden = !e.target.checked; });
    $("dim-control").hidden = false;
    $("dim-picture").addEventListener("change", (e) => { picture.style.opacity = e.target.checked ? "0.35" : ""; });
  }

  // The view: screen = t + s * normalized.
  let s = 1, tx = 0, ty = 0, width = 0, height = 0;
  const margin = 48, left = 44, bottom = 22;
  // Fits the view to a box of the map: the picture when there is one (marks off it are
  // shown at the edge), else every mark.
  function fit() {
    if (pictured) fitBox(sheet.x, sheet.y, sheetRight, sheetBottom);
    else fitBox(minX, minY, maxX, maxY, count < 2 || (maxX === minX && maxY === minY));
  }
  function fitBox(x0, y0, x1, y1, single = false) {
    const box = svg.getBoundingClientRect();
    width = box.width || 800; height = box.height || 500;
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * ratio)) canvas.width = Math.round(width * ratio);
    if (canvas.height !== Math.round(height * ratio)) canvas.height = Math.round(height * ratio);
    const bx = nx(x0), by = Math.min(ny(y0), ny(y1));
    const w = Math.max(nx(x1) - bx, 1e-9), h = Math.max(Math.max(ny(y0), ny(y1)) - by, 1e-9);
    s = Math.min((width - left - 2 * margin) / w, (height - bottom - 2 * margin) / h);
    if (!isFinite(s) || s <= 0) s = 1;
    if (single) s = (Math.min(width, height) - 2 * margin) / 1000;
    tx = left + (width - left - s * w) / 2 - s * bx; ty = (height - bottom - s * h) / 2 - s * by;
  }
  const dataX = (px) => (px - tx) / s / unit + minX;
  const dataY = (py) => yUp ? maxY - (py - ty) / s / unit : (py - ty) / s / unit + minY;
  const screenX = (x) => tx + s * nx(x), screenY = (y) => ty + s * ny(y);
  const inView = (px, py) => px >= left && px <= width && py >= 0 && py <= height - bottom;

  // Where each dot is on screen, and which dots are in view, bucketed by
  // cells of CELL px (a linked list a cell), for labels and for pointing.
  const CELL = 32, SX = new Float64Array(count), SY = new Float64Array(count);
  // A cell and the eight around it, the cell itself first.
  const AROUND_X = Int8Array.of(0, -1, 0, 1, -1, 1, -1, 0, 1), AROUND_Y = Int8Array.of(0, -1, -1, -1, 0, 0, 1, 1, 1);
  let columns = 1, cellCount = 1, head = new Int32Array(1), shown = [];
  const next = new Int32Array(count);
  const cellOf = (x, y) => Math.min(columns - 1, Math.max(0, Math.floor(x / CELL))) +
                           columns * Math.min(cellCount / columns - 1, Math.max(0, Math.floor(y / CELL)));
  // The dots out of view, by the side of the plot they lie beyond: 3 x 3, the middle unused.
  const away = Array.from({ length: 9 }, () => []);
  let query = "";
  const matching = new Uint8Array(count);
  // A dot's size: marks at one place are one larger dot; a single mark's
  // dot shrinks where its nearest neighbour on screen is close, so that a
  // crowd shows as a dense texture, not one blot, and separates as one zooms.
  const SIZES = [4, 7.2, 2.5, 1.5], sized = new Uint8Array(count), nearest = new Float64Array(count);
  const radius = (i) => SIZES[size[i] > 1 ? 1 : sized[i]];
  // The squared distance to the nearest other dot in view (within a cell and a
  // half), for each dot in view: its size here, and its label's room.
  function crowding() {
    for (const i of shown) {
      let best = Infinity;
      const cx = Math.floor(SX[i] / CELL), cy = Math.floor(SY[i] / CELL);
      // The dot's own cell first: in a crowd the first dot nearer than 6 px ends the
      // search (so small a dot has no label either: how near does not matter).
      near: for (let c = 0; c < 9; c++) {
        const x = cx + AROUND_X[c], y = cy + AROUND_Y[c];
        if (x < 0 || y < 0 || x >= columns || (y + 1) * columns > cellCount) continue;
        for (let j = head[x + columns * y]; j >= 0; j = next[j]) {
          const ex = SX[j] - SX[i], ey = SY[j] - SY[i], d = ex * ex + ey * ey;
          if (j !== i && d < best) best = d;
          if (best < 36) break near;
        }
      }
      nearest[i] = best;
      sized[i] = best >= 100 ? 0 : best >= 36 ? 2 : 3;
    }
  }
  // Whether a dot matches the search: for marks at one place, whether any of them does.
  const matches = (i) => (size[i] > 1 ? group(i).some((j) => matching[j]) : matching[i] === 1);
  function locate() {
    columns = Math.ceil(width / CELL) + 1; cellCount = columns * (Math.ceil(height / CELL) + 1);
    head = new Int32Array(cellCount).fill(-1); shown = [];
    const ox = tx - s * minX * unit, oy = yUp ? ty + s * maxY * unit : ty - s * minY * unit, k = yUp ? -s * unit : s * unit;
    for (const side of away) side.length = 0;
    for (let i = 0; i < count; i++) {
      const px = SX[i] = ox + s * unit * X[i], py = SY[i] = oy + k * Y[i];
      if (lead[i] !== i) continue;
      if (!inView(px, py)) {
        away[(px < left ? 0 : px > width ? 2 : 1) + 3 * (py < 0 ? 0 : py > height - bottom ? 2 : 1)].push(i);
        continue;
      }
      const c = cellOf(px, py); next[i] = head[c]; head[c] = i; shown.push(i);
    }
    crowding();
  }
  // The shown dot nearest a screen point, within its radius and a little.
  function dotAt(px, py) {
    let best = -1, bestD = Infinity;
    const cx = Math.floor(px / CELL), cy = Math.floor(py / CELL);
    for (let c = 0; c < 9; c++) {
      const x = cx + AROUND_X[c], y = cy + AROUND_Y[c];
      if (x < 0 || y < 0 || x >= columns || (y + 1) * columns > cellCount) continue;
      for (let i = head[x + columns * y]; i >= 0; i = next[i]) {
        const ex = SX[i] - px, ey = SY[i] - py, d = ex * ex + ey * ey, r = radius(i) + 2;
        if (d <= r * r && d < bestD) { best = i; bestD = d; }
      }
    }
    return best;
  }

  // Grid lines and dots, written into the canvas's pixels in one pass (a dot
  // is a few dozen pixels: far quicker to set than to draw as a path, whose
  // 8160 arcs take 20 ms to describe and 40 ms to raster), the later dot on
  // top.
  let ticksX = [], ticksY = [];  // [screen position, value] of each grid line
  // A dot of radius r in a colour, with its white ring, for a canvas row
  // pixels wide: a disc is one span of pixels a row, so a dot is a few
  // copies of prepared rows (far quicker than setting pixel by pixel).
  function stamp(r, colour, row) {
    const offsets = [], patterns = [], R = Math.ceil(r + 1);
    for (let y = -R; y <= R; y++) {
      const span = [];
      let first = 0;
      for (let x = -R; x <= R; x++) {
        const d = Math.hypot(x, y);
        if (d > r + 0.6) continue;
        if (!span.length) first = x;
        span.push(d <= r - 0.6 || r < 3 ? colour : RING);  // a small dot has no room for a ring
      }
      if (span.length) { offsets.push(y * row + first); patterns.push(Uint32Array.from(span)); }
    }
    return { offsets: Int32Array.from(offsets), patterns, R };
  }
  // Colours as the canvas's bytes read little-endian (0xAABBGGRR): dimmed
  // blue and red while searching, blue, red, and a match's amber.
  // On the page of a diff, then: added green, moved orange, changed purple.
  const LOOKS = [0x26eb6f1f, 0x262f24d1, 0xd9eb6f1f, 0xd92f24d1, 0xff17a3e8, 0xff377f1a, 0xff004cbc, 0xffdf5082];
  const RING = 0xffffffff, GRID = 0xfff4f1ee;
  let frame = null, pixels = null;
  function paint() {
    const w = canvas.width, h = canvas.height, ratio = w / width;
    if (!frame || frame.width !== w || frame.height !== h) {
      frame = ctx.createImageData(w, h); pixels = new Uint32Array(frame.data.buffer);
    } else pixels.fill(0);
    const floor = Math.min(h, Math.round((height - bottom) * ratio)), side = Math.round(left * ratio);
    for (const [px] of ticksX) for (let x = Math.round(px * ratio), y = 0; x < w && y < floor; y++) pixels[y * w + x] = GRID;
    for (const [py] of ticksY) { const y = Math.round(py * ratio); if (y < h) pixels.fill(GRID, y * w + side, (y + 1) * w); }
    // The dots in view in the order of their looks (a counting sort), then
    // each dot's pixels: plain loops, which the script engine makes fast at once.
    const n = shown.length, look = new Uint8Array(n), end = new Int32Array(LOOKS.length), order = new Int32Array(n);
    for (let k = 0; k < n; k++) {
      const i = shown[k];
      look[k] = query ? (matches(i) ? 4 : problem[i]) : change[i] ? 4 + change[i] : 2 + problem[i];
      end[look[k]]++;
    }
    for (let l = 1; l < end.length; l++) end[l] += end[l - 1];
    for (let k = n - 1; k >= 0; k--) order[--end[look[k]]] = shown[k];
    const stamps = LOOKS.map((colour) => SIZES.map((r) => stamp(r * ratio, colour, w)));
    const crowded = (i, l) => l === 2 && size[i] === 1 && sized[i] === 3;
    paintCrowd(order.subarray(end[2], end[3]).filter((i) => crowded(i, 2)), w, h, ratio);
    for (let k = 0, l = 0; k < n; k++) {
      while (l + 1 < end.length && k >= end[l + 1]) l++;
      if (crowded(order[k], l)) continue;
      const i = order[k], { offsets, patterns, R } = stamps[l][size[i] > 1 ? 1 : sized[i]];
      const cx = Math.round(SX[i] * ratio), cy = Math.round(SY[i] * ratio), at = cy * w + cx;
      if (cx < R || cy < R || cx >= w - R || cy >= h - R) continue;  // at the very edge: in the axes' margin
      for (let q = 0; q < offsets.length; q++) pixels.set(patterns[q], at + offsets[q]);
    }
    ctx.putImageData(frame, 0, 0);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    if (changes) paintChanges();
    if (controls.length) paintControls();
    if (picked >= 0) {
      const i = lead[picked];
      ctx.beginPath(); ctx.arc(SX[i], SY[i], radius(i) + 1, 0, 2 * Math.PI);
      ctx.strokeStyle = "#1d2733"; ctx.lineWidth = 2; ctx.stroke();
    }
    if (focused >= 0) {  // the keyboard's dot: a wider ring, seen beside the picked one
      ctx.beginPath(); ctx.arc(SX[focused], SY[focused], radius(focused) + 4, 0, 2 * Math.PI);
      ctx.strokeStyle = "#0a58ca"; ctx.lineWidth = 2.5; ctx.stroke();
    }
  }

  // The control points over the dots: a ring at each one's pixel and an
  // arrow to where the fit puts it, scaled up so that the longest is 40 CSS
  // pixels (never drawn shorter than it is), its length in pixels beside it;
  // a point the fit names as off in the problems' colour. Kept inside the plot.
  const CONTROL = "#6639ba", CONTROL_OFF = "#cf222e", ARROW = 40;
  function controlOf(p) {  // [screen x, screen y, arrow's end x, end y]
    const x = screenX(toMapX(p[0])), y = screenY(toMapY(p[1]));
    const worst = Math.max(...controls.map((q) => q[6])), perPixel = Math.abs(screenX(toMapX(1)) - screenX(toMapX(0)));
    const gain = worst * perPixel > 0 ? Math.max(1, ARROW / (worst * perPixel)) : 1;
    return [x, y, x + (screenX(toMapX(p[2])) - x) * gain, y + (screenY(toMapY(p[3])) - y) * gain];
  }
  function paintControls() {
    ctx.save();
    ctx.beginPath(); ctx.rect(left, 0, width - left, height - bottom); ctx.clip();
    ctx.font = "11px system-ui, sans-serif"; ctx.lineWidth = 2;
    for (const p of controls) {
      const [x, y, ex, ey] = controlOf(p), colour = p[5] ? CONTROL_OFF : CONTROL, d = Math.hypot(ex - x, ey - y);
      ctx.strokeStyle = ctx.fillStyle = colour;
      ctx.beginPath(); ctx.arc(x, y, 6, 0, 2 * Math.PI);
      ctx.moveTo(x - 9, y); ctx.lineTo(x - 3, y); ctx.moveTo(x + 3, y); ctx.lineTo(x + 9, y);
      ctx.moveTo(x, y - 9); ctx.lineTo(x, y - 3); ctx.moveTo(x, y + 3); ctx.lineTo(x, y + 9);
      ctx.stroke();
      if (d > 1) {
        const ux = (ex - x) / d, uy = (ey - y) / d;
        ctx.beginPath(); ctx.moveTo(x, y); ctx.lineTo(ex, ey); ctx.stroke();
        ctx.beginPath(); ctx.moveTo(ex, ey);
        ctx.lineTo(ex - 7 * ux + 4 * uy, ey - 7 * uy - 4 * ux); ctx.lineTo(ex - 7 * ux - 4 * uy, ey - 7 * uy + 4 * ux);
        ctx.closePath(); ctx.fill();
      }
      const text = p[6].toFixed(2) + " px";
      ctx.lineWidth = 3; ctx.strokeStyle = "#fff"; ctx.strokeText(text, x + 10, y - 8); ctx.fillText(text, x + 10, y - 8);
      ctx.lineWidth = 2;
    }
    ctx.restore();
  }

  // The changes of a diff over the dots, in CSS pixels: each moved mark
  // joined by a dashed line to a small ring at its old place, each removed
  // mark a ring with a cross at its place. Kept inside the plot.
  function joinOf(i) {  // [old x, old y, new x, new y] on screen
    const [x, y] = oldAt.get(i), j = lead[i];
    return [screenX(x), screenY(y), SX[j], SY[j]];
  }
  function paintChanges() {
    ctx.save();
    ctx.beginPath(); ctx.rect(left, 0, width - left, height - bottom); ctx.clip();
    ctx.lineWidth = 1.5; ctx.strokeStyle = MOVED;
    for (const i of oldAt.keys()) {
      const [x0, y0, x1, y1] = joinOf(i), d = Math.hypot(x1 - x0, y1 - y0), r = radius(lead[i]) + 1;
      ctx.beginPath(); ctx.arc(x0, y0, 3, 0, 2 * Math.PI); ctx.stroke();
      if (d <= r + 3) continue;
      ctx.setLineDash([4, 3]); ctx.beginPath();
      ctx.moveTo(x0 + (x1 - x0) * 3 / d, y0 + (y1 - y0) * 3 / d);
      ctx.lineTo(x1 - (x1 - x0) * r / d, y1 - (y1 - y0) * r / d);
      ctx.stroke(); ctx.setLineDash([]);
    }
    // Each kind by its shape beside the dot, not by its colour alone: a plus for an added
    // mark, an arrow head where a moved one came to, a tick for changed texts.
    ctx.lineWidth = 2;
    for (const i of shown) {
      const kind = change[i], r = radius(i), x = SX[i] + r + 4, y = SY[i] - r - 4;
      if (!kind) continue;
      ctx.strokeStyle = ctx.fillStyle = KIND_COLOURS[kind];
      ctx.beginPath();
      if (kind === 1) { ctx.moveTo(x - 3.5, y); ctx.lineTo(x + 3.5, y); ctx.moveTo(x, y - 3.5); ctx.lineTo(x, y + 3.5); ctx.stroke(); }
      else if (kind === 3) { ctx.moveTo(x - 3.5, y); ctx.lineTo(x - 1, y + 3); ctx.lineTo(x + 4, y - 4); ctx.stroke(); }
      else if (oldAt.has(i)) {
        const [x0, y0, x1, y1] = joinOf(i), d = Math.hypot(x1 - x0, y1 - y0);
        const ux = d > 0 ? (x1 - x0) / d : 1, uy = d > 0 ? (y1 - y0) / d : 0, ex = x1 - ux * (r + 1), ey = y1 - uy * (r + 1);
        ctx.moveTo(ex, ey); ctx.lineTo(ex - 7 * ux + 4 * uy, ey - 7 * uy - 4 * ux); ctx.lineTo(ex - 7 * ux - 4 * uy, ey - 7 * uy + 4 * ux);
        ctx.closePath(); ctx.fill();
      }
    }
    ctx.strokeStyle = REMOVED; ctx.lineWidth = 2;
    for (const [x, y] of removedInView()) {
      ctx.beginPath(); ctx.arc(x, y, 4.5, 0, 2 * Math.PI);
      ctx.moveTo(x - 3, y - 3); ctx.lineTo(x + 3, y + 3); ctx.moveTo(x + 3, y - 3); ctx.lineTo(x - 3, y + 3);
      ctx.stroke();
    }
    ctx.restore();
  }
  // [screen x, screen y, entry] of each removed mark in view.
  function removedInView() {
    const shown = [];
    for (const r of removed) {
      const x = screenX(r[1]), y = screenY(r[2]);
      if (inView(x, y)) shown.push([x, y, r]);
    }
    return shown;
  }
  // The list of changes under the plot, each line marked in its kind's look.
  function listChanges() {
    const lines = [], quote = (text) => "\u201c" + text + "\u201d", at = (p) => "(" + p[0] + ", " + p[1] + ")";
    const FIELDS = ["Name", "Tel", "Info"];
    for (let i = 0; i < count; i++) {
      if (!change[i]) continue;
      const from = oldAt.get(i), texts = was.get(i) || [];
      const fields = texts.map((old, f) => (old === null ? "" : FIELDS[f] + ": " + quote(old) + " \u2192 " + quote(marks[i][2 + f])))
                          .filter((t) => t).join("; ");
      lines.push([CHANGES[change[i]], "Mark " + i + " " + quote(marks[i][2]) + " " + CHANGES[change[i]] +
                  (fields ? " (" + fields + ")" : "") + (from ? (change[i] === 3 ? " and moved" : "") + " from " + at(from) : "")]);
    }
    for (const r of removed) lines.push(["removed", "Mark " + r[0] + " of " + changes.old + " " + quote(r[3]) + " removed from " + at(r.slice(1))]);
    const tally = CHANGES.slice(1).map((kind, k) => change.filter((c) => c === k + 1).length + " " + kind);
    $("changes-summary").textContent = "Since " + changes.old + ": " + [...tally, removed.length + " removed"].join(", ") + ".";
    for (const [kind, text] of lines.slice(0, 500)) {
      const li = document.createElement("li"); li.className = kind; li.textContent = text; $("change-list").appendChild(li);
    }
    if (lines.length > 500) $("change-list").appendChild(document.createElement("li")).textContent = "and " + (lines.length - 500) + " more";
    $("changes").hidden = false;
    // The legend: each kind's shape and colour, as the plot and the list draw them.
    const legend = $("legend");
    for (const [glyph, colour, text] of [["+", KIND_COLOURS[1], "added"], ["\u2192", MOVED, "moved (a dashed line from the old place)"],
                                        ["\u2713", KIND_COLOURS[3], "changed texts"], ["\u00d7", REMOVED, "removed (a ring at the old place)"]]) {
      const item = legend.appendChild(document.createElement("span")), mark = item.appendChild(document.createElement("b"));
      mark.textContent = glyph; mark.style.color = colour; mark.setAttribute("aria-hidden", "true");
      item.appendChild(document.createTextNode(" " + text));
      legend.appendChild(document.createTextNode(" "));
    }
    legend.hidden = false;
  }

  // The smallest dots of a crowd add up instead of covering each other: each
  // pixel darkens with the dots on it, from light to dark blue, so that where
  // marks crowd and where they thin out shows at a glance.
  const CROWD = Uint32Array.from({ length: 33 }, (_, k) => {  // as the canvas's bytes read (0xAABBGGRR)
    const t = Math.log2(1 + k) / 5, mix = (a, b) => Math.round(a + (b - a) * t);  // up to 32 dots a pixel
    return (0xff000000 | mix(0xfe, 0x65) << 16 | mix(0xc5, 0x2c) << 8 | mix(0x9e, 0x05)) >>> 0;
  });
  let depth = new Uint8Array(0);
  function paintCrowd(dots, w, h, ratio) {
    if (!dots.length) return;
    if (depth.length !== w * h) depth = new Uint8Array(w * h); else depth.fill(0);
    const R = Math.max(1, Math.round(1.5 * ratio));
    for (const i of dots) {
      const cx = Math.round(SX[i] * ratio), cy = Math.round(SY[i] * ratio);
      if (cx < R || cy < R || cx >= w - R || cy >= h - R) continue;
      // A pixel takes its colour as its count rises: no pass over the whole frame after.
      for (let y = -R; y <= R; y++) {
        for (let at = (cy + y) * w + cx - R, last = at + 2 * R; at <= last; at++) {
          if (depth[at] < 32) pixels[at] = CROWD[++depth[at]];
        }
      }
    }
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
  function drawAxes() {
    axes.replaceChildren(); ticksX = []; ticksY = [];
    const x0 = dataX(0), x1 = dataX(width);
    const y0 = Math.min(dataY(0), dataY(height)), y1 = Math.max(dataY(0), dataY(height));
    const sx = niceStep(x1 - x0), sy = niceStep(y1 - y0);
    line(axes, 0, height - bottom, width, height - bottom);
    line(axes, left, 0, left, height);
    for (let v = Math.ceil(x0 / sx) * sx; v <= x1; v += sx) {
      const px = screenX(v);
      if (px >= left + 6) ticksX.push([px, v]);
    }
    for (let v = Math.ceil(y0 / sy) * sy; v <= y1; v += sy) {
      const py = screenY(v);
      if (py <= height - bottom - 4 && py >= 8) ticksY.push([py, v]);
    }
    for (const [px, v] of ticksX) text(axes, px, height - 8, String(+v.toPrecision(12)), "middle");
    for (const [py, v] of ticksY) text(axes, left - 4, py + 4, String(+v.toPrecision(12)), "end");
    text(axes, width - 6, height - bottom - 4, "X \u2192", "end");
    text(axes, left + 4, 14, yUp ? "Y \u2191" : "Y \u2193", "start");
  }

  // Labels in free space: the most isolated marks first, each tried at eight
  // places around its dot; one that fits nowhere inside the plot, clear of
  // every dot and every label placed, is left out until a zoom makes room.
  // A mark whose nearest dot is closer than a label is high has no room.
  const labelText = (i) => (marks[i][2] ? i + " " + marks[i][2] : String(i)) + (size[i] > 1 ? " (+" + (size[i] - 1) + ")" : "");
  const widths = new Map();
  const LABEL_H = 14, PAD = 1, MAX_LABELS = 600, TOO_NEAR = (LABEL_H / 2 + 4) ** 2;
  // The marks in view that may get a label, the most isolated first: a mark
  // with another dot too near gets none.
  function labelCandidates() {
    const candidates = shown.filter((i) => nearest[i] >= TOO_NEAR && (!query || matches(i)));
    return candidates.sort((a, b) => nearest[b] - nearest[a] || a - b);
  }
  let labelled = true;  // labels shown; they may lie over the picture's own printed names
  function drawLabels() {
    ctx.font = "11px system-ui, sans-serif";  // the labels' font, for measuring
    labels.replaceChildren(); counts.replaceChildren();
    const candidates = labelled ? labelCandidates() : [];
    // A box is free when it meets no dot in view (bucketed by centre, at most
    // 8 px across) and no label placed (kept in every cell it reaches).
    const placedIn = new Map();
    const cellRange = (x0, y0, x1, y1, each) => {
      for (let y = Math.max(0, Math.floor(y0 / CELL)); y <= Math.floor(y1 / CELL) && (y + 1) * columns <= cellCount; y++)
        for (let x = Math.max(0, Math.floor(x0 / CELL)); x <= Math.min(columns - 1, Math.floor(x1 / CELL)); x++)
          if (each(x + columns * y) === false) return false;
      return true;
    };
    const free = (x0, y0, x1, y1) =>
      cellRange(x0 - 8, y0 - 8, x1 + 8, y1 + 8, (c) => {
        for (let j = head[c]; j >= 0; j = next[j]) {
          const r = size[j] > 1 ? 8 : 5;
          if (x0 < SX[j] + r && SX[j] - r < x1 && y0 < SY[j] + r && SY[j] - r < y1) return false;
        }
      }) &&
      cellRange(x0, y0, x1, y1, (c) => {
        for (const o of placedIn.get(c) || []) if (x0 < o[2] && o[0] < x1 && y0 < o[3] && o[1] < y1) return false;
      });
    const keep = (box) => cellRange(box[0], box[1], box[2], box[3], (c) => { if (!placedIn.has(c)) placedIn.set(c, []); placedIn.get(c).push(box); });
    // Labels keep clear of what a diff draws: old places and removed marks.
    for (const i of oldAt.keys()) { const [x, y] = joinOf(i); keep([x - 5, y - 5, x + 5, y + 5]); }
    for (const [x, y] of removedInView()) keep([x - 6, y - 6, x + 6, y + 6]);
    const fragment = document.createDocumentFragment();
    let placed = 0;
    for (const i of candidates) {
      if (placed >= MAX_LABELS) break;
      const px = SX[i], py = SY[i], value = labelText(i);
      if (!widths.has(value)) widths.set(value, Math.ceil(ctx.measureText(value).width) + 2);
      const w = widths.get(value), h = LABEL_H, d = (size[i] > 1 ? 8 : 5) + 2;
      const tries = [[px + d, py - h / 2], [px - d - w, py - h / 2], [px - w / 2, py - d - h], [px - w / 2, py + d],
                     [px + d - 2, py - d - h + 2], [px - d - w + 2, py - d - h + 2], [px + d - 2, py + d - 2], [px - d - w + 2, py + d - 2]];
      for (const [x, y] of tries) {
        const box = [x - PAD, y - PAD, x + w + PAD, y + h + PAD];
        if (box[0] < left + 2 || box[2] > width - 2 || box[1] < 2 || box[3] > height - bottom - 2 ||
            !free(box[0], box[1], box[2], box[3])) continue;
        keep(box);
        const t = document.createElementNS(NS, "text");
        t.setAttribute("x", x.toFixed(1)); t.setAttribute("y", (y + 11).toFixed(1));
        t.setAttribute("data-label", String(i)); t.textContent = value;
        fragment.appendChild(t); placed++;
        break;
      }
    }
    labels.appendChild(fragment);
    for (const [first, g] of together) {
      if (!inView(SX[first], SY[first]) || (query && !matches(first))) continue;
      text(counts, SX[first].toFixed(1), (SY[first] + 3).toFixed(1), String(g.length), "middle")
        .setAttribute("data-count", String(first));
    }
  }

  // A marker at each side of the plot that marks lie beyond, with their count: a click (or
  // Enter) widens the view to them.
  const SIDES = [["\u2196", "above and to the left"], ["\u2191", "above"], ["\u2197", "above and to the right"],
                 ["\u2190", "to the left"], null, ["\u2192", "to the right"],
                 ["\u2199", "below and to the left"], ["\u2193", "below"], ["\u2198", "below and to the right"]];
  const edges = SIDES.map((side, k) => {
    if (!side) return null;
    const button = $("edges").appendChild(document.createElement("button"));
    button.type = "button"; button.hidden = true; button.setAttribute("data-edge", String(k));
    button.addEventListener("click", () => showAll(away[k]));
    return button;
  });
  function drawEdges() {
    const inset = 14, x = [left + inset, (left + width) / 2, width - inset], y = [inset, (height - bottom) / 2, height - bottom - inset];
    for (let k = 0; k < 9; k++) {
      const button = edges[k], n = k === 4 ? 0 : away[k].reduce((sum, i) => sum + size[i], 0);
      if (!button) continue;
      button.hidden = n === 0;
      if (!n) continue;
      button.textContent = SIDES[k][0] + " " + n;
      button.setAttribute("aria-label", n + (n === 1 ? " mark lies " : " marks lie ") + SIDES[k][1] + " of the view: show them");
      button.style.left = x[k % 3] + "px"; button.style.top = y[Math.floor(k / 3)] + "px";
    }
  }
  // Widens the view to hold what it shows and the marks given.
  function showAll(indices) {
    let x0 = dataX(left), x1 = dataX(width), y0 = Math.min(dataY(0), dataY(height - bottom)), y1 = Math.max(dataY(0), dataY(height - bottom));
    for (const i of indices) { x0 = Math.min(x0, X[i]); x1 = Math.max(x1, X[i]); y0 = Math.min(y0, Y[i]); y1 = Math.max(y1, Y[i]); }
    fitBox(x0, y0, x1, y1); redraw();
  }

  // The view the canvas and the labels were drawn for.
  let drawn = { s: 1, tx: 0, ty: 0 };
  function redraw() {
    clearTimeout(resting);
    drawAxes(); locate(); paint(); drawLabels(); placePicture(); drawEdges();
    drawn = { s, tx, ty };
    canvas.style.transform = ""; $("drawn").removeAttribute("transform");
    svg.setAttribute("data-view", s + " " + tx + " " + ty);
    svg.setAttribute("data-drawn", s + " " + tx + " " + ty);
  }
  // While the wheel turns, a drag pans or fingers pinch, each frame moves and scales what
  // was drawn (the picture placed anew), and the whole is drawn once the gesture rests: a
  // frame costs the browser a transform, not the page's script a drawing.
  const REST = 150;  // ms without input that end a gesture
  let pending = false, resting = 0;
  function soon() {
    svg.setAttribute("data-view", s + " " + tx + " " + ty);
    clearTimeout(resting);
    resting = setTimeout(redraw, REST);
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      const k = s / drawn.s, dx = tx - k * drawn.tx, dy = ty - k * drawn.ty;
      canvas.style.transform = "translate(" + dx + "px, " + dy + "px) scale(" + k + ")";
      $("drawn").setAttribute("transform", "translate(" + dx + " " + dy + ") scale(" + k + ")");
      placePicture();
    });
  }

  const local = (e) => { const box = svg.getBoundingClientRect(); return [e.clientX - box.left, e.clientY - box.top]; };
  svg.addEventListener("wheel", (e) => {
    e.preventDefault();
    const [mx, my] = local(e), f = Math.exp(-e.deltaY * 0.0015);
    tx = mx - (mx - tx) * f; ty = my - (my - ty) * f; s *= f;
    soon();
  }, { passive: false });
  let drag = null;
  // Touch: one finger pans as a drag does and a tap picks as a click does;
  // two fingers zoom about their midpoint as they spread or close, and pan
  // as it moves.
  const fingers = new Map();  // pointerId -> [clientX, clientY]
  let pinch = null;  // the two fingers' distance and midpoint at the last move
  const spread = () => {
    const [[ax, ay], [bx, by]] = [...fingers.values()];
    return { d: Math.max(Math.hypot(bx - ax, by - ay), 1), mx: (ax + bx) / 2, my: (ay + by) / 2 };
  };
  svg.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    svg.setPointerCapture(e.pointerId);
    if (e.pointerType === "touch") fingers.set(e.pointerId, [e.clientX, e.clientY]);
    if (fingers.size === 2) { drag = null; pinch = spread(); return; }
    drag = { x: e.clientX, y: e.clientY, tx, ty, moved: false };
    svg.classList.add("dragging");
  });
  function pinchMove(e) {
    fingers.set(e.pointerId, [e.clientX, e.clientY]);
    if (!pinch || fingers.size !== 2) return;
    const now = spread(), f = now.d / pinch.d, box = svg.getBoundingClientRect();
    const mx = now.mx - box.left, my = now.my - box.top;
    tx = mx - (mx - (tx + now.mx - pinch.mx)) * f; ty = my - (my - (ty + now.my - pinch.my)) * f; s *= f;
    pinch = now; soon();
  }
  let dragged = false;
  const endDrag = (e) => {
    dragged = !!(drag && drag.moved) || pinch !== null;
    fingers.delete(e.pointerId);
    if (fingers.size < 2) pinch = null;
    drag = null; svg.classList.remove("dragging");
  };
  svg.addEventListener("pointerup", endDrag);
  svg.addEventListener("pointercancel", endDrag);

  // The tooltip: number, texts and coordinates of the marks at a dot.
  function describe(i) {
    return group(i).map((j) => {
      const m = marks[j];
      return "Mark " + j + "\nName: " + m[2] + "\nTel: " + m[3] + "\nInfo: " + m[4] + "\nX: " + m[0] + "   Y: " + m[1];
    }).join("\n\n");
  }
  function show(i, x, y) {
    tip.textContent = describe(i);
    tip.hidden = false;
    tip.style.left = Math.max(0, Math.min(x + 12, width - 260)) + "px";
    tip.style.top = (y + 12) + "px";
  }
  function showRemoved(r, x, y) {
    tip.textContent = "Removed: mark " + r[0] + " of " + changes.old + "\nName: " + r[3] + "\nX: " + r[1] + "   Y: " + r[2];
    tip.hidden = false;
    tip.style.left = Math.max(0, Math.min(x + 12, width - 260)) + "px";
    tip.style.top = (y + 12) + "px";
  }
  let picked = -1;
  function pick(i) {
    if (picked >= 0) element[picked].classList.remove("picked");
    picked = i;
    element[i].classList.add("picked");
    show(i, SX[lead[i]], SY[lead[i]]);
    paint(); renderRows();
  }
  svg.addEventListener("pointermove", (e) => {
    if (fingers.has(e.pointerId) && fingers.size === 2) { pinchMove(e); return; }
    const [px, py] = local(e);
    if (drag) {
      if (Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) > 3) drag.moved = true;
      tx = drag.tx + e.clientX - drag.x; ty = drag.ty + e.clientY - drag.y; soon();
      return;
    }
    const i = dotAt(px, py), gone = removedInView().find(([x, y]) => Math.hypot(x - px, y - py) <= 7);
    if (i >= 0) show(i, px, py);
    else if (gone) showRemoved(gone[2], px, py);
    else if (picked >= 0) show(picked, SX[lead[picked]], SY[lead[picked]]);
    else tip.hidden = true;
  });
  svg.addEventListener("pointerleave", () => { if (picked < 0) tip.hidden = true; });
  svg.addEventListener("click", (e) => {
    if (dragged) { dragged = false; return; }
    const i = dotAt(...local(e));
    if (i >= 0) pick(i);
  });
  svg.addEventListener("dblclick", () => { fit(); redraw(); });

  // The keyboard: the map is one tab stop. Inside it arrows pan, + and - zoom, 0 fits;
  // n and p (Home and End: the first and the last) step through the dots in view in
  // reading order (top to bottom, then left to right), each shown with a ring and its
  // tooltip and announced as the map's active descendant; Enter keeps it, Escape lets go;
  // l shows or hides the labels.
  let focused = -1;
  function readingOrder() {
    return shown.slice().sort((i, j) => Math.round(SY[i] / 8) - Math.round(SY[j] / 8) || SX[i] - SX[j]);
  }
  // The element that names the mark in focus, for screen readers: one, named anew each time.
  function announce(i) {
    const holder = $("active");
    holder.replaceChildren();
    if (i < 0) { svg.removeAttribute("aria-activedescendant"); return; }
    const named = document.createElementNS(NS, "g");
    named.id = "active-mark-" + i; named.setAttribute("role", "img");
    named.setAttribute("aria-label", group(i).map((j) => "Mark " + j + ", " + marks[j][2] + ", at X " + marks[j][0] + ", Y " + marks[j][1]).join("; "));
    holder.appendChild(named);
    svg.setAttribute("aria-activedescendant", named.id);
  }
  function focusDot(i) {
    focused = i;
    if (focused >= 0) show(focused, SX[focused], SY[focused]);
    else if (picked < 0) tip.hidden = true;
    announce(focused);
    paint();
  }
  function step(how) {
    const dots = readingOrder(), at = dots.indexOf(focused);
    if (!dots.length) return;
    const next = how === "first" ? 0 : how === "last" ? dots.length - 1 :
                 at < 0 ? (how === "back" ? dots.length - 1 : 0) : Math.max(0, Math.min(dots.length - 1, at + (how === "back" ? -1 : 1)));
    focusDot(dots[next]);
  }
  function zoomBy(f) {
    const mx = (left + width) / 2, my = (height - bottom) / 2;
    tx = mx - (mx - tx) * f; ty = my - (my - ty) * f; s *= f;
    redraw();
  }
  const PAN = { ArrowLeft: [1, 0], ArrowRight: [-1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };
  const STEPS = { n: "next", p: "back", Home: "first", End: "last" };
  function showLabels(on) {
    labelled = on; $("show-labels").checked = on; drawLabels();
  }
  svg.addEventListener("keydown", (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (PAN[e.key]) { tx += PAN[e.key][0] * width / 10; ty += PAN[e.key][1] * height / 10; redraw(); }
    else if (e.key === "+" || e.key === "=") zoomBy(1.25);
    else if (e.key === "-" || e.key === "_") zoomBy(0.8);
    else if (e.key === "0") { fit(); redraw(); }
    else if (STEPS[e.key]) step(STEPS[e.key]);
    else if (e.key === "Enter" && focused >= 0) pick(focused);
    else if (e.key === "Escape") { focusDot(-1); unpick(); }
    else if (e.key === "l" || e.key === "L") showLabels(!labelled);
    else return;
    e.preventDefault();
  });
  svg.addEventListener("blur", () => { focusDot(-1); if (picked < 0) tip.hidden = true; });
  $("show-labels").addEventListener("change", (e) => showLabels(e.target.checked));
  function unpick() {
    if (picked >= 0) element[picked].classList.remove("picked");
    picked = -1; tip.hidden = true;
    paint(); renderRows();
  }
  $("y-up").addEventListener("change", (e) => { yUp = e.target.checked; fit(); redraw(); });

  // The table: only the rows in view are in the page, between two spacers. It is a grid
  // of one tab stop: the current row takes focus, the keys move it, and it stays in focus
  // while the rows are made anew around it.
  const ROW = 25, wrap = $("table-wrap"), table = $("table");
  let order = null;  // the marks the table lists; null for all of them
  let haystack = null;  // each mark's texts folded for the search, made at the first search
  let current = 0;  // the row (its place in the list) that the grid's tab stop is on
  const listed = () => (order ? order.length : count);
  function spacer(px) {
    const tr = document.createElement("tr"), td = document.createElement("td");
    tr.className = "spacer"; tr.setAttribute("aria-hidden", "true"); td.colSpan = 6; td.style.height = px + "px"; tr.appendChild(td); return tr;
  }
  function renderRows(refocus = true) {
    const total = listed();
    const first = Math.max(0, Math.floor(wrap.scrollTop / ROW) - 4);
    const last = Math.min(total, first + Math.ceil((wrap.clientHeight || 420) / ROW) + 8);
    current = Math.min(current, Math.max(0, total - 1));
    // The tab stop: the current row when it is made, else the first one made.
    const stop = current >= first && current < last ? current : first;
    const batch = document.createDocumentFragment();
    batch.appendChild(spacer(first * ROW));
    for (let k = first; k < last; k++) {
      const i = order ? order[k] : k, m = marks[i], tr = document.createElement("tr");
      tr.setAttribute("data-row", String(i)); tr.setAttribute("aria-rowindex", String(k + 2));
      tr.tabIndex = k === stop ? 0 : -1;
      if (problem[i]) tr.className = "problem";
      if (change[i]) tr.classList.add(CHANGES[change[i]]);
      if (i === picked) tr.classList.add("picked");
      for (const [value, num] of [[i, true], [m[0], true], [m[1], true], [m[2]], [m[3]], [m[4]]]) {
        const td = document.createElement("td"); td.textContent = String(value);
        if (num) td.className = "num"; else td.title = String(value);
        tr.appendChild(td);
      }
      batch.appendChild(tr);
    }
    batch.appendChild(spacer((total - last) * ROW));
    const had = document.activeElement && document.activeElement.closest && document.activeElement.closest("tr[data-row]");
    rows.replaceChildren(batch);
    table.setAttribute("aria-rowcount", String(total + 1));
    if (had && refocus) { const again = rows.querySelector('tr[data-row="' + had.getAttribute("data-row") + '"]'); if (again) again.focus({ preventScroll: true }); }
    $("shown").textContent = listing || (query ? total + " of " + count + " marks match" : count + " marks");
  }
  // Moves the grid's row to place k of the list, scrolled into view, in focus.
  function moveRow(k) {
    const total = listed();
    if (!total) return;
    current = Math.max(0, Math.min(total - 1, k));
    const head = table.tHead ? table.tHead.offsetHeight : ROW, top = current * ROW;
    if (top < wrap.scrollTop) wrap.scrollTop = top;
    else if (head + top + ROW > wrap.scrollTop + wrap.clientHeight) wrap.scrollTop = head + top + ROW - wrap.clientHeight;
    const i = order ? order[current] : current;
    renderRows(false);
    const tr = rows.querySelector('tr[data-row="' + i + '"]');
    if (tr) tr.focus({ preventScroll: true });
  }
  wrap.addEventListener("scroll", () => requestAnimationFrame(renderRows));
  rows.addEventListener("click", (e) => {
    const tr = e.target.closest("tr[data-row]");
    if (tr) { current = +tr.getAttribute("aria-rowindex") - 2; pick(+tr.getAttribute("data-row")); }
  });
  rows.addEventListener("focusin", (e) => {
    const tr = e.target.closest("tr[data-row]");
    if (tr) current = +tr.getAttribute("aria-rowindex") - 2;
  });
  rows.addEventListener("keydown", (e) => {
    const tr = e.target.closest("tr[data-row]");
    if (!tr || e.altKey || e.ctrlKey || e.metaKey) return;
    const k = +tr.getAttribute("aria-rowindex") - 2, page = Math.max(1, Math.floor(wrap.clientHeight / ROW) - 1);
    const to = { ArrowDown: k + 1, ArrowUp: k - 1, PageDown: k + page, PageUp: k - page, Home: 0, End: listed() - 1 }[e.key];
    if (to !== undefined) moveRow(to);
    else if (e.key === "Enter") { const i = +tr.getAttribute("data-row"); pick(i); bring(i); }
    else if (e.key === "Escape") unpick();
    else return;
    e.preventDefault();
  });

  // Brings mark i to the middle of the map, zoomed in while it is hidden in a crowd, and
  // the map into the window.
  function bring(i) {
    const j = lead[i], cx = (left + width) / 2, cy = (height - bottom) / 2;
    tx += cx - SX[j]; ty += cy - SY[j];
    // Its nearest other dot, on the map's scale: closer than 10 px on screen, zoom in.
    let d2 = Infinity;
    for (let k = 0; k < count; k++) {
      if (lead[k] !== k || k === j) continue;
      const ex = X[k] - X[j], ey = Y[k] - Y[j];
      d2 = Math.min(d2, ex * ex + ey * ey);
    }
    const apart = Math.sqrt(d2) * unit * s;
    if (apart < 10) {
      const f = Math.min(64, 10 / Math.max(apart, 1e-3));
      tx = cx - (cx - tx) * f; ty = cy - (cy - ty) * f; s *= f;
    }
    redraw();
    if (picked >= 0) show(picked, SX[lead[picked]], SY[lead[picked]]);
    const box = svg.getBoundingClientRect(), y = box.top + SY[j];
    if (y < 40 || y > window.innerHeight - 40) window.scrollBy(0, y - window.innerHeight / 2);
  }
  $("problem-list").addEventListener("click", (e) => {
    const shows = e.target.closest("[data-show]"), named = e.target.closest("[data-name]");
    if (shows) { const i = +shows.getAttribute("data-show"); pick(i); bring(i); }
    if (named) listGroup(data.sameName.find((g) => g[0] === +named.getAttribute("data-name")));
  });

  // Search: filters the table and the labels, highlights the matching dots. Case and
  // accents are folded (Müller, Muller and MULLER alike; ß as ss), and a German umlaut
  // also reads as its spelling with e (Mueller).
  const fold = (text) => text.normalize("NFD").replace(/\p{M}+/gu, "").toLowerCase().replace(/\u00df/g, "ss");
  const umlauts = (text) => text.normalize("NFC").toLowerCase().replace(/[\u00e4\u00f6\u00fc]/g, (c) => ({ "\u00e4": "ae", "\u00f6": "oe", "\u00fc": "ue" })[c]);
  let listing = "";  // what the table lists when it is not a search's matches
  function search(text) {
    query = fold(text.trim());
    if (!haystack) {
      haystack = marks.map((m, i) => { const all = i + "\u0000" + m[2] + "\u0000" + m[3] + "\u0000" + m[4]; return fold(all) + "\u0001" + fold(umlauts(all)); });
    }
    order = query ? [] : null; listing = "";
    for (let i = 0; i < count; i++) {
      const hit = query.length > 0 && haystack[i].includes(query) ? 1 : 0;
      if (hit !== matching[i]) { matching[i] = hit; element[i].classList.toggle("match", !!hit); }
      if (hit) order.push(i);
    }
    current = 0; wrap.scrollTop = 0;
    renderRows(); paint(); drawLabels();
  }
  $("search").addEventListener("input", (e) => search(e.target.value));
  // Lists the marks of one shared name in the table.
  function listGroup(g) {
    if (!g) return;
    $("search").value = ""; search("");
    order = g.slice(); current = 0; wrap.scrollTop = 0;
    listing = g.length + " marks named \u201c" + marks[g[0]][2] + "\u201d (clear the search to list all)";
    renderRows();
    $("shown").scrollIntoView({ block: "nearest" });
  }

  // A point of the viewport, or null when it is not on screen (the page scrolled away from it).
  const onScreen = (x, y) => (x >= 0 && y >= 0 && x <= window.innerWidth && y <= window.innerHeight ? { x, y } : null);
  // For tools: where mark i's dot is, in the page's coordinates (CSS pixels
  // from the viewport's top-left, as getBoundingClientRect gives), or null
  // when it is not on screen.
  window.qrlfs = {
    dot(i) {
      if (!(i >= 0 && i < count)) return null;
      const j = lead[i], box = svg.getBoundingClientRect(), x = screenX(X[j]), y = screenY(Y[j]);
      return inView(x, y) ? onScreen(box.left + x, box.top + y) : null;
    },
    // On the page of a diff: where removed mark k (its index in the older
    // file) is drawn, and the line that joins moved mark i to its old place.
    removed(k) {
      const shown = removedInView().find((r) => r[2][0] === k), box = svg.getBoundingClientRect();
      return shown ? onScreen(box.left + shown[0], box.top + shown[1]) : null;
    },
    // On a page made with --control: where the control point at line `line` and the end of its arrow are drawn.
    control(line) {
      const p = controls.find((q) => q[4] === line), box = svg.getBoundingClientRect();
      if (!p) return null;
      const [x, y, ex, ey] = controlOf(p);
      return inView(x, y) ? { at: onScreen(box.left + x, box.top + y), to: { x: box.left + ex, y: box.top + ey } } : null;
    },
    join(i) {
      if (!oldAt.has(i)) return null;
      const [x0, y0, x1, y1] = joinOf(i), box = svg.getBoundingClientRect();
      return { from: { x: box.left + x0, y: box.top + y0 }, to: { x: box.left + x1, y: box.top + y1 } };
    },
  };

  window.addEventListener("resize", () => { fit(); redraw(); renderRows(); });
  renderRows(); fit(); redraw();
  // Ready once the browser has drawn the frame that shows the marks.
  requestAnimationFrame(() => setTimeout(() => {
    document.documentElement.setAttribute("data-ready", "1");
    performance.mark("qrlfs-ready");  // for timing tools: milliseconds from navigation to ready
  }));
})();
