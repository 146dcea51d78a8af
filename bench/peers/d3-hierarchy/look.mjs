#!/usr/bin/env node
// Peer picture for the look figures (scripts/look-figures): the hand-made d3 picture of a tree,
// coloured by top-level branch, with a label wherever it fits (8 to 12 pixels, never two
// overlapping), written as SVG.
//
//   node look.mjs FILE -o OUT.svg --algorithm treemap|partition|pack|tree|radial
//                 [--group A,B] [--size WxH]
//
// FILE is a CSV table "id,parent,value[,name]" (a node's label is its name, else its id), or
// with --group a table whose named columns give one tree level each, sized by "value" and
// named by "name". Fields hold no commas.
import { createWriteStream, readFileSync } from "node:fs";
import { group } from "d3-array";
import { cluster, hierarchy, pack, partition, stratify, tree, treemap, treemapSquarify } from "d3-hierarchy";

const args = process.argv.slice(2);
let file = "", out = "", algorithm = "", groupBy = [], W = 1280, H = 800;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--algorithm") algorithm = args[++i];
  else if (args[i] === "-o") out = args[++i];
  else if (args[i] === "--group") groupBy = args[++i].split(",");
  else if (args[i] === "--size") [W, H] = args[++i].split("x").map(Number);
  else file = args[i];
}
if (!file || !out || !["treemap", "partition", "pack", "tree", "radial"].includes(algorithm)) {
  process.stderr.write("usage: look.mjs FILE -o OUT.svg --algorithm treemap|partition|pack|tree|radial [--group A,B] [--size WxH]\n");
  process.exit(2);
}

const lines = readFileSync(file, "utf8").split("\n");
const header = lines[0].split(",");
const rows = [];
for (let i = 1; i < lines.length; ++i) {
  if (!lines[i]) continue;
  const cells = lines[i].split(",");
  const row = {};
  for (let c = 0; c < header.length; ++c) row[header[c]] = cells[c] ?? "";
  row.value = +row.value;
  rows.push(row);
}
let root;
if (groupBy.length) {
  root = hierarchy(group(rows, ...groupBy.map((name) => (d) => d[name])));
} else {
  const ids = new Set(rows.map((r) => r.id));
  root = stratify().id((d) => d.id).parentId((d) => (ids.has(d.parent) ? d.parent : null))(rows);
}
const labelOf = (n) => {
  if (Array.isArray(n.data)) return String(n.data[0] ?? "");
  return String(n.data.name || (n.data.id ?? "").split("/").pop() || "");
};
root.sum((d) => (d && !Array.isArray(d) && d.value > 0 && Number.isFinite(d.value) ? d.value : 0));
root.sort((a, b) => b.value - a.value);

// Branch colours: Tableau 10 without its grey, lighter with depth.
const palette = ["#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f", "#edc948", "#b07aa1", "#ff9da7", "#9c755f"];
const branchOf = (n) => { while (n.depth > 1) n = n.parent; return n; };
const top = root.children ?? [];
const fill = (n) => {
  if (n.depth === 0) return "#dddddd";
  const hex = palette[top.indexOf(branchOf(n)) % palette.length];
  const t = Math.min(0.7, 0.15 * (n.depth - 1));
  const c = [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16));
  return `rgb(${c.map((v) => Math.round(v + (255 - v) * t)).join(",")})`;
};

const sink = createWriteStream(out);
let buffer = [];
const put = (s) => { buffer.push(s); if (buffer.length >= 4096) { sink.write(buffer.join("")); buffer = []; } };
const f = (v) => Math.round(v * 100) / 100;
const esc = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
put(`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="sans-serif">\n`);
put(`<rect width="${W}" height="${H}" fill="#fff"/>\n`);

// Labels: kept when their box (axis-aligned around the text's corners) meets no kept one.
const Em = 0.6, placed = [], cell = 32, grid = new Map();
const key = (x, y) => `${x},${y}`;
function free(box) {
  for (let x = Math.floor(box[0] / cell); x <= Math.floor(box[2] / cell); ++x)
    for (let y = Math.floor(box[1] / cell); y <= Math.floor(box[3] / cell); ++y)
      for (const b of grid.get(key(x, y)) ?? [])
        if (box[0] < b[2] && b[0] < box[2] && box[1] < b[3] && b[1] < box[3]) return false;
  return true;
}
function keep(box) {
  for (let x = Math.floor(box[0] / cell); x <= Math.floor(box[2] / cell); ++x)
    for (let y = Math.floor(box[1] / cell); y <= Math.floor(box[3] / cell); ++y) {
      if (!grid.has(key(x, y))) grid.set(key(x, y), []);
      grid.get(key(x, y)).push(box);
    }
}
// A text of `px` pixels starting at (x, y) on its baseline, turned by `angle` radians.
function label(text, x, y, px, angle = 0) {
  if (!text || px < 8) return;
  const w = Em * px * text.length, c = Math.cos(angle), s = Math.sin(angle);
  const corners = [[0, -0.8 * px], [w, -0.8 * px], [0, 0.2 * px], [w, 0.2 * px]]
    .map(([u, v]) => [x + u * c - v * s, y + u * s + v * c]);
  const box = [Math.min(...corners.map((p) => p[0])) - 1, Math.min(...corners.map((p) => p[1])) - 1,
    Math.max(...corners.map((p) => p[0])) + 1, Math.max(...corners.map((p) => p[1])) + 1];
  if (box[0] < 0 || box[1] < 0 || box[2] > W || box[3] > H || !free(box)) return;
  keep(box);
  placed.push(`<text transform="matrix(${f(c)},${f(s)},${f(-s)},${f(c)},${f(x)},${f(y)})" x="0" y="0" font-size="${px}px" fill="#222">${esc(text)}</text>\n`);
}
const fitPx = (text, room, thick) => Math.min(12, Math.floor(room / (Em * Math.max(1, text.length))), Math.floor(thick));

