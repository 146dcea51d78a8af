// The page: drawing, zoom and pan, tooltip, drill-down with breadcrumbs and history,
// search, legend, keyboard.

import { buildModel, searchLabels } from './model.js';
import { childTowards, pathTo } from './tree.js';
import { drawScene, drawLabels, visibleNodes, colorAt } from './draw.js';
import { placeLabels } from './labels.js';
import { pickNode } from './pick.js';
import { canvasBackend, FONT_FAMILY } from './canvas.js';
import { svgBackend } from './svg.js';
import { fitView, zoomAt } from './view.js';
import { formatMeasure, tooltipLines } from './format.js';

// Scenes of up to this many elements are drawn as SVG, larger ones on a canvas.
const SVG_LIMIT = 3000;
const MARGIN = 0.02;
// Frames slower than this are stood in for by a scaled copy while the user zooms or pans,
// until no step came for SETTLE_MS.
const SLOW_FRAME_MS = 50;
const SETTLE_MS = 150;

function textMeasurer() {
  const ctx = document.createElement('canvas').getContext('2d');
  const cache = new Map();
  ctx.font = `100px ${FONT_FAMILY}`;
  const m = ctx.measureText('Mg');
  const lineHeight = (m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) / 100 || 1.17;
  const measure = (text, px) => {
    let w = cache.get(text);
    if (w === undefined) {
      w = ctx.measureText(text).width / 100;
      if (cache.size > 200000) cache.clear();
      cache.set(text, w);
    }
    return w * px;
  };
  return { measure, lineHeight };
}

function loadTextures(model) {
  return Promise.all(model.scene.textures.map((uri) => {
    if (!uri) return Promise.resolve(null);
    const img = new Image();
    img.src = uri;
    return img.decode().then(() => img, () => null);
  })).then((images) => {
    model.textures = images;
  });
}

