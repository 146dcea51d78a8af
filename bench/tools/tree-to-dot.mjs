#!/usr/bin/env node
// Writes an "id,parent,value" tree (gen-tree.mjs) as DOT for the Graphviz peers.
//
//   node tree-to-dot.mjs FILE --form clusters|edges -o OUT.gv
//
// clusters: every inner node a cluster nested in its parent's, every leaf a node inside with
//           its value as "area" (patchwork's input); edges: one edge per parent link (twopi,
//           dot), the root named as twopi's root.
import { createWriteStream, readFileSync } from "node:fs";

const args = process.argv.slice(2);
let file = "", form = "", out = "";
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--form") form = args[++i];
  else if (args[i] === "-o") out = args[++i];
  else file = args[i];
}
if (!file || !out || !["clusters", "edges"].includes(form)) {
  process.stderr.write("usage: tree-to-dot.mjs FILE --form clusters|edges -o OUT.gv\n");
  process.exit(2);
}

const lines = readFileSync(file, "utf8").split("\n");
const ids = [], parents = [], values = [];
for (let i = 1; i < lines.length; ++i) {
  if (!lines[i]) continue;
  const [id, parent, value] = lines[i].split(",");
  ids.push(id), parents.push(parent), values.push(+value);
}
const sink = createWriteStream(out);
let chunk = [];
const put = (s) => {
  chunk.push(s);
  if (chunk.length >= 4096) { sink.write(chunk.join("")); chunk = []; }
};

const index = new Map(ids.map((id, k) => [id, k]));
const children = ids.map(() => []);
let root = -1;
parents.forEach((p, k) => (p === "" ? (root = k) : children[index.get(p)].push(k)));

if (form === "edges") {
  put(`digraph tree {\n  root="n${ids[root]}";\n  node [shape=point];\n`);
  parents.forEach((p, k) => { if (p !== "") put(`  n${p} -> n${ids[k]};\n`); });
  put("}\n");
} else {
  // Iterative nesting: rows come parents first, but a subtree must close before its sibling.
  put("graph tree {\n");
  const stack = [[root, 0]];
  while (stack.length) {
    const top = stack[stack.length - 1];
    const [k, next] = top;
    if (next === 0 && children[k].length === 0) {
      put(`n${ids[k]} [area=${Math.max(1, values[k])}];\n`);
      stack.pop();
      continue;
    }
    if (next === 0) put(`subgraph cluster_${ids[k]} {\n`);
    if (next < children[k].length) {
      top[1] = next + 1;
      stack.push([children[k][next], 0]);
    } else {
      put("}\n");
      stack.pop();
    }
  }
  put("}\n");
}
sink.end(chunk.join(""));
