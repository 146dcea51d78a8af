#!/usr/bin/env node
// Peer of `kestrin render`, the whole job: reads a CSV node table, builds the hierarchy, lays
// it out at 1280x800 and writes the picture as SVG.
//
//   node render.mjs FILE -o OUT.svg --algorithm treemap|partition|pack|tree|radial
//                   [--group A,B]
//
// FILE is "id,parent,value" (bench/tools/gen-tree.mjs), or with --group a table whose named
// columns give one tree level each (d3.group), sized by its "value" column.
import { createWriteStream, readFileSync } from "node:fs";
import { group } from "d3-array";
import {
  cluster, hierarchy, pack, partition, stratify, tree, treemap, treemapSquarify,
} from "d3-hierarchy";

const args = process.argv.slice(2);
let file = "", out = "", algorithm = "", groupBy = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--algorithm") algorithm = args[++i];
  else if (args[i] === "-o") out = args[++i];
  else if (args[i] === "--group") groupBy = args[++i].split(",");
  else file = args[i];
}
if (!file || !out || !["treemap", "partition", "pack", "tree", "radial"].includes(algorithm)) {
  process.stderr.write("usage: render.mjs FILE -o OUT.svg --algorithm treemap|partition|pack|tree|radial [--group A,B]\n");
  process.exit(2);
}
const W = 1280, H = 800;

const lines = readFileSync(file, "utf8").split("\n");
const header = lines[0].split(",");
const rows = [];
for (let i = 1; i < lines.length; ++i) {
  if (!lines[i]) continue;
  const cells = lines[i].split(",");
  const row = {};
  for (let c = 0; c < header.length; ++c) row[header[c]] = cells[c];
  row.value = +row.value;
  rows.push(row);
}

let root;
if (groupBy.length) {
  const keys = groupBy.map((name) => (d) => d[name]);
  root = hierarchy(group(rows, ...keys));
} else {
  root = stratify().id((d) => d.id).parentId((d) => (d.parent === "" ? null : d.parent))(rows);
}
root.sum((d) => (d && d.value > 0 && Number.isFinite(d.value) ? d.value : 0));
if (algorithm === "treemap") root.sort((a, b) => b.value - a.value);

const sink = createWriteStream(out);
let buffer = [];
const put = (s) => {
  buffer.push(s);
  if (buffer.length >= 4096) { sink.write(buffer.join("")); buffer = []; }
};
put(`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">\n`);
const f = (v) => Math.round(v * 100) / 100;

if (algorithm === "treemap") {
  treemap().tile(treemapSquarify.ratio(1)).size([W, H]).paddingInner(1)(root);
  root.each((n) => put(`<rect x="${f(n.x0)}" y="${f(n.y0)}" width="${f(n.x1 - n.x0)}" height="${f(n.y1 - n.y0)}" fill="${n.children ? "#fff" : "#69c"}" stroke="#333"/>\n`));
} else if (algorithm === "partition") {
  const radius = Math.min(W, H) / 2;
  partition().size([2 * Math.PI, radius])(root);
  root.each((n) => {
    const a0 = n.x0, a1 = n.x1, r0 = n.y0, r1 = n.y1, large = a1 - a0 > Math.PI ? 1 : 0;
    const p = (a, r) => `${f(W / 2 + r * Math.sin(a))},${f(H / 2 - r * Math.cos(a))}`;
    put(`<path d="M${p(a0, r0)}L${p(a0, r1)}A${f(r1)},${f(r1)} 0 ${large} 1 ${p(a1, r1)}L${p(a1, r0)}A${f(r0)},${f(r0)} 0 ${large} 0 ${p(a0, r0)}Z" fill="#69c" stroke="#fff"/>\n`);
  });
} else if (algorithm === "pack") {
  pack().size([W, H])(root);
  root.each((n) => put(`<circle cx="${f(n.x)}" cy="${f(n.y)}" r="${f(n.r)}" fill="${n.children ? "none" : "#69c"}" stroke="#333"/>\n`));
} else {
  const radial = algorithm === "radial";
  if (radial) cluster().size([2 * Math.PI, Math.min(W, H) / 2])(root);
  else tree().size([W, H])(root);
  const at = (n) => radial ? [W / 2 + n.y * Math.sin(n.x), H / 2 - n.y * Math.cos(n.x)] : [n.x, n.y];
  root.each((n) => {
    const [x, y] = at(n);
    if (n.parent) {
      const [px, py] = at(n.parent);
      put(`<line x1="${f(px)}" y1="${f(py)}" x2="${f(x)}" y2="${f(y)}" stroke="#999"/>\n`);
    }
    put(`<circle cx="${f(x)}" cy="${f(y)}" r="2" fill="#69c"/>\n`);
  });
}
put("</svg>\n");
sink.end(buffer.join(""));
