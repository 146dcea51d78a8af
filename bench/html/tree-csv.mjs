// Writes a random tree of `n` nodes as id,parent,value CSV (short labels), with a fixed seed:
// node k hangs under a node among the earlier ones, a branching of about eight.
import fs from 'node:fs';

export function writeTreeCsv(path, n, seed = 1) {
  let s = seed >>> 0;
  const random = () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
  const lines = ['id,parent,value'];
  lines.push('n0,,');
  for (let k = 1; k < n; k++) {
    const parent = Math.floor(random() * Math.max(1, k / 8)) ;
    lines.push(`n${k},n${parent},${1 + Math.floor(random() * 1000)}`);
  }
  fs.writeFileSync(path, `${lines.join('\n')}\n`);
}

if (process.argv[1] && process.argv[1].endsWith('tree-csv.mjs')) {
  writeTreeCsv(process.argv[2], Number(process.argv[3]));
}
