#!/usr/bin/env bash
# The whole job, file in and picture out, timed from outside the process (farm-bench): every
# layout of `kestrin render` on random id/parent/value CSV trees at 1280x800, `kestrin info` of
# the same files, and the peers on the same files in the same run (d3-hierarchy in node:
# reading, building, laying out, writing an SVG; Graphviz patchwork and twopi on the same tree
# as DOT, from 1e5 leaves on, when they finish within GRAPHVIZ_TIMEOUT).
#
#   bench/render/run-job.sh [SIZES...]          (leaf counts; default 10000 100000 1000000)
#
# KESTRIN  the build's kestrin binary (default build/ci/bin/kestrin)
# BEFORE   a second kestrin binary to compare with, run in turn with the first (optional); a
#          copied build runs with LD_LIBRARY_PATH set to its lib folder
# RUNS     runs per command (default 3, medians are quoted); PEERS=0 skips the peers
# LAYOUTS  the layouts to run (default all six); GRAPHVIZ=0 skips Graphviz
# Raw farm-bench reports go to bench/data/job/, one line per comparison to standard output:
#   size case A_wall_s A_peak_MiB B B_wall_s B_peak_MiB A/B_wall
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
kestrin="${KESTRIN:-$root/build/ci/bin/kestrin}"
before="${BEFORE:-}"
runs="${RUNS:-3}"
peers="${PEERS:-1}"
graphviz="${GRAPHVIZ:-1}"
gv_timeout="${GRAPHVIZ_TIMEOUT:-120}"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10000 100000 1000000)
default_layouts="Squarified Tree Map:treemap|Geo Treemap:|SunBurst:partition|Bubble Tree:pack|Improved Walker:tree|Tree Radial:radial"
IFS='|' read -r -a layouts <<< "${LAYOUTS:-$default_layouts}"
d3="$root/bench/peers/d3-hierarchy"
data="$root/bench/data"
raw="$data/job"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$raw"
[ -x "$kestrin" ] || { echo "run-job: no $kestrin" >&2; exit 1; }
if [ "$peers" != 0 ] && [ ! -d "$d3/node_modules/d3-array" ]; then
  (cd "$d3" && npm install --no-audit --no-fund --silent)
fi

# A kestrin binary as a command line: a copied build finds its libraries through the path.
kcmd() {
  local bin="$1" lib
  lib="$(dirname "$(dirname "$bin")")/lib"
  if [ "$bin" != "$kestrin" ] && [ -d "$lib" ]; then
    echo "env LD_LIBRARY_PATH=$lib $bin"
  else
    echo "$bin"
  fi
}

# farm-bench A [vs B]; prints "A_wall A_peak B_wall B_peak ratio" from the report's medians.
bench() {
  local name="$1" timeout="$2" vs="$3"
  shift 3
  local report="$raw/$name.txt"
  if [ -n "$vs" ]; then
    farm-bench -n "$runs" --timeout "$timeout" --vs "$vs" -- "$@" > "$report" 2>&1 || true
  else
    farm-bench -n "$runs" --timeout "$timeout" -- "$@" > "$report" 2>&1 || true
  fi
  awk '$1=="A" && $2=="wall" {aw=$4} $1=="A" && $2=="peak" {ap=$4}
       $1=="B" && $2=="wall" {bw=$4} $1=="B" && $2=="peak" {bp=$4}
       $1=="A/B" && $2=="wall" {r=$3}
       END {printf "%s %s %s %s %s\n", aw?aw:"-", ap?ap:"-", bw?bw:"-", bp?bp:"-", r?r:"-"}' \
    "$report"
}

row() { # size case peer "A_wall A_peak B_wall B_peak ratio"
  read -r aw ap bw bp r <<< "$4"
  printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n" "$1" "$2" "$aw" "$ap" "$3" "$bw" "$bp" "$r"
}

