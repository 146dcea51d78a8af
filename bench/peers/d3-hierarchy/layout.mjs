#!/usr/bin/env node
// Peer timings: the d3-hierarchy counterpart of one kestrin tree layout on a CSV node table
// "id,parent,value" (bench/tools/gen-tree.mjs), printed as one JSON line like
// `kestrin layout`.
//
//   node layout.mjs FILE --algorithm treemap|partition|pack|tree [--repeat N]
import { readFileSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { stratify, treemap, treemapSquarify, partition, pack, tree } from "d3-hierarchy";

const args = process.argv.slice(2);
let file = "", algorithm = "", repeat = 3;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--algorithm") algorithm = args[++i];
  else if (args[i] === "--repeat") repeat = Number(args[++i]);
  else file = args[i];
}
if (!file || !["treemap", "partition", "pack", "tree"].includes(algorithm)) {
  process.stderr.write("usage: layout.mjs FILE --algorithm treemap|partition|pack|tree [--repeat N]\n");
  process.exit(2);
}

const lines = readFileSync(file, "utf8").split("\n");
const rows = [];
for (let i = 1; i < lines.length; ++i) {
  if (!lines[i]) continue;
  const [id, parent, value] = lines[i].split(",");
  rows.push({ id, parent, value: +value });
}

const t0 = performance.now();
const root = stratify().id((d) => d.id).parentId((d) => (d.parent === "" ? null : d.parent))(rows);
root.sum((d) => (d.value > 0 && Number.isFinite(d.value) ? d.value : 0));
if (algorithm === "treemap") root.sort((a, b) => b.value - a.value);
const buildMs = performance.now() - t0;

let leaves = 0, height = root.height, nodes = 0;
root.each((n) => { ++nodes; if (!n.children) ++leaves; });
const side = 10 * Math.sqrt(leaves);
const layouts = {
  treemap: treemap().tile(treemapSquarify.ratio(1)).size([side, side]),
  partition: partition().size([2 * Math.PI, height + 1]),
  pack: pack().size([side, side]),
  tree: tree().nodeSize([1, 1]).separation(() => 2),
};
const times = [];
for (let r = 0; r < repeat; ++r) {
  const start = performance.now();
  layouts[algorithm](root);
  times.push(performance.now() - start);
}
times.sort((a, b) => a - b);

const out = {
  algorithm: `d3 ${algorithm}`, nodes, leaves, height,
  build_ms: +buildMs.toFixed(3),
  best_ms: +times[0].toFixed(3),
  median_ms: +times[Math.floor(times.length / 2)].toFixed(3),
  peak_rss_mb: +(process.resourceUsage().maxRSS / 1024).toFixed(1),
};
if (algorithm === "treemap") {
  const ratios = [];
  let weighted = 0, area = 0;
  for (const n of root.leaves()) {
    const w = n.x1 - n.x0, h = n.y1 - n.y0;
    if (!(w > 0 && h > 0)) continue;
    const r = Math.max(w / h, h / w);
    ratios.push(r);
    weighted += r * w * h;
    area += w * h;
  }
  ratios.sort((a, b) => a - b);
  out.ar_mean = ratios.reduce((s, r) => s + r, 0) / ratios.length;
  out.ar_mean_weighted = weighted / area;
  out.ar_p99 = ratios[Math.min(ratios.length - 1, Math.floor(0.99 * ratios.length))];
  out.ar_max = ratios[ratios.length - 1];
} else if (algorithm === "tree") {
  let x0 = Infinity, x1 = -Infinity;
  root.each((n) => { x0 = Math.min(x0, n.x); x1 = Math.max(x1, n.x); });
  out.drawing = { width: x1 - x0 + 1, height: height + 1 };
}
process.stdout.write(JSON.stringify(out) + "\n");
