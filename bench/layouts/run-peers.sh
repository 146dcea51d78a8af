#!/usr/bin/env bash
# Side-by-side timings of the tree layouts against d3-hierarchy on identical CSV trees.
#
#   bench/layouts/run-peers.sh [BUILD_DIR] [SIZES...]
#
# BUILD_DIR is a Release build holding bin/kestrin (default build/release). SIZES are leaf
# counts of the random trees (default 1000 10000 100000 1000000 10000000); a 1e6 chain and a
# 1e5 star are always added (a 1e6 star too when 1000000 is among the sizes). Trees go to
# bench/data/ (generated once), raw JSON lines to RESULTS (default
# bench/data/layouts-results.jsonl), and a table to standard output. A peer run is stopped
# after PEER_TIMEOUT seconds (default 600) and shown as "timeout"; PEERS=0 runs kestrin only
# (to compare two builds of it); SHAPES lists the extra trees as KIND:LEAVES ("" for none). Each side runs every layout three times in one process
# and keeps the best time; the table gives peak memory per node too.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000 100000 1000000 10000000)
kestrin="$build/bin/kestrin"
peer="$root/bench/peers/d3-hierarchy"
data="$root/bench/data"
timeout_s="${PEER_TIMEOUT:-600}"
peers="${PEERS:-1}"
[ -x "$kestrin" ] || { echo "run-peers: no $kestrin (build the kestrin target in Release)" >&2; exit 1; }
mkdir -p "$data"
if [ "$peers" != 0 ] && [ ! -d "$peer/node_modules/d3-hierarchy" ]; then
  (cd "$peer" && npm install --no-audit --no-fund --silent)
fi

trees=()
for n in "${sizes[@]}"; do
  f="$data/random-$n.csv"
  [ -f "$f" ] || node "$root/bench/tools/gen-tree.mjs" --kind random --leaves "$n" --seed 1 -o "$f"
  trees+=("$f")
done
shapes="${SHAPES-chain:1000000 star:100000 $([[ " ${sizes[*]} " == *" 1000000 "* ]] && echo star:1000000)}"
for tree in $shapes; do
  kind="${tree%%:*}" n="${tree##*:}" f="$data/$kind-$n.csv"
  [ -f "$f" ] || node "$root/bench/tools/gen-tree.mjs" --kind "$kind" --leaves "$n" --seed 1 -o "$f"
  trees+=("$f")
done

results="${RESULTS:-$data/layouts-results.jsonl}"
: > "$results"
pairs=("Squarified Tree Map:treemap" "SunBurst:partition" "Bubble Tree:pack"
       "Improved Walker:tree" "Tree Radial:tree")
for f in "${trees[@]}"; do
  tree="$(basename "$f" .csv)"
  for pair in "${pairs[@]}"; do
    ours="${pair%%:*}" theirs="${pair##*:}"
    echo "run-peers: $tree, $ours / d3 $theirs" >&2
    line="$("$kestrin" layout "$f" --algorithm "$ours" --measure value --repeat 3 || echo '{"error":"failed"}')"
    echo "{\"tree\":\"$tree\",\"side\":\"kestrin\",\"pair\":\"$ours\",\"result\":$line}" >> "$results"
    [ "$peers" = 0 ] && continue
    if line="$(timeout "$timeout_s" node --max-old-space-size=16000 --stack-size=65500 \
        "$peer/layout.mjs" "$f" --algorithm "$theirs" --repeat 3 2>/dev/null)"; then
      :
    else
      line='{"error":"timeout or failure"}'
    fi
    echo "{\"tree\":\"$tree\",\"side\":\"d3\",\"pair\":\"$ours\",\"result\":$line}" >> "$results"
  done
done
node "$here/peer-table.mjs" "$results"
