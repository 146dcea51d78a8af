// Graph element handles: a node or an edge is a 32-bit id into its root graph.
// (Plain comparison operators rather than <=>: Qt 5's moc cannot parse <compare>.)
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace kst {

enum ElementType { NODE = 0, EDGE = 1 };

inline constexpr uint32_t INVALID_ID = std::numeric_limits<uint32_t>::max();

// A default-constructed element has every id bit set and stands for no element.
struct node {
  uint32_t id = INVALID_ID;
  constexpr node() = default;
  constexpr explicit node(uint32_t i) : id(i) {}
  constexpr bool isValid() const { return id != INVALID_ID; }
  friend constexpr bool operator==(node a, node b) { return a.id == b.id; }
  friend constexpr bool operator!=(node a, node b) { return a.id != b.id; }
  friend constexpr bool operator<(node a, node b) { return a.id < b.id; }
  friend constexpr bool operator>(node a, node b) { return a.id > b.id; }
};

struct edge {
  uint32_t id = INVALID_ID;
  constexpr edge() = default;
  constexpr explicit edge(uint32_t i) : id(i) {}
  constexpr bool isValid() const { return id != INVALID_ID; }
  friend constexpr bool operator==(edge a, edge b) { return a.id == b.id; }
  friend constexpr bool operator!=(edge a, edge b) { return a.id != b.id; }
  friend constexpr bool operator<(edge a, edge b) { return a.id < b.id; }
  friend constexpr bool operator>(edge a, edge b) { return a.id > b.id; }
};

} // namespace kst

template <> struct std::hash<kst::node> {
  size_t operator()(kst::node n) const noexcept { return std::hash<uint32_t>()(n.id); }
};
template <> struct std::hash<kst::edge> {
  size_t operator()(kst::edge e) const noexcept { return std::hash<uint32_t>()(e.id); }
};
