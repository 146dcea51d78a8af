#!/usr/bin/env bash
# Edge bundling against the force-directed edge bundling peer (egraph-wasm's FDEB) on the
# same treemap-like drawings: time on one thread and on every core, ink against straight
# edges, and the ratios. The peer is skipped above FDEB_MAX_EDGES edges (default 5000): its
# all-pairs edge compatibility grows with the square of the edge count.
#
#   bench/bundling/compare_fdeb.sh [BUILD_DIR]
# BUILD_DIR: a Release build configured with -DKESTRIN_BUILD_BENCH=ON, with the targets
# kestrin and bundling_compare built (default: build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release}
peer=$here/../peers/fdeb
max_edges=${FDEB_MAX_EDGES:-5000}
(cd "$peer" && npm ci --no-audit --no-fund --silent)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in "1000 5000" "10000 50000"; do
  read -r nodes edges <<<"$size"
  "$build/bin/bundling_compare" input "$nodes" "$edges" "$work/in.json" "$work/in.kstp"
  one=$("$build/bin/kestrin" bundle "$work/in.kstp" --max-thread 1)
  all=$("$build/bin/kestrin" bundle "$work/in.kstp" --max-thread 0)
  fdeb='null'
  if [ "$edges" -le "$max_edges" ]; then
    run=$(node "$peer/run.js" "$work/in.json" "$work/fdeb.json")
    ink=$("$build/bin/bundling_compare" ink "$work/in.json" "$work/fdeb.json")
    fdeb=$(node -e 'const a=JSON.parse(process.argv[1]),b=JSON.parse(process.argv[2]);
      console.log(JSON.stringify({ms:a.ms,ink_ratio:b.ink_ratio}))' "$run" "$ink")
  fi
  node -e 'const [one,all,fdeb]=process.argv.slice(1).map(JSON.parse);
    const r={nodes:one.nodes,edges:one.edges,kestrin_1_thread_ms:one.ms,
      kestrin_all_threads_ms:all.ms,threads:all.threads,speedup:+(one.ms/all.ms).toFixed(2),
      kestrin_ink_ratio:one.ink_ratio,intrusions:one.intrusions,peak_rss_mb:all.peak_rss_mb};
    if (fdeb) Object.assign(r,{fdeb_ms:fdeb.ms,fdeb_ink_ratio:fdeb.ink_ratio,
      time_ratio_fdeb_over_kestrin:+(fdeb.ms/one.ms).toFixed(2),
      ink_ratio_kestrin_over_fdeb:+(one.ink_ratio/fdeb.ink_ratio).toFixed(3)});
    else r.fdeb="skipped (FDEB_MAX_EDGES)";
    console.log(JSON.stringify(r))' "$one" "$all" "$fdeb"
done
