// Treemap-like drawings for the edge bundling benchmarks: leaves of a random hierarchy
// sliced into rectangles, nodes at the rectangle centres with half the displayed size (as
// the hierarchy view hands them to the bundling), dependency edges half inside subtrees.
#pragma once

#include <kestrin/Graph.h>
#include <kestrin/Property.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace kst::bench {

struct Placement {
  std::vector<Coord> positions;
  std::vector<Size> sizes; // as seen by the bundling: half the displayed sizes
  std::vector<std::pair<unsigned, unsigned>> edges;
};

// Half the edges join leaves close in the leaf order, the others any two leaves; with
// `anyPairs`, every edge joins any two (as random edges over a hierarchy view's leaves do).
inline Placement treemapPlacement(unsigned leaves, unsigned edgeCount, unsigned seed,
                                  bool anyPairs = false) {
  std::mt19937 rng(seed);
  struct Part {
    float x, y, w, h;
    unsigned first, count;
  };
  Placement p;
  p.positions.resize(leaves);
  p.sizes.resize(leaves);
  std::vector<Part> stack{{0, 0, 1000, 1000, 0, leaves}};
  while (!stack.empty()) {
    const Part part = stack.back();
    stack.pop_back();
    if (part.count == 1) {
      p.positions[part.first] = Coord(part.x + part.w / 2, part.y + part.h / 2);
      const float pad = 0.85f; // displayed size inside the cell
      p.sizes[part.first] = Size(part.w * pad * 0.5f, part.h * pad * 0.5f, 1);
      continue;
    }
    const unsigned k = std::min(part.count, 2u + unsigned(rng() % 5));
    std::vector<unsigned> counts(k, part.count / k);
    for (unsigned i = 0; i < part.count % k; ++i)
      ++counts[i];
    const bool alongX = part.w >= part.h;
    float offset = 0;
    unsigned first = part.first;
    for (unsigned i = 0; i < k; ++i) {
      const float share = float(counts[i]) / float(part.count);
      Part child = part;
      child.first = first;
      child.count = counts[i];
      if (alongX) {
        child.x = part.x + offset * part.w;
        child.w = share * part.w;
      } else {
        child.y = part.y + offset * part.h;
        child.h = share * part.h;
      }
      offset += share;
      first += counts[i];
      stack.push_back(child);
    }
  }
  std::uniform_int_distribution<unsigned> any(0, leaves - 1);
  std::normal_distribution<float> near(0, float(leaves) / 40 + 2);
  while (p.edges.size() < edgeCount) {
    const unsigned a = any(rng);
    unsigned b = any(rng);
    if (!anyPairs && rng() % 2)
      b = unsigned(std::clamp(int(a) + int(near(rng)), 0, int(leaves) - 1));
    if (a != b) p.edges.push_back({a, b});
  }
  return p;
}

struct PlacedGraph {
  std::unique_ptr<Graph> graph;
  LayoutProperty* layout;
  SizeProperty* size;
};

inline PlacedGraph makeGraph(const Placement& p) {
  PlacedGraph g{std::unique_ptr<Graph>(newGraph()), nullptr, nullptr};
  g.layout = g.graph->getProperty(ViewLayout);
  g.size = g.graph->getProperty(ViewSize);
  std::vector<node> nodes;
  g.graph->addNodes(unsigned(p.positions.size()), &nodes);
  for (size_t i = 0; i < nodes.size(); ++i) {
    g.layout->setNodeValue(nodes[i], p.positions[i]);
    g.size->setNodeValue(nodes[i], p.sizes[i]);
  }
  for (auto [s, t] : p.edges)
    g.graph->addEdge(nodes[s], nodes[t]);
  return g;
}

} // namespace kst::bench
