#!/usr/bin/env bash
# Side-by-side run of "Geo Treemap" and d3-voronoi-treemap on the same generated trees.
#
#   bench/geo/compare.sh [BUILD_DIR]     (default build/release; needs geo_compare built:
#                                          -DKESTRIN_BUILD_BENCH=ON, target geo_compare)
#
# Trees come from bench/tools/gen-tree.mjs (random, fan-out about 10, weights 1..999, seed 1)
# into bench/data; the peer's npm packages are installed into bench/peers/voronoi. Prints one
# JSON line per run and a summary table: time (median of 3 for Kestrin, 1 run for the peer
# at 1e4), the cells' largest and mean relative area error against their weight share of
# the parent's actual cell, and the mean bounding-box aspect ratio of the leaves.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
tool="$build/bin/geo_compare"
[ -x "$tool" ] || { echo "missing $tool: build the geo_compare target first" >&2; exit 1; }
peer="$root/bench/peers/voronoi"
[ -d "$peer/node_modules/d3-voronoi-treemap" ] ||
  (cd "$peer" && npm install --no-audit --no-fund --silent >/dev/null)
data="$root/bench/data"
mkdir -p "$data"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for leaves in 1000 10000 100000; do
  tree="$data/random-$leaves.csv"
  [ -f "$tree" ] || node "$root/bench/tools/gen-tree.mjs" --kind random --leaves "$leaves" --seed 1 -o "$tree"
  "$tool" "$tree" --repeat 3 | tee -a "$results"
  if [ "$leaves" -le 10000 ]; then
    repeat=$([ "$leaves" -le 1000 ] && echo 3 || echo 1)
    node "$peer/run.js" "$tree" --repeat "$repeat" | tee -a "$results"
  fi
done
node - "$results" <<'JS'
const lines = require("fs").readFileSync(process.argv[2], "utf8").trim().split("\n").map(JSON.parse);
const ours = lines.filter((l) => l.peer === "kestrin"), theirs = lines.filter((l) => l.peer !== "kestrin");
console.log("\nleaves   kestrin ms  d3 ms      speed-up  err max (k / d3)      err mean (k / d3)     ar mean (k / d3)");
for (const k of ours) {
  const d = theirs.find((t) => t.leaves === k.leaves);
  const f = (x, n = 3) => (x === undefined ? "-" : Number(x).toPrecision(n));
  console.log(
    `${String(k.leaves).padEnd(8)} ${f(k.median_ms, 4).padEnd(11)} ${d ? f(d.median_ms, 4).padEnd(10) : "-".padEnd(10)} ` +
    `${d ? (d.median_ms / k.median_ms).toFixed(1).padEnd(9) : "-".padEnd(9)} ` +
    `${(f(k.area_error_max) + " / " + (d ? f(d.area_error_max) : "-")).padEnd(21)} ` +
    `${(f(k.area_error_mean) + " / " + (d ? f(d.area_error_mean) : "-")).padEnd(21)} ` +
    `${f(k.ar_mean)} / ${d ? f(d.ar_mean) : "-"}`);
}
JS
