#!/usr/bin/env node
// Prints the side-by-side table of run-peers.sh from its JSON lines.
import { readFileSync } from "node:fs";

const rows = readFileSync(process.argv[2], "utf8").trim().split("\n").map((l) => JSON.parse(l));
const byKey = new Map();
for (const r of rows) {
  const key = `${r.tree}|${r.pair}`;
  if (!byKey.has(key)) byKey.set(key, {});
  byKey.get(key)[r.side] = r.result;
}
const fmt = (v, d = 1) => (v === undefined || v === null ? "-" : typeof v === "number" ? v.toFixed(d) : String(v));
const header = ["tree", "layout", "nodes", "ours ms", "d3 ms", "d3 build ms", "d3/ours", "ours MB", "d3 MB",
  "ours B/node", "d3 B/node",
  "AR mean ours/d3", "AR p99 ours/d3", "AR max ours/d3", "width ours/d3", "checks"];
const perNode = (r) => (r.peak_rss_mb > 0 && r.nodes > 0 ? fmt((r.peak_rss_mb * 1048576) / r.nodes, 0) : "-");
const table = [header];
for (const [key, v] of byKey) {
  const [tree, pair] = key.split("|");
  const k = v.kestrin || {}, d = v.d3 || {};
  const ratio = k.best_ms > 0 && d.best_ms > 0 ? d.best_ms / k.best_ms : undefined;
  const ar = (f) => (k[f] !== undefined ? `${fmt(k[f], 2)}/${fmt(d[f], 2)}` : "");
  const checks = [];
  for (const f of ["sibling_overlaps", "outside_parent", "node_overlaps", "edge_crossings"])
    if (k[f] !== undefined) checks.push(`${f}=${k[f]}`);
  if (k.spacing_scale !== undefined && k.spacing_scale !== 1) checks.push(`spacing_scale=${k.spacing_scale}`);
  table.push([tree, pair, fmt(k.nodes, 0), fmt(k.best_ms, 1), d.error ? "timeout" : fmt(d.best_ms, 1),
    fmt(d.build_ms, 0), ratio ? `${ratio.toFixed(1)}x` : "-", fmt(k.peak_rss_mb, 0), fmt(d.peak_rss_mb, 0),
    perNode(k), perNode(d),
    ar("ar_mean"), ar("ar_p99"), ar("ar_max"),
    pair === "Improved Walker" ? `${fmt(k.drawing?.width, 0)}/${fmt(d.drawing?.width, 0)}` : "", checks.join(" ")]);
}
const widths = header.map((_, c) => Math.max(...table.map((r) => String(r[c]).length)));
for (const r of table) console.log(r.map((c, i) => String(c).padEnd(widths[i])).join("  ").trimEnd());
// The two sides do not time the same steps: say which, so that the ratio is read for what it is.
console.log(
  "\nours ms: reading the tree out of the graph (links, weights), the layout, and writing its " +
    "properties (SunBurst: outlines, positions, sizes, label paths). d3 ms: the layout alone, on " +
    "a hierarchy already built and summed (that build, not timed there, is 'd3 build ms'). " +
    "layouts-bench's BM_Hierarchy times our tree reading alone.");