if (algorithm === "treemap") {
  treemap().tile(treemapSquarify).size([W, H]).paddingTop((n) => (n.depth ? 14 : 0)).paddingInner(1)(root);
  root.each((n) => {
    put(`<rect x="${f(n.x0)}" y="${f(n.y0)}" width="${f(n.x1 - n.x0)}" height="${f(n.y1 - n.y0)}" fill="${fill(n)}" stroke="#fff" stroke-width="${n.children ? 1 : 0.5}"/>\n`);
  });
  root.each((n) => {
    if (!n.depth) return;
    const t = labelOf(n), w = n.x1 - n.x0, h = n.y1 - n.y0;
    if (n.children) { const px = fitPx(t, w - 4, Math.min(12, h)); label(t, n.x0 + 2, n.y0 + 11, Math.min(px, 11)); }
    else { const px = fitPx(t, w - 4, h - 2); label(t, (n.x0 + n.x1) / 2 - Em * px * t.length / 2, (n.y0 + n.y1) / 2 + 0.3 * px, px); }
  });
} else if (algorithm === "partition") {
  const radius = Math.min(W, H) / 2;
  partition().size([2 * Math.PI, radius])(root);
  root.each((n) => {
    if (!n.depth) return;
    const a0 = n.x0, a1 = n.x1, r0 = n.y0, r1 = n.y1, large = a1 - a0 > Math.PI ? 1 : 0;
    const p = (a, r) => `${f(W / 2 + r * Math.sin(a))},${f(H / 2 - r * Math.cos(a))}`;
    put(`<path d="M${p(a0, r0)}L${p(a0, r1)}A${f(r1)},${f(r1)} 0 ${large} 1 ${p(a1, r1)}L${p(a1, r0)}A${f(r0)},${f(r0)} 0 ${large} 0 ${p(a0, r0)}Z" fill="${fill(n)}" stroke="#fff" stroke-width="0.5"/>\n`);
  });
  root.each((n) => {
    if (!n.depth) return;
    // Along the radius, in the middle of the arc.
    const t = labelOf(n), mid = (n.x0 + n.x1) / 2, arc = (n.x1 - n.x0) * (n.y0 + n.y1) / 2;
    const px = fitPx(t, n.y1 - n.y0 - 4, arc);
    const theta = mid - Math.PI / 2, flip = Math.cos(theta) < 0, w = Em * px * t.length;
    const r = (n.y0 + n.y1) / 2 + (flip ? w / 2 : -w / 2), ang = flip ? theta + Math.PI : theta;
    const x = W / 2 + r * Math.cos(theta), y = H / 2 + r * Math.sin(theta);
    label(t, x - 0.3 * px * Math.sin(ang), y + 0.3 * px * Math.cos(ang), px, ang);
  });
} else if (algorithm === "pack") {
  pack().size([W, H]).padding(2)(root);
  root.each((n) => put(`<circle cx="${f(n.x)}" cy="${f(n.y)}" r="${f(n.r)}" fill="${n.children ? "none" : fill(n)}" stroke="${n.children ? "#999" : "none"}"/>\n`));
  root.leaves().forEach((n) => {
    const t = labelOf(n), px = fitPx(t, 2 * n.r * 0.9, n.r);
    label(t, n.x - Em * px * t.length / 2, n.y + 0.3 * px, px);
  });
} else {
  const radial = algorithm === "radial";
  const margin = 60;
  if (radial) cluster().size([2 * Math.PI, Math.min(W, H) / 2 - margin])(root);
  else tree().size([H - 20, W - 2 * margin])(root);
  const at = (n) => (radial ? [W / 2 + n.y * Math.sin(n.x), H / 2 - n.y * Math.cos(n.x)] : [margin + n.y, 10 + n.x]);
  root.each((n) => {
    if (!n.parent) return;
    const [x, y] = at(n), [px, py] = at(n.parent);
    put(`<line x1="${f(px)}" y1="${f(py)}" x2="${f(x)}" y2="${f(y)}" stroke="#999" stroke-opacity="0.6"/>\n`);
  });
  root.each((n) => { const [x, y] = at(n); put(`<circle cx="${f(x)}" cy="${f(y)}" r="2.5" fill="${fill(n)}"/>\n`); });
  // Beside the node, outwards; the least depths first.
  root.each((n) => {
    const t = labelOf(n), [x, y] = at(n);
    if (radial) {
      const theta = n.x - Math.PI / 2, flip = Math.cos(theta) < 0, w = Em * 10 * t.length;
      const r = n.y + 4 + (flip ? w : 0);
      label(t, W / 2 + r * Math.cos(theta), H / 2 + r * Math.sin(theta) + 3, 10, flip ? theta + Math.PI : theta);
    } else {
      label(t, x + 4, y + 3.5, 10);
    }
  });
}
placed.forEach(put);
put("</svg>\n");
sink.end(buffer.join(""));
