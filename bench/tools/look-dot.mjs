#!/usr/bin/env node
// A CSV tree "id,parent,value[,name]" as a labelled DOT file for the look figures (the timing
// peers use the unlabelled tree-to-dot.mjs): `--as edges` a digraph of parent -> child edges
// with small labelled nodes (dot, twopi), `--as clusters` nested clusters whose leaves carry
// their value as "area" (patchwork), scaled to a 1280 x 800 picture. Labels are the name, else the id's last "/" or "." part.
//
//   node look-dot.mjs FILE --as edges|clusters -o OUT.gv
import { readFileSync, writeFileSync } from "node:fs";

const args = process.argv.slice(2);
let file = "", as = "edges", out = "";
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--as") as = args[++i];
  else if (args[i] === "-o") out = args[++i];
  else file = args[i];
}
if (!file || !out || !["edges", "clusters"].includes(as)) {
  process.stderr.write("usage: look-dot.mjs FILE --as edges|clusters -o OUT.gv\n");
  process.exit(2);
}
const lines = readFileSync(file, "utf8").split("\n");
const header = lines[0].split(",");
const col = (name) => header.indexOf(name);
const rows = lines.slice(1).filter((l) => l).map((l) => l.split(","));
const ids = new Map(rows.map((r, k) => [r[col("id")], k]));
const children = rows.map(() => []);
const roots = [];
rows.forEach((r, k) => {
  const p = ids.get(r[col("parent")]);
  if (p === undefined || p === k) roots.push(k); else children[p].push(k);
});
const q = (s) => `"${String(s).replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`;
const labelOf = (k) => {
  const name = col("name") >= 0 ? rows[k][col("name")] : "";
  return name || rows[k][col("id")].split(/[/.]/).pop() || rows[k][col("id")];
};
const text = [];
if (as === "edges") {
  text.push("digraph tree {", "  node [shape=circle, width=0.08, height=0.08, fixedsize=true, style=filled, fillcolor=\"#4e79a7\", color=none, fontsize=10];", "  edge [arrowhead=none, color=\"#99999999\"];");
  rows.forEach((r, k) => text.push(`  n${k} [xlabel=${q(labelOf(k))}, label=""];`));
  rows.forEach((r, k) => children[k].forEach((c) => text.push(`  n${k} -> n${c};`)));
} else {
  text.push("graph tree {", "  node [shape=box, style=filled, fillcolor=\"#a6cee3\", color=white, fontsize=10];");
  // Areas in square inches, all of them together a 1280 x 800 picture at 96 pixels an inch.
  let total = 0;
  rows.forEach((r, k) => { if (children[k].length === 0) total += Math.max(0, +r[col("value")] || 0); });
  const perValue = (1280 / 96) * (800 / 96) / Math.max(total, 1e-300);
  // Depth first without recursion: a stack of (node, entered) pairs.
  const stack = roots.map((k) => [k, false]).reverse();
  while (stack.length) {
    const [k, entered] = stack.pop();
    if (entered) { text.push("  }"); continue; }
    if (children[k].length === 0) {
      const v = Math.max(1e-6, (+rows[k][col("value")] || 0) * perValue);
      text.push(`  n${k} [label=${q(labelOf(k))}, area=${v}];`);
      continue;
    }
    text.push(`  subgraph cluster_${k} { label=${q(labelOf(k))};`);
    stack.push([k, true]);
    for (let c = children[k].length - 1; c >= 0; --c) stack.push([children[k][c], false]);
  }
}
text.push("}");
writeFileSync(out, text.join("\n") + "\n");
