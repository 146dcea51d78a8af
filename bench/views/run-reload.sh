#!/usr/bin/env bash
# Each case of views_bench's BM_Reload in a process of its own (so that each peak is its
# own), as one table: case, n, time per rebuild, peak bytes per input node, step shares.
#
#   bench/views/run-reload.sh [VIEWS_BENCH] [CASES...]
#
# VIEWS_BENCH defaults to build/ci/bin/views_bench; CASES are "which/n" as BM_Reload takes
# them (0 attributes, 1 subgraphs, 2 relation, 3 attributes bundled), by default every case.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bench="$(realpath "${1:-$root/build/ci/bin/views_bench}")"
shift || true
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for which in 0 1 2; do
    for n in 10000 100000 1000000; do cases+=("$which/$n"); done
  done
  cases+=(3/10000 3/100000)
fi
lib="$(dirname "$(dirname "$bench")")/lib"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf "case\tn\tms\tB/node\tcopy\ttree\tlayout\ttransfer+bundle\trest\n"
for c in "${cases[@]}"; do
  (cd "$work" && LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$bench" --benchmark_filter="BM_Reload/$c/" --benchmark_format=json 2>/dev/null) |
    node -e '
      const names = ["attributes", "subgraphs", "relation", "attributes bundled"];
      let text = ""; process.stdin.on("data", (d) => (text += d));
      process.stdin.on("end", () => {
        const b = JSON.parse(text).benchmarks[0];
        const [which, n] = process.argv[1].split("/");
        const pc = (v) => (100 * v).toFixed(0) + "%";
        console.log([names[which], n, b.real_time.toFixed(0), b.peak_B_per_node.toFixed(0),
          pc(b.copy), pc(b.tree), pc(b.layout), pc(b.transfer_bundle), pc(b.rest)].join("\t"));
      });' "$c"
done