export function startExplorer(doc, raw) {
  const model = buildModel(raw);
  const { scene, tree } = model;
  const $ = (id) => doc.getElementById(id);
  const stage = $('stage'), canvas = $('canvas'), svg = $('svg'), overlay = $('overlay'), pointer = $('pointer');
  const tooltip = $('tooltip'), crumbs = $('crumbs'), search = $('search'), count = $('count');
  // "?render=canvas" or "?render=svg" chooses the back end whatever the size.
  const forced = /[?&]render=(canvas|svg)\b/.exec(location.search);
  const useSvg = forced ? forced[1] === 'svg' : scene.n + scene.edgeCount <= SVG_LIMIT;
  (useSvg ? canvas : svg).hidden = true;
  const text = textMeasurer();
  const state = {
    view: null, width: 0, height: 0, ratio: 1, vis: null,
    focus: tree.root, hover: -1, matches: [], matchSet: null, nextMatch: 0,
    frames: 0, previews: 0, lastDrawMs: 0, labels: 0,
    // When the last full picture and the last scaled stand-in went up (performance.now()).
    drawnAt: 0, previewAt: 0,
  };
  let pending = 0;

  function resize() {
    const r = stage.getBoundingClientRect();
    state.width = Math.max(1, Math.floor(r.width));
    state.height = Math.max(1, Math.floor(r.height));
    state.ratio = window.devicePixelRatio || 1;
    for (const c of [canvas, overlay, pointer]) {
      c.width = Math.round(state.width * state.ratio);
      c.height = Math.round(state.height * state.ratio);
      c.style.width = `${state.width}px`;
      c.style.height = `${state.height}px`;
    }
  }

  function homeView() {
    return fitView([0, 0, scene.width, scene.height], state.width, state.height, 0);
  }

  function focusView(v) {
    if (v === tree.root) return homeView();
    const s = tree.sub;
    return fitView([s[4 * v], s[4 * v + 1], s[4 * v + 2], s[4 * v + 3]], state.width, state.height, MARGIN);
  }

  function viewport() {
    return { ...state.view, width: state.width, height: state.height };
  }

  function draw() {
    pending = 0;
    const t0 = performance.now();
    const view = viewport();
    state.vis = visibleNodes(model, view, state.vis);
    const t1 = performance.now();
    const out = useSvg ? svgBackend(svg, state.width, state.height)
      : canvasBackend(canvas.getContext('2d'), state.width, state.height, state.ratio);
    drawScene(out, model, view, state.vis);
    const t2 = performance.now();
    const shown = state.vis.shown;
    const labels = placeLabels(model, view, text.measure, text.lineHeight, (i) => shown[i] === 0);
    drawLabels(out, labels);
    state.timing = { visible: t1 - t0, cells: t2 - t1, labels: performance.now() - t2 };
    state.labels = labels.length;
    drawOverlay();
    state.frames++;
    state.drawnAt = performance.now();
    state.lastDrawMs = state.drawnAt - t0;
    keepSnapshot();
  }

  function redraw() {
    if (!pending) pending = requestAnimationFrame(draw);
  }

  // While the user zooms or pans a scene that takes long to draw, each step shows the last
  // full picture moved and scaled at once, and the full picture follows when the steps stop.
  const snapshot = doc.createElement('canvas');
  let snapshotView = null, settle = 0;
  function keepSnapshot() {
    if (useSvg || state.lastDrawMs < SLOW_FRAME_MS) return;
    snapshot.width = canvas.width;
    snapshot.height = canvas.height;
    snapshot.getContext('2d').drawImage(canvas, 0, 0);
    snapshotView = state.view;
  }
  function moved() {
    tooltip.hidden = true;
    if (useSvg || !snapshotView || state.lastDrawMs < SLOW_FRAME_MS) {
      redraw();
      return;
    }
    const ctx = canvas.getContext('2d');
    const f = state.view.k / snapshotView.k;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = colorAt(scene.background, 0);
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const r = state.ratio;
    ctx.drawImage(snapshot, r * (state.view.x - snapshotView.x * f), r * (state.view.y - snapshotView.y * f),
      snapshot.width * f, snapshot.height * f);
    drawOverlay();
    state.previews++;
    state.previewAt = performance.now();
    clearTimeout(settle);
    settle = setTimeout(redraw, SETTLE_MS);
  }

  function outline(ctx, i, view, color, width) {
    const b = model.bounds;
    let x = b[4 * i] * view.k + view.x, y = b[4 * i + 1] * view.k + view.y;
    let w = (b[4 * i + 2] - b[4 * i]) * view.k, h = (b[4 * i + 3] - b[4 * i + 1]) * view.k;
    if (w < 3) x -= (3 - w) / 2, w = 3;
    if (h < 3) y -= (3 - h) / 2, h = 3;
    ctx.strokeStyle = color;
    ctx.lineWidth = width;
    ctx.beginPath();
    if (scene.shape[i] === 3) {
      const p = scene.polygon[i];
      for (let k = scene.polygonStart[p]; k < scene.polygonStart[p + 1]; k++) {
        const px = scene.polygonPoints[2 * k] * view.k + view.x, py = scene.polygonPoints[2 * k + 1] * view.k + view.y;
        if (k === scene.polygonStart[p]) ctx.moveTo(px, py);
        else ctx.lineTo(px, py);
      }
      ctx.closePath();
    } else if (scene.shape[i] === 1) {
      ctx.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 0, 0, 2 * Math.PI);
    } else {
      ctx.rect(x, y, w, h);
    }
    ctx.stroke();
  }

  function clearLayer(layer) {
    const ctx = layer.getContext('2d');
    ctx.setTransform(state.ratio, 0, 0, state.ratio, 0, 0);
    ctx.clearRect(0, 0, state.width, state.height);
    return ctx;
  }

  // The hovered cell's outline, on a layer of its own: a hover redraws nothing else.
  function drawPointer() {
    const ctx = clearLayer(pointer);
    if (state.hover >= 0 && state.hover < scene.n) outline(ctx, state.hover, viewport(), 'rgba(0,0,0,0.9)', 2);
  }

  // Search matches and the hovered cell, drawn over the picture.
  function drawOverlay() {
    const ctx = clearLayer(overlay);
    drawPointer();
    const view = viewport();
    let drawn = 0;
    for (const i of state.matches) {
      if (i >= scene.n) continue;
      const b = model.bounds;
      const x0 = b[4 * i] * view.k + view.x, y0 = b[4 * i + 1] * view.k + view.y;
      const x1 = b[4 * i + 2] * view.k + view.x, y1 = b[4 * i + 3] * view.k + view.y;
      if (x0 > view.width || y0 > view.height || x1 < 0 || y1 < 0) continue;
      outline(ctx, i, view, 'rgba(255,140,0,0.95)', 2);
      if (++drawn > 20000) break;
    }
  }

  function showTooltip(v, px, py) {
    if (v < 0) {
      tooltip.hidden = true;
      return;
    }
    const lines = tooltipLines(model, v);
    const rows = lines.map((line, k) => {
      const div = doc.createElement('div');
      div.className = k === 0 ? 'tip-title' : k === 1 ? 'tip-path' : 'tip-row';
      div.textContent = line;
      return div;
    });
    tooltip.replaceChildren(...rows);
    tooltip.hidden = false;
    const r = tooltip.getBoundingClientRect();
    const x = px + 16 + r.width > state.width ? Math.max(0, px - 16 - r.width) : px + 16;
    const y = py + 16 + r.height > state.height ? Math.max(0, py - 16 - r.height) : py + 16;
    tooltip.style.left = `${x}px`;
    tooltip.style.top = `${y}px`;
  }

  function hoverAt(px, py) {
    const v = pickNode(model, viewport(), state.vis.shown, px, py);
    state.hover = v;
    showTooltip(v, px, py);
    drawPointer();
    return v;
  }

  function renderCrumbs() {
    const path = pathTo(tree, state.focus);
    const items = path.map((v, k) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'crumb';
      b.textContent = model.labelOf(v);
      b.dataset.node = String(v);
      if (k === path.length - 1) b.setAttribute('aria-current', 'location');
      return b;
    });
    crumbs.replaceChildren(...items);
  }

  // Shows the subtree of `v`; `record` adds the step to the browser's history.
  function setFocus(v, record) {
    if (v < 0 || v >= tree.size) v = tree.root;
    state.focus = v;
    state.view = focusView(v);
    renderCrumbs();
    if (record) {
      const hash = v === tree.root ? '#all' : `#node=${v}`;
      if (location.hash !== hash && !(v === tree.root && !location.hash)) location.hash = hash;
    }
    tooltip.hidden = true;
    redraw();
  }

  function focusFromHash() {
    const m = /^#node=(\d+)$/.exec(location.hash);
    setFocus(m ? Number(m[1]) : tree.root, false);
  }

  // One level down towards `v`, when that step is a subtree.
  function zoomInto(v) {
    if (v < 0) return;
    const target = childTowards(tree, state.focus, v);
    if (target < 0 || tree.childStart[target + 1] === tree.childStart[target]) return;
    setFocus(target, true);
  }

  function up() {
    const p = tree.parent[state.focus];
    if (p >= 0) setFocus(p, true);
  }

  function runSearch() {
    state.matches = searchLabels(model, search.value);
    state.nextMatch = 0;
    count.textContent = search.value.trim() ? `${state.matches.length} ${state.matches.length === 1 ? 'match' : 'matches'}` : '';
    drawOverlay();
  }

  function reset() {
    search.value = '';
    runSearch();
    setFocus(tree.root, true);
  }

  // The colours' legend as the desktop made it; without one, the top-level cells' colours.
  function legendEntries() {
    const names = scene.legendNames || [];
    if (names.length) return names.map((name, k) => [colorAt(scene.legendColors, k), name]);
    const seen = new Map();
    const top = [];
    for (let k = tree.childStart[tree.root]; k < tree.childStart[tree.root + 1]; k++) top.push(tree.children[k]);
    top.sort((a, b) => tree.value[b] - tree.value[a]);
    for (const v of top) {
      const c = v < scene.n ? colorAt(scene.fill, v) : null;
      if (c && !seen.has(c)) seen.set(c, model.labelOf(v));
    }
    return seen.size > 1 ? [...seen] : [];
  }

  function renderLegend() {
    const legend = $('legend');
    const div = (className, content) => {
      const d = doc.createElement('div');
      d.className = className;
      if (content !== undefined) d.textContent = content;
      return d;
    };
    const rows = [div('legend-title', scene.measureName ? `Area: ${scene.measureName}` : 'Area: leaf count')];
    const entries = legendEntries();
    if (scene.legendTitle) rows.push(div('legend-title', `Colour: ${scene.legendTitle}`));
    if (scene.legendNumeric && entries.length) {
      const bar = div('legend-bar');
      bar.style.background = `linear-gradient(to right, ${entries.map(([c]) => c).join(', ')})`;
      const ends = div('legend-ends');
      ends.append(div('', formatMeasure(scene.legendMin, scene.legendTitle)), div('', formatMeasure(scene.legendMax, scene.legendTitle)));
      rows.push(bar, ends);
    } else {
      for (const [c, label] of entries.slice(0, 12)) {
        const row = div('legend-row');
        const swatch = doc.createElement('span');
        swatch.className = 'swatch';
        swatch.style.background = c;
        const name = doc.createElement('span');
        name.textContent = label;
        row.append(swatch, name);
        rows.push(row);
      }
      if (entries.length > 12) rows.push(div('legend-row', `… ${entries.length - 12} more`));
    }
    legend.replaceChildren(...rows);
  }

  // Pointers: drag pans, a click without motion drills down, two pointers pinch.
  const pointers = new Map();
  let dragged = false, pinch = null;
  // Event position in the stage's pixels (an event's own offset is relative to its target,
  // which may be an SVG child).
  const local = (e) => {
    const r = stage.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  };
  stage.addEventListener('pointerdown', (e) => {
    stage.setPointerCapture(e.pointerId);
    pointers.set(e.pointerId, local(e));
    dragged = false;
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = { d: Math.hypot(a.x - b.x, a.y - b.y), view: state.view, cx: (a.x + b.x) / 2, cy: (a.y + b.y) / 2 };
    }
  });
  stage.addEventListener('pointermove', (e) => {
    const last = pointers.get(e.pointerId);
    const at = local(e);
    if (!last) {
      hoverAt(at.x, at.y);
      return;
    }
    const dx = at.x - last.x, dy = at.y - last.y;
    last.x = at.x;
    last.y = at.y;
    if (pinch && pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const d = Math.hypot(a.x - b.x, a.y - b.y);
      state.view = zoomAt(pinch.view, d / Math.max(1, pinch.d), pinch.cx, pinch.cy);
      dragged = true;
      moved();
      return;
    }
    if (Math.abs(dx) + Math.abs(dy) > 0) {
      if (!dragged && Math.abs(dx) + Math.abs(dy) < 3) return;
      dragged = true;
      state.view = { ...state.view, x: state.view.x + dx, y: state.view.y + dy };
      moved();
    }
  });
  const release = (e) => {
    const had = pointers.delete(e.pointerId);
    if (pointers.size < 2) pinch = null;
    const at = local(e);
    if (had && e.type === 'pointerup' && !dragged && pointers.size === 0) zoomInto(pickNode(model, viewport(), state.vis.shown, at.x, at.y));
  };
  stage.addEventListener('pointerup', release);
  stage.addEventListener('pointercancel', release);
  stage.addEventListener('pointerleave', () => {
    state.hover = -1;
    tooltip.hidden = true;
    drawPointer();
  });
  stage.addEventListener('wheel', (e) => {
    e.preventDefault();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? state.height : 1;
    const at = local(e);
    state.view = zoomAt(state.view, Math.exp(-e.deltaY * unit * (e.ctrlKey ? 0.01 : 0.002)), at.x, at.y);
    moved();
  }, { passive: false });

  crumbs.addEventListener('click', (e) => {
    const b = e.target.closest('button.crumb');
    if (b) setFocus(Number(b.dataset.node), true);
  });
  $('reset').addEventListener('click', reset);
  let searchTimer = 0;
  search.addEventListener('input', () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(runSearch, scene.n > 100000 ? 150 : 30);
  });
  search.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && state.matches.length) {
      runSearch();
      const v = state.matches[state.nextMatch++ % state.matches.length];
      const p = tree.parent[v];
      setFocus(tree.childStart[v + 1] > tree.childStart[v] ? v : p >= 0 ? p : tree.root, true);
      e.preventDefault();
    } else if (e.key === 'Escape') {
      search.value = '';
      runSearch();
      search.blur();
      e.preventDefault();
    }
    e.stopPropagation();
  });
  doc.addEventListener('keydown', (e) => {
    if (e.target === search) return;
    if (e.key === '/') {
      search.focus();
      e.preventDefault();
    } else if (e.key === 'Enter') {
      if (state.hover >= 0) zoomInto(state.hover);
    } else if (e.key === 'Backspace') {
      up();
      e.preventDefault();
    } else if (e.key === 'Escape') {
      reset();
    }
  });
  window.addEventListener('hashchange', focusFromHash);
  window.addEventListener('popstate', focusFromHash);
  window.addEventListener('resize', () => {
    resize();
    state.view = focusView(state.focus);
    redraw();
  });

  resize();
  renderLegend();
  const ready = loadTextures(model).then(() => {
    focusFromHash();
    draw();
  });
  return {
    ready, state, model,
    hoverAt, zoomInto, up, reset,
    frame: () => new Promise((resolve) => requestAnimationFrame(() => resolve(state.frames))),
  };
}