printf "size\tcase\tA_wall_s\tA_peak_MiB\tB\tB_wall_s\tB_peak_MiB\tA/B_wall\n"
after="$(kcmd "$kestrin")"
for n in "${sizes[@]}"; do
  tree="$data/random-$n.csv" attrs="$data/attributes-$n.csv"
  [ -f "$tree" ] || node "$root/bench/tools/gen-tree.mjs" --kind random --leaves "$n" --seed 1 -o "$tree"
  [ -f "$attrs" ] || node "$root/bench/tools/gen-attributes.mjs" --rows "$n" -o "$attrs"
  t=$((60 + n / 2000))
  png="$tmp/out.png" svg="$tmp/out.svg"

  if [ -n "$before" ]; then
    row "$n" info before "$(bench "info-$n" "$t" "$(kcmd "$before") info $tree" $after info "$tree")"
  else
    row "$n" info - "$(bench "info-$n" "$t" "" $after info "$tree")"
  fi
  for pair in "${layouts[@]}"; do
    ours="${pair%%:*}" theirs="${pair##*:}" key="${ours// /_}-$n"
    args=(render "$tree" -o "$png" --layout "$ours" --hierarchy relation --measure value)
    if [ -n "$before" ]; then
      quoted="$(kcmd "$before") render $tree -o $tmp/before.png --layout '$ours' --hierarchy relation --measure value"
      row "$n" "$ours" before "$(bench "render-$key-before" "$((3 * t))" "$quoted" $after "${args[@]}")"
    fi
    if [ "$peers" != 0 ] && [ -n "$theirs" ]; then
      peer="node --max-old-space-size=16000 --stack-size=65500 $d3/render.mjs $tree -o $svg --algorithm $theirs"
      row "$n" "$ours" "d3 $theirs" "$(bench "render-$key-d3" "$((3 * t))" "$peer" $after "${args[@]}")"
    elif [ -z "$before" ]; then
      row "$n" "$ours" - "$(bench "render-$key" "$t" "" $after "${args[@]}")"
    fi
  done

  args=(render "$attrs" -o "$png" --layout "Squarified Tree Map" --hierarchy attributes
        --properties A,B --measure value)
  if [ -n "$before" ]; then
    quoted="$(kcmd "$before") render $attrs -o $tmp/before.png --layout 'Squarified Tree Map' --hierarchy attributes --properties A,B --measure value"
    row "$n" attributes before "$(bench "attributes-$n-before" "$((3 * t))" "$quoted" $after "${args[@]}")"
  fi
  if [ "$peers" != 0 ]; then
    peer="node --max-old-space-size=16000 $d3/render.mjs $attrs -o $svg --algorithm treemap --group A,B"
    row "$n" attributes "d3 group+treemap" "$(bench "attributes-$n-d3" "$((3 * t))" "$peer" $after "${args[@]}")"
  fi

  if [ "$peers" != 0 ] && [ "$graphviz" != 0 ] && [ "$n" -ge 100000 ]; then
    clusters="$data/random-$n-clusters.gv" edges="$data/random-$n-edges.gv"
    [ -f "$clusters" ] || node "$root/bench/tools/tree-to-dot.mjs" "$tree" --form clusters -o "$clusters"
    [ -f "$edges" ] || node "$root/bench/tools/tree-to-dot.mjs" "$tree" --form edges -o "$edges"
    for gv in "patchwork:$clusters:Squarified Tree Map" "twopi:$edges:Tree Radial"; do
      engine="${gv%%:*}" rest="${gv#*:}" file="${rest%%:*}" ours="${rest#*:}"
      peer="timeout $gv_timeout $engine -Tsvg -o $svg $file"
      args=(render "$tree" -o "$png" --layout "$ours" --hierarchy relation --measure value)
      row "$n" "$ours" "$engine" "$(bench "render-${ours// /_}-$n-$engine" \
        "$((runs * 2 * (gv_timeout + t)))" "$peer" $after "${args[@]}")"
    done
  fi
done
