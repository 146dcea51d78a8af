// Grouping by value strings and the depth colouring, checked against their definitions on
// small graphs: groups are the nodes with one string form, in byte order of the strings; the
// colouring shades the inner nodes below a node by the parity of their depth.
#include <Hierarchical.h>
#include <ValueGroups.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

using namespace kst;

namespace {

// The definition: one group per string form, nodes in their order.
ValueGroups byStringForms(const std::vector<node>& nodes, const PropertyInterface& p) {
  std::map<std::string, std::vector<node>> groups;
  for (node v : nodes)
    groups[p.getNodeStringValue(v)].push_back(v);
  return ValueGroups(groups.begin(), groups.end());
}

struct GroupCase {
  const char* name;
  // Fills the property of the graph's nodes (seven of them) and returns it.
  std::function<PropertyInterface*(Graph&, const std::vector<node>&)> fill;
};

template <typename P, typename V>
std::function<PropertyInterface*(Graph&, const std::vector<node>&)> values(std::vector<V> vs) {
  return [vs](Graph& g, const std::vector<node>& n) {
    auto* p = g.getLocalProperty<P>("p");
    for (size_t i = 0; i < n.size(); ++i)
      p->setNodeValue(n[i], vs[i % vs.size()]);
    return p;
  };
}

class GroupByValue : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupByValue, GivesTheGroupsOfTheStringForms) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  g->addNodes(7, &nodes);
  const PropertyInterface* p = GetParam().fill(*g, nodes);
  // In reverse, so that group order owes nothing to node order.
  const std::vector<node> order(nodes.rbegin(), nodes.rend());
  EXPECT_EQ(groupByValue(order, *p), byStringForms(order, *p));
  EXPECT_TRUE(groupByValue({}, *p).empty());
}

const double nan1 = std::numeric_limits<double>::quiet_NaN();
const double nan2 = -std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupByValue,
    ::testing::Values(
        GroupCase{"smallIntegers", values<IntegerProperty>(std::vector<int>{9, 10, -1, 9})},
        GroupCase{"integersFarApart",
                  values<IntegerProperty>(std::vector<int>{2000000000, -2000000000, 5})},
        GroupCase{"booleans", values<BooleanProperty>(std::vector<bool>{true, false, false})},
        GroupCase{"doublesWithNaNsOfTwoSignsAndZeros",
                  values<DoubleProperty>(std::vector<double>{nan1, 0.5, nan2, 0.0, -0.0, 1e300})},
        GroupCase{"stringsWithEmptyOnes",
                  values<StringProperty>(std::vector<std::string>{"b", "", "a", "", "b"})},
        GroupCase{"colours", values<ColorProperty>(std::vector<Color>{Color(1, 2, 3), Color()})}),
    [](const auto& info) { return std::string(info.param.name); });

// --- depth colouring -----------------------------------------------------------------------

const Color even(255, 255, 255, 255), odd(200, 200, 200, 255), unset(1, 2, 3, 4);

struct ColourCase {
  const char* name;
  int nodes;
  std::vector<std::pair<int, int>> edges;
  int from;
  unsigned long long depth;
  std::vector<Color> expected; // per node
};

class Colorize : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colorize, ShadesTheInnerNodesBelowTheStartByDepth) {
  const ColourCase& c = GetParam();
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(unsigned(c.nodes), &n);
  for (auto [u, v] : c.edges)
    g->addEdge(n[size_t(u)], n[size_t(v)]);
  ColorProperty border(g.get());
  border.setAllNodeValue(unset);
  colorize(g.get(), n[size_t(c.from)], c.depth, &border);
  for (int i = 0; i < c.nodes; ++i)
    EXPECT_EQ(border.getNodeValue(n[size_t(i)]), c.expected[size_t(i)]) << "node " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Colorize,
    ::testing::Values(
        // Node ids out of depth order: 3 is the root.
        ColourCase{
            "tree", 5, {{3, 1}, {1, 0}, {0, 2}, {3, 4}}, 3, 0, {even, odd, unset, even, unset}},
        ColourCase{"oddStart", 3, {{0, 1}, {1, 2}}, 0, 3, {odd, even, unset}},
        // Only what lies below the start: its parent and a sibling's subtree stay.
        ColourCase{"innerStart",
                   6,
                   {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {4, 5}},
                   1,
                   0,
                   {unset, even, odd, unset, unset, unset}},
        // A leaf with two parents: the walk down decides, as ever.
        ColourCase{
            "sharedLeaf", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, 0, 0, {even, odd, odd, unset}},
        // A cycle that the start does not reach is not coloured, and ends.
        ColourCase{"cycleAside",
                   5,
                   {{0, 1}, {2, 3}, {3, 4}, {4, 2}},
                   0,
                   0,
                   {even, unset, unset, unset, unset}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
