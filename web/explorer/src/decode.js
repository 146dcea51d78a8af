// The page's data block: columns of the scene as the desktop drew it, numeric columns as
// little-endian typed arrays in base64.

export function fromBase64(text, Type) {
  const binary = atob(text || '');
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Type(bytes.buffer, 0, bytes.length / Type.BYTES_PER_ELEMENT);
}

const columnTypes = {
  background: Uint8Array,
  box: Float32Array,
  shape: Uint8Array,
  fill: Uint8Array,
  border: Uint8Array,
  borderWidth: Float32Array,
  polygon: Int32Array,
  texture: Int32Array,
  polygonStart: Uint32Array,
  polygonPoints: Float32Array,
  parent: Int32Array,
  measure: Float64Array,
  edgeStart: Uint32Array,
  edgePoints: Float32Array,
  edgeColor: Uint8Array,
  edgeWidth: Float32Array,
  edgeBefore: Uint32Array,
  labelNode: Uint32Array,
  labelColor: Uint8Array,
  labelSize: Uint8Array,
  labelFitted: Uint8Array,
  labelBand: Float32Array,
  labelPath: Int32Array,
  labelPathHeight: Float32Array,
  labelPathLength: Float32Array,
  labelPathStart: Uint32Array,
  labelPathPoints: Float32Array,
  legendColors: Uint8Array,
};

// The JSON object with its base64 columns decoded.
export function decodeScene(raw) {
  const scene = {};
  for (const [key, value] of Object.entries(raw)) {
    const Type = columnTypes[key];
    scene[key] = Type ? fromBase64(value, Type) : value;
  }
  scene.n = scene.nodeCount | 0;
  scene.edgeCount = scene.edgeWidth.length;
  scene.labelCount = scene.labelNode.length;
  return scene;
}

// Bounds of each node's drawn shape (a polygon's own outline, else its box), as
// x0, y0, x1, y1.
export function shapeBounds(scene) {
  const { n, box, polygon, polygonStart, polygonPoints } = scene;
  const bounds = new Float32Array(4 * n);
  for (let i = 0; i < n; i++) {
    const p = polygon[i];
    if (p >= 0 && polygonStart[p + 1] > polygonStart[p]) {
      let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (let k = polygonStart[p]; k < polygonStart[p + 1]; k++) {
        const x = polygonPoints[2 * k], y = polygonPoints[2 * k + 1];
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
      bounds.set([x0, y0, x1, y1], 4 * i);
    } else {
      bounds.set([box[4 * i], box[4 * i + 1], box[4 * i] + box[4 * i + 2], box[4 * i + 1] + box[4 * i + 3]], 4 * i);
    }
  }
  return bounds;
}

export function cssColor(bytes, i) {
  return `rgba(${bytes[4 * i]},${bytes[4 * i + 1]},${bytes[4 * i + 2]},${bytes[4 * i + 3] / 255})`;
}
