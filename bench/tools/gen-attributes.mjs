#!/usr/bin/env node
// Writes a flat node table "id,A,B,value" for grouping benchmarks: A takes 10 values, B 100,
// value is a skewed integer weight 1..999. The same arguments always give the same file.
//
//   node gen-attributes.mjs --rows N [--seed S] -o FILE
import { createWriteStream } from "node:fs";

const args = process.argv.slice(2);
let rows = 0, seed = 1, out = "";
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--rows") rows = Number(args[++i]);
  else if (args[i] === "--seed") seed = Number(args[++i]);
  else if (args[i] === "-o") out = args[++i];
  else throw new Error(`unknown argument ${args[i]}`);
}
if (!Number.isInteger(rows) || rows < 1 || !out) {
  process.stderr.write("usage: gen-attributes.mjs --rows N [--seed S] -o FILE\n");
  process.exit(2);
}
// mulberry32, as gen-tree.mjs.
let s = seed >>> 0;
const random = () => {
  s = (s + 0x6d2b79f5) >>> 0;
  let t = s;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const sink = createWriteStream(out);
let chunk = ["id,A,B,value\n"];
for (let i = 0; i < rows; ++i) {
  const a = Math.floor(random() * 10), b = Math.floor(random() * 100);
  chunk.push(`${i},a${a},b${b},${1 + Math.floor(998.999 * random() ** 3)}\n`);
  if (chunk.length >= 4096) { sink.write(chunk.join("")); chunk = []; }
}
sink.end(chunk.join(""));
