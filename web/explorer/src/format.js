// Texts of the tooltip: measures with their units, shares, counts.

const byteUnits = ['B', 'KiB', 'MiB', 'GiB', 'TiB', 'PiB'];

// Bytes per unit of a measure named like a file size ("size" in bytes; a package's
// "Installed-Size" in KiB); 0 for any other measure.
export function bytesPerUnit(name) {
  const n = String(name || '').toLowerCase();
  if (n === 'size' || n === 'bytes' || n === 'filesize' || n === 'file size') return 1;
  if (n === 'installed-size') return 1024;
  return 0;
}

export function formatNumber(x) {
  if (!Number.isFinite(x)) return '–';
  const abs = Math.abs(x);
  const digits = abs >= 100 || Number.isInteger(x) ? 0 : abs >= 1 ? 2 : 4;
  return x.toLocaleString('en-US', { maximumFractionDigits: digits });
}

export function formatBytes(bytes) {
  let unit = 0, v = bytes;
  while (Math.abs(v) >= 1024 && unit < byteUnits.length - 1) {
    v /= 1024;
    unit++;
  }
  const text = unit === 0 ? String(Math.round(v)) : v.toFixed(v >= 100 ? 0 : v >= 10 ? 1 : 2);
  return `${text} ${byteUnits[unit]}`;
}

export function formatMeasure(value, name) {
  const perUnit = bytesPerUnit(name);
  return perUnit ? formatBytes(value * perUnit) : formatNumber(value);
}

export function formatShare(part, whole) {
  if (!(whole > 0)) return '–';
  const p = (100 * part) / whole;
  return `${p >= 10 || p === 0 ? p.toFixed(1) : p >= 0.1 ? p.toFixed(2) : p.toPrecision(2)} %`;
}

// The tooltip's lines for node `v`: [label, path, measure, share, leaves].
export function tooltipLines(model, v) {
  const { tree } = model;
  const label = model.labelOf(v);
  const path = model.pathLabels(v).join(' / ');
  const whole = tree.value[tree.root];
  const p = tree.parent[v];
  const name = model.scene.measureName;
  const measure = name ? `${name}: ${formatMeasure(tree.value[v], name)}` : `Leaves below: ${formatNumber(tree.leaves[v])}`;
  const share = `Share: ${p >= 0 ? formatShare(tree.value[v], tree.value[p]) : '100 %'} of parent, ${formatShare(tree.value[v], whole)} of all`;
  const leaves = `Leaves: ${formatNumber(tree.leaves[v])}`;
  return [label, path, measure, share, leaves];
}
