// The explorer's model: the decoded scene, its tree, and the texts the interface shows.

import { decodeScene, shapeBounds } from './decode.js';
import { buildTree, pathTo } from './tree.js';

export function buildModel(raw) {
  const scene = decodeScene(raw);
  const bounds = shapeBounds(scene);
  const tree = buildTree(scene, bounds);
  const labelIndex = new Int32Array(tree.size).fill(-1);
  for (let l = 0; l < scene.labelCount; l++) if (labelIndex[scene.labelNode[l]] < 0) labelIndex[scene.labelNode[l]] = l;
  const rootLabel = scene.rootLabel || scene.title || 'All';
  const model = {
    scene,
    bounds,
    tree,
    textures: [],
    labelOf(v) {
      if (v === tree.root && tree.virtualRoot) return rootLabel;
      const l = labelIndex[v];
      return l >= 0 && scene.labelText[l] ? scene.labelText[l] : `(unnamed ${v})`;
    },
    pathLabels(v) {
      return pathTo(tree, v).map((u) => model.labelOf(u));
    },
  };
  return model;
}

// Nodes whose label holds `query` (case-insensitive), in drawing order.
export function searchLabels(model, query) {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const { scene } = model;
  if (!model.lowerLabels) model.lowerLabels = scene.labelText.map((t) => t.toLowerCase());
  const seen = new Uint8Array(model.tree.size);
  const found = [];
  for (let l = 0; l < scene.labelCount; l++) {
    const i = scene.labelNode[l];
    if (!seen[i] && model.lowerLabels[l].includes(q)) {
      seen[i] = 1;
      found.push(i);
    }
  }
  return found.sort((a, b) => a - b);
}
