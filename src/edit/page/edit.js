// The workbench's page: the marks drawn on the picture, edited by mouse,
// touch and keyboard. The editor's state is one plain object; every change
// goes to the server (which judges it by the import's rules) as a list of
// changes, and the changes made here are kept as a list, so that undo, redo,
// the unsaved mark and saving all read that one list.
'use strict';

(() => {
  const SVG = 'http://www.w3.org/2000/svg';
  const FIELDS = [['Name', 31], ['Tel', 30], ['Info', 191]];
  const $ = (id) => document.getElementById(id);

  const editor = {
    token: decodeURIComponent(location.hash.slice(1)),
    version: 0,
    mapName: '',
    marks: [],      // [[x, y, name, tel, info], ...] as the author has them
    stored: null,   // [[name, tel, info], ...] as the mark file will hold them
    messages: [],   // what the rules say: {mark, severity, text}
    dirty: false,
    controls: [],   // [{x, y, at, lat, lon, fitted, residual, leftOut, off}, ...]
    fit: false,     // whether the control points fix a placement
    selected: -1,         // the mark selected, or -1
    selectedControl: -1,  // the control point selected, or -1
    mode: 'marks',  // 'marks', 'add' (a click adds a mark), 'control' (a click adds a control point)
    done: [],       // the changes made here, each {changes, inverses} as the server gave them, the last last
    undone: [],     // those undone, for redo
    view: { x: 0, y: 0, w: 1000, h: 1000 },
    picture: null,  // {width, height} once its image has loaded
    busy: Promise.resolve(),
  };

  const say = (text) => { $('status').textContent = text; };

  // A request to the server, with the token; the JSON answer and its status.
  async function call(method, path, body) {
    const init = { method, headers: { 'X-Qrlfs-Token': editor.token } };
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    const response = await fetch(path, init);
    const type = response.headers.get('Content-Type') || '';
    const data = type.startsWith('application/json') ? await response.json() : null;
    return { status: response.status, data };
  }

  // Requests one after another, so that each carries the version the last one gave.
  function queue(work) {
    editor.busy = editor.busy.then(work, work);
    return editor.busy;
  }

  function take(state) {
    editor.version = state.version;
    editor.mapName = state.mapName;
    editor.marks = state.marks;
    editor.stored = state.stored;
    editor.messages = state.messages;
    editor.dirty = state.dirty;
    editor.controls = state.controls;
    editor.fit = state.fit;
    editor.description = state.description;
    editor.controlFile = state.controlFile;
    editor.markFile = state.markFile;
    if (editor.selected >= editor.marks.length) editor.selected = editor.marks.length - 1;
    if (editor.selectedControl >= editor.controls.length) editor.selectedControl = editor.controls.length - 1;
    draw();
  }

  // Sends changes (one, a list, or what makes them from the map as the server
  // last gave it, for a change that builds on the one before, as key presses
  // do); where they go in the history: 'do' (new ones), 'undo', 'redo'. The
  // server answers with what undoes them.
  function send(given, how = 'do') {
    return queue(async () => {
      let entry = how === 'undo' ? editor.done[editor.done.length - 1]
        : how === 'redo' ? editor.undone[editor.undone.length - 1] : null;
      if (how === 'do') {
        const made = typeof given === 'function' ? given() : given;
        if (!made) return;
        entry = { changes: Array.isArray(made) ? made : [made], inverses: [] };
      }
      if (!entry) return;
      const sent = how === 'undo' ? entry.inverses : entry.changes;
      const { status, data } = await call('POST', '/api/change', { version: editor.version, changes: sent });
      if (status === 409) {
        // Another page changed the map: what it holds now is shown, and this page's history,
        // made against the old marks, is let go rather than replayed over the other's.
        editor.done = [];
        editor.undone = [];
        take(data.state);
        say('Another page changed the map meanwhile: this change was not made. The map is shown as it is now.');
        return;
      }
      if (status !== 200) {
        say(`Not changed: ${data ? data.error : status}`);
        draw();
        return;
      }
      if (how !== 'undo') entry.inverses = data.inverses;
      if (how === 'undo') editor.undone.push(editor.done.pop());
      else if (how === 'redo') editor.done.push(editor.undone.pop());
      else {
        editor.done.push(entry);
        editor.undone = [];
      }
      take(data);
    });
  }

  async function load() {
    const { status, data } = await call('GET', '/api/state');
    if (status !== 200) {
      say('This page cannot reach its workbench: open the address qrlfs-edit printed.');
      return;
    }
    if (data.picture) await loadPicture();
    take(data);
    fit();
    draw();
    document.documentElement.dataset.ready = '1';
  }

  async function loadPicture() {
    const response = await fetch('/api/picture', { headers: { 'X-Qrlfs-Token': editor.token } });
    if (!response.ok) return;
    const url = URL.createObjectURL(await response.blob());
    const image = new Image();
    await new Promise((done) => { image.onload = done; image.onerror = done; image.src = url; });
    if (!image.naturalWidth) return;
    editor.picture = { width: image.naturalWidth, height: image.naturalHeight };
    const picture = $('picture');
    picture.setAttribute('href', url);
    picture.setAttribute('width', image.naturalWidth);
    picture.setAttribute('height', image.naturalHeight);
  }

  // The view that shows the picture whole, or else every mark.
  function fit() {
    let box = editor.picture ? { x: 0, y: 0, w: editor.picture.width, h: editor.picture.height } : null;
    if (!box && editor.marks.length) {
      const xs = editor.marks.map((m) => m[0]);
      const ys = editor.marks.map((m) => m[1]);
      const x = Math.min(...xs);
      const y = Math.min(...ys);
      box = { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
    }
    box = box || { x: 0, y: 0, w: 1000, h: 1000 };
    const pad = Math.max(box.w, box.h, 20) * 0.05;
    editor.view = { x: box.x - pad, y: box.y - pad, w: box.w + 2 * pad, h: box.h + 2 * pad };
  }

  // Map units a screen pixel, in the view now.
  function unit() {
    const svg = $('plot');
    const scale = Math.min(svg.clientWidth / editor.view.w, svg.clientHeight / editor.view.h);
    return scale > 0 ? 1 / scale : 1;
  }

  function markLabel(i) {
    const m = editor.marks[i];
    return `Mark ${i}, ${m[2] || 'no name'}, at X ${m[0]}, Y ${m[1]}`;
  }

  function problemMarks() {
    const marks = new Set();
    for (const message of editor.messages) {
      if (message.mark !== null && message.severity !== 'note') marks.add(message.mark);
    }
    return marks;
  }

  function draw() {
    const v = editor.view;
    const svg = $('plot');
    svg.setAttribute('viewBox', `${v.x} ${v.y} ${v.w} ${v.h}`);
    const r = 6 * unit();
    const dots = $('dots');
    const problems = problemMarks();
    while (dots.childNodes.length > editor.marks.length) dots.lastChild.remove();
    while (dots.childNodes.length < editor.marks.length) {
      const dot = document.createElementNS(SVG, 'circle');
      dot.dataset.mark = String(dots.childNodes.length);
      dots.append(dot);
    }
    editor.marks.forEach((m, i) => {
      const dot = dots.childNodes[i];
      dot.setAttribute('cx', m[0]);
      dot.setAttribute('cy', m[1]);
      dot.setAttribute('r', i === editor.selected ? r * 1.5 : r);
      dot.setAttribute('stroke-width', r / 3);
      dot.setAttribute('class', [problems.has(i) ? 'problem' : '', i === editor.selected ? 'selected' : ''].join(' ').trim());
    });
    drawControls(r);
    const c = { x: v.x + v.w / 2, y: v.y + v.h / 2 };
    $('cross').setAttribute('d', `M${c.x - 2 * r} ${c.y}h${4 * r}M${c.x} ${c.y - 2 * r}v${4 * r}`);
    $('cross').setAttribute('stroke-width', r / 4);
    const title = editor.mapName || 'Untitled map';
    $('title').textContent = title;
    document.title = `${editor.dirty ? '● ' : ''}${title} – qrlfs-edit`;
    $('status').classList.toggle('dirty', editor.dirty);
    if (editor.dirty && !$('status').textContent) say('Changes not saved yet.');
    $('undo').disabled = editor.done.length === 0;
    $('redo').disabled = editor.undone.length === 0;
    $('remove').disabled = editor.selected < 0 && editor.selectedControl < 0;
    $('remove').textContent = editor.selectedControl >= 0 ? 'Delete control point' : 'Delete mark';
    $('add').setAttribute('aria-pressed', String(editor.mode === 'add'));
    $('control-mode').setAttribute('aria-pressed', String(editor.mode === 'control'));
    $('map').classList.toggle('adding', editor.mode === 'add');
    $('map').classList.toggle('control', editor.mode === 'control');
    drawPanel();
    drawControlPanel();
    drawMessages();
  }

  // Each control point a square, with an arrow to where the fit puts it.
  function drawControls(r) {
    const group = $('controls');
    group.replaceChildren(...editor.controls.flatMap((c, i) => {
      const square = document.createElementNS(SVG, 'rect');
      const side = (i === editor.selectedControl ? 3 : 2) * r;
      for (const [name, value] of [['x', c.x - side / 2], ['y', c.y - side / 2], ['width', side], ['height', side], ['stroke-width', r / 3]]) {
        square.setAttribute(name, value);
      }
      square.dataset.control = String(i);
      square.setAttribute('class', [c.off ? 'off' : '', i === editor.selectedControl ? 'selected' : ''].join(' ').trim());
      if (!c.fitted || Math.hypot(c.fitted[0] - c.x, c.fitted[1] - c.y) < 1e-9) return [square];
      const arrow = document.createElementNS(SVG, 'line');
      for (const [name, value] of [['x1', c.x], ['y1', c.y], ['x2', c.fitted[0]], ['y2', c.fitted[1]], ['stroke-width', r / 3]]) {
        arrow.setAttribute(name, value);
      }
      arrow.setAttribute('marker-end', 'url(#arrow-head)');
      arrow.dataset.arrow = String(i);
      return [arrow, square];
    }));
  }

  function number(value, digits) {
    return value === null || value === undefined ? '–' : value.toFixed(digits);
  }

  function drawControlPanel() {
    const i = editor.selectedControl;
    const form = $('control-fields');
    if (i < 0 || i >= editor.controls.length) {
      form.hidden = true;
      return;
    }
    const c = editor.controls[i];
    form.hidden = false;
    $('summary').textContent = `Control point ${i}, at X ${number(c.x, 1)}, Y ${number(c.y, 1)}`;
    $('control-pixel').textContent = c.lat === null ? 'Not placed yet: where does this pixel lie on the earth?'
      : `At ${number(c.lat, 6)}, ${number(c.lon, 6)}`;
    if (document.activeElement !== $('control-at')) $('control-at').value = c.at;
    $('control-judged').textContent = c.residual === null ? (editor.fit ? '' : 'Two placed points or more make a fit.')
      : `The fit puts it ${number(c.residual, 2)} px from its pixel; the others put it ${number(c.leftOut, 2)} px away.`;
    $('mark-messages').replaceChildren(...editor.messages.filter((x) => x.control === i).map(messageItem));
  }

  function messageItem(x) {
    const item = document.createElement('li');
    item.className = x.severity;
    item.textContent = `${x.severity}: ${x.text}`;
    return item;
  }

  function bytes(text) {
    return new TextEncoder().encode(text).length;
  }

  function drawBudget(k) {
    const [name, most] = FIELDS[k];
    const value = $(`field-${k}`).value;
    const used = bytes(value);
    const budget = $(`budget-${k}`);
    const stored = editor.stored && editor.selected >= 0 ? editor.stored[editor.selected][k] : null;
    let text = `${used} of ${most} bytes`;
    if (used > most) {
      text += `: too long for ${name}`;
      if (stored !== null && value === editor.marks[editor.selected][2 + k]) text += `; the card holds “${stored}”`;
    }
    budget.textContent = text;
    budget.classList.toggle('over', used > most);
  }

  function drawPanel() {
    const i = editor.selected;
    const form = $('fields');
    if (i < 0 || i >= editor.marks.length) {
      form.hidden = true;
      $('summary').textContent = 'Nothing is selected: click a mark, or press n in the map.';
      if (editor.selectedControl < 0) $('map').removeAttribute('aria-activedescendant');
      $('mark-messages').replaceChildren();
      return;
    }
    const m = editor.marks[i];
    form.hidden = false;
    $('summary').textContent = markLabel(i);
    for (const [id, value] of [['field-x', m[0]], ['field-y', m[1]]]) {
      if (document.activeElement !== $(id)) $(id).value = value;
    }
    FIELDS.forEach((_, k) => {
      const input = $(`field-${k}`);
      if (document.activeElement !== input) input.value = m[2 + k];
      drawBudget(k);
    });
    $('mark-messages').replaceChildren(...editor.messages.filter((x) => x.mark === i).map(messageItem));
  }

  function drawMessages() {
    const list = $('all-messages');
    const shown = editor.messages.map((x) => {
      const item = document.createElement('li');
      item.className = x.severity;
      if (x.mark === null && x.control === null) {
        item.textContent = `${x.severity}: ${x.text}`;
      } else {
        const button = document.createElement('button');
        button.type = 'button';
        const whose = x.mark !== null ? `Mark ${x.mark}` : `Control point ${x.control}`;
        button.textContent = `${whose}: ${x.severity}: ${x.text}`;
        button.addEventListener('click', () => (x.mark !== null ? select(x.mark) : selectControl(x.control)));
        item.append(button);
      }
      return item;
    });
    if (!shown.length) {
      const item = document.createElement('li');
      item.textContent = 'Nothing: every mark goes onto the card as it stands.';
      shown.push(item);
    }
    list.replaceChildren(...shown);
  }

  function select(i) {
    editor.selected = i;
    editor.selectedControl = -1;
    draw();
    if (i >= 0) $('map').setAttribute('aria-activedescendant', ensureActive(markLabel(i)));
  }

  function selectControl(i) {
    editor.selectedControl = i;
    editor.selected = -1;
    draw();
    if (i >= 0) $('map').setAttribute('aria-activedescendant', ensureActive(`Control point ${i}`));
  }

  // The element that names the one selected to assistive technology as the map's active one.
  function ensureActive(label) {
    let active = $('active-mark');
    if (!active) {
      active = document.createElement('span');
      active.id = 'active-mark';
      active.setAttribute('role', 'img');
      active.className = 'visually-hidden';
      $('map').append(active);
    }
    active.setAttribute('aria-label', label);
    return active.id;
  }

  // The map point under a pointer event.
  function pointAt(event) {
    const svg = $('plot');
    const point = svg.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    return point.matrixTransform(svg.getScreenCTM().inverse());
  }

  function addAt(x, y) {
    const change = { kind: 'add', index: editor.marks.length, x: Math.round(x), y: Math.round(y), name: 'New mark', tel: ' ', info: ' ' };
    editor.mode = 'marks';
    send(change).then(() => select(change.index));
  }

  // A control point at a pixel, to a tenth; its place on the earth is typed next.
  function addControlAt(x, y) {
    const index = editor.controls.length;
    const round = (v) => Math.round(v * 10) / 10;
    send({ kind: 'addControl', index, x: round(x), y: round(y), at: '' }).then(() => {
      selectControl(index);
      $('control-at').focus();
    });
  }

  function moveSelected(dx, dy) {
    const k = editor.selectedControl;
    if (k >= 0) {
      send(() => {
        const c = editor.controls[k];
        return c ? { kind: 'placeControl', index: k, x: c.x + dx, y: c.y + dy, at: c.at } : null;
      });
      return;
    }
    const i = editor.selected;
    if (i < 0) return;
    send(() => {
      const m = editor.marks[i];
      return m ? { kind: 'move', index: i, x: m[0] + dx, y: m[1] + dy } : null;
    });
  }

  // Dragging a mark, a control point or the view, with any pointer: mouse, pen or touch.
  let drag = null;
  $('plot').addEventListener('pointerdown', (event) => {
    $('map').focus({ preventScroll: true });
    const at = pointAt(event);
    const data = event.target.dataset || {};
    if (editor.mode === 'add') {
      addAt(at.x, at.y);
      return;
    }
    if (editor.mode === 'control' && data.control === undefined) {
      addControlAt(at.x, at.y);
      return;
    }
    if (data.mark !== undefined) {
      const i = Number(data.mark);
      select(i);
      drag = { kind: 'mark', index: i, from: at, start: editor.marks[i].slice(0, 2), moved: false };
    } else if (data.control !== undefined) {
      const i = Number(data.control);
      selectControl(i);
      drag = { kind: 'control', index: i, from: at, start: [editor.controls[i].x, editor.controls[i].y], moved: false };
    } else {
      drag = { kind: 'view', from: { x: event.clientX, y: event.clientY }, view: { ...editor.view } };
    }
    $('plot').setPointerCapture(event.pointerId);
    event.preventDefault();
  });
  $('plot').addEventListener('pointermove', (event) => {
    showWhere(event);
    if (!drag) return;
    if (drag.kind === 'view') {
      const u = unit();
      editor.view.x = drag.view.x - (event.clientX - drag.from.x) * u;
      editor.view.y = drag.view.y - (event.clientY - drag.from.y) * u;
      draw();
      return;
    }
    const at = pointAt(event);
    const round = drag.kind === 'mark' ? Math.round : (v) => Math.round(v * 10) / 10;
    const x = round(drag.start[0] + at.x - drag.from.x);
    const y = round(drag.start[1] + at.y - drag.from.y);
    const shape = drag.kind === 'mark' ? $('dots').childNodes[drag.index]
      : $('controls').querySelector(`rect[data-control="${drag.index}"]`);
    if (drag.kind === 'mark') {
      shape.setAttribute('cx', x);
      shape.setAttribute('cy', y);
    } else {
      const side = Number(shape.getAttribute('width'));
      shape.setAttribute('x', x - side / 2);
      shape.setAttribute('y', y - side / 2);
    }
    drag.to = [x, y];
    drag.moved = drag.moved || x !== drag.start[0] || y !== drag.start[1];
  });
  const endDrag = () => {
    if (drag && drag.moved && drag.kind === 'mark') {
      send({ kind: 'move', index: drag.index, x: drag.to[0], y: drag.to[1] });
    } else if (drag && drag.moved && drag.kind === 'control') {
      const c = editor.controls[drag.index];
      send({ kind: 'placeControl', index: drag.index, x: drag.to[0], y: drag.to[1], at: c.at });
    }
    drag = null;
  };
  $('plot').addEventListener('pointerup', endDrag);
  $('plot').addEventListener('pointercancel', endDrag);

  // The pointer's latitude and longitude, once the control points fix a placement: asked
  // of the server, which holds the fit, at most every tenth of a second.
  let whereAsked = 0;
  function showWhere(event) {
    if (!editor.fit || performance.now() - whereAsked < 100) return;
    whereAsked = performance.now();
    const at = pointAt(event);
    call('GET', `/api/where?x=${at.x.toFixed(2)}&y=${at.y.toFixed(2)}`).then(({ status, data }) => {
      $('cursor-at').textContent = status === 200 && data
        ? `Pointer at ${data.lat.toFixed(6)}, ${data.lon.toFixed(6)}` : '';
    });
  }

  $('plot').addEventListener('wheel', (event) => {
    event.preventDefault();
    zoom(event.deltaY < 0 ? 0.8 : 1.25, pointAt(event));
  }, { passive: false });

  function zoom(by, around) {
    const v = editor.view;
    const c = around || { x: v.x + v.w / 2, y: v.y + v.h / 2 };
    editor.view = { x: c.x - (c.x - v.x) * by, y: c.y - (c.y - v.y) * by, w: v.w * by, h: v.h * by };
    draw();
  }

  $('map').addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const step = event.shiftKey ? 10 : 1;
    const keys = {
      ArrowLeft: () => moveSelected(-step, 0),
      ArrowRight: () => moveSelected(step, 0),
      ArrowUp: () => moveSelected(0, -step),
      ArrowDown: () => moveSelected(0, step),
      n: () => selectNext(1),
      p: () => selectNext(-1),
      a: () => (editor.mode === 'control' ? addControlAt : addAt)(editor.view.x + editor.view.w / 2, editor.view.y + editor.view.h / 2),
      Delete: () => removeSelected(),
      Backspace: () => removeSelected(),
      Escape: () => { editor.mode = 'marks'; select(-1); },
      '+': () => zoom(0.8),
      '=': () => zoom(0.8),
      '-': () => zoom(1.25),
      0: () => { fit(); draw(); },
    };
    const action = keys[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  });

  // The next (by 1) or previous (by -1) mark, or control point in their mode; from none, the first or the last.
  function selectNext(by) {
    const control = editor.mode === 'control';
    const count = control ? editor.controls.length : editor.marks.length;
    if (!count) return;
    const now = control ? editor.selectedControl : editor.selected;
    const next = now < 0 ? (by > 0 ? 0 : count - 1) : (now + by + count) % count;
    (control ? selectControl : select)(next);
  }

  function removeSelected() {
    const k = editor.selectedControl;
    if (k >= 0) {
      send({ kind: 'removeControl', index: k }).then(() => selectControl(Math.min(k, editor.controls.length - 1)));
      return;
    }
    const i = editor.selected;
    if (i < 0) return;
    send({ kind: 'remove', index: i }).then(() => select(Math.min(i, editor.marks.length - 1)));
  }

  FIELDS.forEach((_, k) => {
    const input = $(`field-${k}`);
    input.addEventListener('input', () => drawBudget(k));
    input.addEventListener('change', () => {
      const i = editor.selected;
      if (i >= 0 && input.value !== editor.marks[i][2 + k]) send({ kind: 'retext', index: i, field: k, text: input.value });
    });
  });
  for (const [id, axis] of [['field-x', 0], ['field-y', 1]]) {
    $(id).addEventListener('change', () => {
      const i = editor.selected;
      const value = Number($(id).value);
      if (i < 0 || !Number.isInteger(value)) return;
      const m = editor.marks[i];
      send({ kind: 'move', index: i, x: axis === 0 ? value : m[0], y: axis === 1 ? value : m[1] });
    });
  }

  // A file of marks dropped onto the map: imported by the server with the fit, its marks
  // added after the others as one change.
  function dropFiles() {
    const map = $('map');
    map.addEventListener('dragover', (event) => {
      event.preventDefault();
      map.classList.add('dropping');
    });
    map.addEventListener('dragleave', () => map.classList.remove('dropping'));
    map.addEventListener('drop', async (event) => {
      event.preventDefault();
      map.classList.remove('dropping');
      for (const file of event.dataTransfer.files) await importFile(file);
    });
  }

  async function importFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    const { status, data } = await call('POST', '/api/import', { name: file.name, data: window.btoa(text) });
    $('import-title').hidden = false;
    $('import-messages').replaceChildren(...(data ? data.messages : [`${status}`]).map((line) => {
      const item = document.createElement('li');
      item.textContent = line;
      return item;
    }));
    if (status !== 200 || data.refused) {
      say(`${file.name} was not imported: see what it says below.`);
      return;
    }
    const first = editor.marks.length;
    await send(() => data.marks.map((m, k) => ({ kind: 'add', index: editor.marks.length + k, x: m[0], y: m[1], name: m[2], tel: m[3], info: m[4] })));
    say(`${data.marks.length} marks of ${file.name} added, from mark ${first} on.`);
  }

  async function save(overwrite = false) {
    // A text being typed is sent before the save.
    if (document.activeElement && document.activeElement.dataset && document.activeElement.dataset.field) {
      document.activeElement.dispatchEvent(new Event('change'));
    }
    await queue(async () => {
      const { status, data } = await call('POST', '/api/save', { version: editor.version, overwrite });
      if (status === 409) {
        take(data.state);
        say('Another page changed the map meanwhile: look at it, then save again.');
        return;
      }
      if (status !== 200) {
        say(`Not saved: ${data ? data.error : status}`);
        return;
      }
      if (data.changed.length && !data.written) {
        $('changed-text').textContent = `${data.changed.join(' and ')} changed on disk since this page read it. Reload the file from disk (this page's changes are dropped), or keep this page's marks and save over it?`;
        $('changed').showModal();
        return;
      }
      editor.version = data.version;
      editor.dirty = data.dirty;
      draw();
      const files = [editor.description, editor.controls.length ? editor.controlFile : null, editor.markFile];
      say(data.written ? `Saved ${files.filter(Boolean).join(', ')}.` : `Not saved: ${data.messages.join('; ')}`);
    });
  }

  const toggleMode = (mode) => {
    editor.mode = editor.mode === mode ? 'marks' : mode;
    draw();
  };
  $('add').addEventListener('click', () => toggleMode('add'));
  $('control-mode').addEventListener('click', () => toggleMode('control'));
  $('control-at').addEventListener('change', () => {
    const k = editor.selectedControl;
    const c = editor.controls[k];
    if (c && $('control-at').value !== c.at) send({ kind: 'placeControl', index: k, x: c.x, y: c.y, at: $('control-at').value });
  });
  $('control-at').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      $('control-at').dispatchEvent(new Event('change'));
    }
  });
  dropFiles();
  $('import-file').addEventListener('change', async () => {
    for (const file of $('import-file').files) await importFile(file);
    $('import-file').value = '';
  });
  $('remove').addEventListener('click', removeSelected);
  $('undo').addEventListener('click', () => editor.done.length && send(null, 'undo'));
  $('redo').addEventListener('click', () => editor.undone.length && send(null, 'redo'));
  $('save').addEventListener('click', () => save());
  $('quit').addEventListener('click', () => queue(async () => {
    if (editor.dirty) say('The changes since the last save are not saved: qrlfs-edit says so as it ends.');
    await call('POST', '/api/quit', {});
    say('The workbench has ended: this page can be closed.');
  }));
  $('overwrite').addEventListener('click', () => { $('changed').close(); save(true); });
  $('cancel').addEventListener('click', () => $('changed').close());
  $('reload').addEventListener('click', () => {
    $('changed').close();
    queue(async () => {
      const { status, data } = await call('POST', '/api/reload', {});
      if (status !== 200) {
        say(`Not reloaded: ${data ? data.error : status}`);
        return;
      }
      editor.done = [];
      editor.undone = [];
      take(data);
      say('Reloaded from disk.');
    });
  });

  document.addEventListener('keydown', (event) => {
    const key = event.key.toLowerCase();
    if (!(event.ctrlKey || event.metaKey)) return;
    // In a field of text, Ctrl+Z and Ctrl+Y are the field's own.
    const active = document.activeElement;
    const typing = active && (active.tagName === 'TEXTAREA' || (active.tagName === 'INPUT' && active.type !== 'file'));
    if (key === 's') {
      event.preventDefault();
      save();
    } else if (!typing && key === 'z' && !event.shiftKey) {
      event.preventDefault();
      $('undo').click();
    } else if (!typing && (key === 'y' || (key === 'z' && event.shiftKey))) {
      event.preventDefault();
      $('redo').click();
    }
  });
  window.addEventListener('beforeunload', (event) => {
    if (editor.dirty) event.preventDefault();
  });
  window.addEventListener('resize', draw);

  // For tools and tests: where mark i's dot stands on the screen, and the editor itself.
  window.qrlfs = {
    dot(i) {
      const dot = $('dots').childNodes[i];
      if (!dot) return null;
      const box = dot.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    },
    // Where picture pixel (x, y) stands on the screen.
    at(x, y) {
      const svg = $('plot');
      const point = svg.createSVGPoint();
      point.x = x;
      point.y = y;
      const on = point.matrixTransform(svg.getScreenCTM());
      return { x: on.x, y: on.y };
    },
    editor,
    idle: () => editor.busy,
  };

  load();
})();
