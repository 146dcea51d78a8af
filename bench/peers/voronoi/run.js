// Runs d3-voronoi-treemap on a tree read from a CSV node table "id,parent,value" and prints
// one JSON line: the layout time and the area error of the cells against their weight share
// of the parent's actual cell (the same measure as the Kestrin side of the comparison).
//
//   node run.js TREE.csv [--repeat N]
"use strict";
const fs = require("fs");
const { stratify } = require("d3-hierarchy");
const { polygonArea } = require("d3-polygon");
const { voronoiTreemap } = require("d3-voronoi-treemap");

function mulberry32(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function readRows(file) {
  const lines = fs.readFileSync(file, "utf8").split("\n");
  const rows = [];
  for (let i = 1; i < lines.length; ++i) {
    if (!lines[i]) continue;
    const [id, parent, value] = lines[i].split(",");
    rows.push({ id, parent: parent === "" ? null : parent, value: Number(value) });
  }
  return rows;
}

function areaErrors(root) {
  let max = 0, sum = 0, count = 0, absolute = 0, targets = 0;
  root.each((n) => {
    if (!n.children || n.children.length < 2 || !(n.value > 0)) return;
    const parentArea = Math.abs(polygonArea(n.polygon));
    for (const c of n.children) {
      if (!(c.value > 0)) continue;
      const share = (parentArea * c.value) / n.value;
      const area = c.polygon ? Math.abs(polygonArea(c.polygon)) : 0;
      const e = Math.abs(area - share) / share;
      max = Math.max(max, e);
      sum += e;
      ++count;
      absolute += Math.abs(area - share);
      targets += share;
    }
  });
  let aspects = 0, leaves = 0;
  for (const leaf of root.leaves()) {
    if (!leaf.polygon || leaf.polygon.length < 3) continue;
    const xs = leaf.polygon.map((p) => p[0]), ys = leaf.polygon.map((p) => p[1]);
    const w = Math.max(...xs) - Math.min(...xs), h = Math.max(...ys) - Math.min(...ys);
    if (!(w > 0 && h > 0)) continue;
    aspects += Math.max(w / h, h / w);
    ++leaves;
  }
  return {
    max,
    mean: count ? sum / count : 0,
    total: targets ? absolute / targets : 0,
    aspect: leaves ? aspects / leaves : 0,
  };
}

function main() {
  const args = process.argv.slice(2);
  const file = args[0];
  const repeat = args.includes("--repeat") ? Number(args[args.indexOf("--repeat") + 1]) : 1;
  const rows = readRows(file);
  const times = [];
  let root;
  for (let r = 0; r < repeat; ++r) {
    root = stratify().id((d) => d.id).parentId((d) => d.parent)(rows).sum((d) => (d.value > 0 ? d.value : 0));
    const layout = voronoiTreemap()
      .clip([[0, 0], [0, 1000], [1000, 1000], [1000, 0]])
      .prng(mulberry32(1));
    const t0 = process.hrtime.bigint();
    layout(root);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  const errors = areaErrors(root);
  console.log(JSON.stringify({
    peer: "d3-voronoi-treemap",
    nodes: root.descendants().length,
    leaves: root.leaves().length,
    best_ms: times[0],
    median_ms: times[Math.floor(times.length / 2)],
    area_error_max: errors.max,
    area_error_mean: errors.mean,
    area_error_total: errors.total,
    ar_mean: errors.aspect,
  }));
}

main();
