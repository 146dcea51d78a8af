// Runs the force-directed edge bundling of egraph-wasm (FDEB, "Force-Directed Edge Bundling
// for Graph Visualization", 2009) on a drawing read from JSON {nodes: [{x, y, w, h}],
// edges: [[s, t]]}, writes the bends to OUT.json and prints one JSON line with the time.
//
//   node run.js INPUT.json OUT.json
"use strict";
const fs = require("fs");
const { ForceDirectedEdgeBundling } = require("egraph-wasm");

const [input, output] = process.argv.slice(2);
const data = JSON.parse(fs.readFileSync(input, "utf8"));
const edges = data.edges;
const out = new Map(), inn = new Map();
for (const [s, t] of edges) {
  if (!out.has(s)) out.set(s, []);
  if (!inn.has(t)) inn.set(t, []);
  out.get(s).push(t);
  inn.get(t).push(s);
}
const ids = data.nodes.map((_, i) => i);
const graph = {
  nodes: () => ids,
  edges: () => edges,
  nodeCount: () => ids.length,
  outNodes: (u) => out.get(u) || [],
  inNodes: (u) => inn.get(u) || [],
  outDegree: (u) => (out.get(u) || []).length,
  inDegree: (u) => (inn.get(u) || []).length,
};
const points = data.nodes.map((n) => ({ x: n.x, y: n.y }));
const start = process.hrtime.bigint();
const result = new ForceDirectedEdgeBundling().call(graph, points);
const ms = Number(process.hrtime.bigint() - start) / 1e6;
fs.writeFileSync(output, JSON.stringify(result));
console.log(JSON.stringify({ peer: "egraph-wasm FDEB", nodes: ids.length, edges: edges.length, ms }));
