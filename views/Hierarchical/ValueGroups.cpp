/*
 * Splits nodes into groups by the string form of one property's value, converting each distinct
 * value just once where the property's type gives a cheap key. The typed path first numbers the
 * distinct keys, then names each number from one representative node and sorts the groups by name.
 * If two keys turn out to share a name, that result is dropped and the nodes are grouped again by
 * their strings, which is also the path for other property types.
 */
#include "ValueGroups.h"

#include <kestrin/Property.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace kst {

namespace {

// Groups in order of first appearance, as the group index of each node.
struct Assignment {
  // Parallel to the input nodes: entry i is an index into firstNode.
  std::vector<uint32_t> groupOfNode;
  std::vector<node> firstNode; // a node of each group, whose value names it
};

// Small integers index a table; other keys go through a hash map.
template <typename Key, typename KeyOf>
Assignment assign(const std::vector<node>& nodes, KeyOf&& keyOf) {
  Assignment a;
  a.groupOfNode.resize(nodes.size());
  if constexpr (std::is_same_v<Key, int>) {
    // Held in 64 bits so that hi - lo cannot overflow for any pair of int keys.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (node v : nodes) {
      const int64_t k = int64_t(keyOf(v));
      lo = std::min(lo, k), hi = std::max(hi, k);
    }
    // The table may have about two slots per node plus a fixed allowance: 10 nodes allow a spread
    // of 1044, so keys 5 to 1049 still use it. The empty test must come first, as lo and hi then
    // hold their starting extremes.
    if (!nodes.empty() && uint64_t(hi - lo) <= 2 * uint64_t(nodes.size()) + 1024) {
      std::vector<uint32_t> table(size_t(hi - lo) + 1, UINT32_MAX);
      for (size_t i = 0; i < nodes.size(); ++i) {
        uint32_t& g = table[size_t(int64_t(keyOf(nodes[i])) - lo)];
        if (g == UINT32_MAX) {
          g = uint32_t(a.firstNode.size());
          a.firstNode.push_back(nodes[i]);
        }
        a.groupOfNode[i] = g;
      }
      return a;
    }
  }
  std::unordered_map<Key, uint32_t> groupOf;
  for (size_t i = 0; i < nodes.size(); ++i) {
    // A key already present keeps its number; the size passed here is used just for a new one.
    auto [at, added] = groupOf.try_emplace(keyOf(nodes[i]), uint32_t(a.firstNode.size()));
    if (added) a.firstNode.push_back(nodes[i]);
    a.groupOfNode[i] = at->second;
  }
  return a;
}

// The groups sorted by their strings, or nothing when two of them share a string (two
// values with one string form, such as NaNs of different bits).
std::optional<ValueGroups> collect(const std::vector<node>& nodes, const Assignment& a,
                                   const PropertyInterface& p) {
  const size_t count = a.firstNode.size();
  std::vector<std::string> names(count);
  std::vector<uint32_t> size(count, 0), order(count);
  for (size_t g = 0; g < count; ++g) {
    names[g] = p.getNodeStringValue(a.firstNode[g]);
    order[g] = uint32_t(g);
  }
  for (uint32_t g : a.groupOfNode)
    ++size[g];
  std::sort(order.begin(), order.end(),
            [&](uint32_t x, uint32_t y) { return names[x] < names[y]; });
  // Sorting has made equal names adjacent. This must run before the loop below moves the names
  // out.
  for (size_t k = 1; k < count; ++k)
    if (names[order[k - 1]] == names[order[k]]) return std::nullopt;
  // The inverse of order, from group number to sorted position: names c, a, b give order 1, 2, 0
  // and rank 2, 0, 1.
  std::vector<uint32_t> rank(count);
  ValueGroups groups(count);
  for (size_t k = 0; k < count; ++k) {
    rank[order[k]] = uint32_t(k);
    groups[k].first = std::move(names[order[k]]);
    groups[k].second.reserve(size[order[k]]);
  }
  // Walking the nodes in input order keeps that order within each group.
  for (size_t i = 0; i < nodes.size(); ++i)
    groups[rank[a.groupOfNode[i]]].second.push_back(nodes[i]);
  return groups;
}

ValueGroups groupByStrings(const std::vector<node>& nodes, const PropertyInterface& p) {
  ValueGroups groups;
  std::unordered_map<std::string, size_t> groupOf;
  for (node v : nodes) {
    auto [at, added] = groupOf.try_emplace(p.getNodeStringValue(v), groups.size());
    if (added) groups.emplace_back(at->first, std::vector<node>());
    groups[at->second].second.push_back(v);
  }
  // The indices in groupOf are stale from here on.
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return groups;
}

template <typename Key, typename KeyOf>
std::optional<ValueGroups> groupByKey(const std::vector<node>& nodes, const PropertyInterface& p,
                                      KeyOf&& keyOf) {
  return collect(nodes, assign<Key>(nodes, keyOf), p);
}

} // namespace

ValueGroups groupByValue(const std::vector<node>& nodes, const PropertyInterface& p) {
  // Doubles are keyed by their bits because a NaN never equals itself and would start a new group
  // per node. Booleans become 0 or 1, so they always fit the table.
  std::optional<ValueGroups> groups;
  if (const auto* ints = dynamic_cast<const IntegerProperty*>(&p))
    groups = groupByKey<int>(nodes, p, [ints](node v) { return ints->getNodeValue(v); });
  else if (const auto* bools = dynamic_cast<const BooleanProperty*>(&p))
    groups = groupByKey<int>(nodes, p, [bools](node v) { return int(bools->getNodeValue(v)); });
  else if (const auto* doubles = dynamic_cast<const DoubleProperty*>(&p))
    groups = groupByKey<uint64_t>(
        nodes, p, [doubles](node v) { return std::bit_cast<uint64_t>(doubles->getNodeValue(v)); });
  else if (const auto* strings = dynamic_cast<const StringProperty*>(&p))
    groups = groupByKey<std::string_view>(
        nodes, p, [strings](node v) { return std::string_view(strings->getNodeValue(v)); });
  return groups ? std::move(*groups) : groupByStrings(nodes, p);
}

} // namespace kst
