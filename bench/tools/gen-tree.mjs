#!/usr/bin/env node
// Writes a tree as a CSV node table "id,parent,value" for the layout benchmarks.
//
//   node gen-tree.mjs --kind random|chain|star --leaves N [--fanout F] [--seed S] -o FILE
//
// random: about N leaves, each inner node with 2..2F-2 children (mean F, default 10), the
//         leaves split unevenly between the children, so depths vary; chain: N nodes in a
//         line (one leaf); star: a root with N leaves.
// Rows come parents first, siblings in child order; the root's parent field is empty.
// Leaves carry skewed integer weights 1..999 (most small), inner nodes 0. The same
// arguments always give the same file (own seeded generator, no Math.random).
import { createWriteStream } from "node:fs";

function parseArgs(argv) {
  const args = { kind: "random", leaves: 1000, fanout: 10, seed: 1, out: "" };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i], v = argv[i + 1];
    if (a === "--kind") args.kind = v, ++i;
    else if (a === "--leaves") args.leaves = Number(v), ++i;
    else if (a === "--fanout") args.fanout = Number(v), ++i;
    else if (a === "--seed") args.seed = Number(v), ++i;
    else if (a === "-o" || a === "--output") args.out = v, ++i;
    else throw new Error(`unknown argument ${a}`);
  }
  if (!["random", "chain", "star"].includes(args.kind)) throw new Error(`unknown kind ${args.kind}`);
  if (!Number.isInteger(args.leaves) || args.leaves < 1) throw new Error("--leaves needs a positive integer");
  if (!(args.fanout >= 2)) throw new Error("--fanout needs a number >= 2");
  if (!args.out) throw new Error("-o FILE is required");
  return args;
}

// mulberry32: small, fast and reproducible.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function main() {
  let args;
  try {
    args = parseArgs(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`gen-tree: ${e.message}\nusage: gen-tree.mjs --kind random|chain|star --leaves N [--fanout F] [--seed S] -o FILE\n`);
    process.exit(2);
  }
  const random = rng(args.seed);
  const weight = () => 1 + Math.floor(998.999 * random() ** 3);
  const rows = ["id,parent,value"];
  let pending = [];
  const out = createWriteStream(args.out);
  const flush = (force) => {
    if (force || rows.length >= 65536) {
      out.write(rows.join("\n") + "\n");
      rows.length = 0;
    }
  };
  if (args.kind === "chain") {
    for (let i = 0; i < args.leaves; ++i) {
      rows.push(`${i},${i === 0 ? "" : i - 1},${i === args.leaves - 1 ? weight() : 0}`);
      flush(false);
    }
  } else if (args.kind === "star") {
    rows.push("0,,0");
    for (let i = 1; i <= args.leaves; ++i) {
      rows.push(`${i},0,${weight()}`);
      flush(false);
    }
  } else {
    // Breadth-first: each queued node carries the number of leaves below it.
    let next = 1;
    pending = [[0, -1, args.leaves]];
    for (let head = 0; head < pending.length; ++head) {
      const [id, parent, budget] = pending[head];
      rows.push(`${id},${parent < 0 ? "" : parent},${budget === 1 ? weight() : 0}`);
      flush(false);
      if (budget === 1) continue;
      const maxChildren = Math.max(2, Math.round(2 * args.fanout - 2));
      const k = Math.min(budget, 2 + Math.floor(random() * (maxChildren - 1)));
      // Uneven split: random shares, every child at least one leaf.
      const shares = [];
      let total = 0;
      for (let c = 0; c < k; ++c) {
        const s = random() ** 2 + 0.05;
        shares.push(s);
        total += s;
      }
      let left = budget - k;
      for (let c = 0; c < k; ++c) {
        const extra = c === k - 1 ? left : Math.min(left, Math.floor((shares[c] / total) * (budget - k)));
        left -= extra;
        pending.push([next++, id, 1 + extra]);
      }
      if (head > 65536) {
        pending = pending.slice(head + 1);
        head = -1;
      }
    }
  }
  flush(true);
  out.end();
}

main();
