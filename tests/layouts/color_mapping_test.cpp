/*
 * Tests of the functions that colour nodes by branch or by property value. Each builds a small
 * graph, calls colorByBranch or colorByProperty, then checks the returned legend and the colours
 * left in ViewColor, which colorOf reads back. Shades within a branch are compared by luminance,
 * so the tests fix the order of lightness and not exact colours. carriesOwnColors is tested both
 * on its own and after colouring.
 */
#include <GeneratedTrees.h>

#include <kestrin/ColorMapping.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace kst {
namespace {

using test::makeTree;

Color colorOf(Graph& g, node n) {
  return g.getProperty(ViewColor)->getNodeValue(n);
}

// Relative luminance, to compare lightness.
double luminance(const Color& c) {
  // Undoes the sRGB transfer curve, because the weights below apply to linear light. They add up
  // to 1, so black gives 0 and white 1.
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

TEST(ColorByBranch, EachTopLevelSubtreeHasItsHueGettingLighterWithDepth) {
  // 0 -> 1 -> 3 -> 5, 0 -> 2 -> 4; branch 1 is larger, so it takes the first colour.
  auto t = makeTree("two branches", {-1, 0, 0, 1, 2, 3});
  Graph& g = *t.graph;
  const ColorLegend legend = colorByBranch(g);
  EXPECT_EQ(legend.title, "branch");
  ASSERT_EQ(legend.entries.size(), 2u);
  EXPECT_EQ(legend.entries[0].second, categoricalPalette()[0]);
  EXPECT_EQ(legend.entries[1].second, categoricalPalette()[1]);
  // With a single tree the root belongs to no branch and stays neutral; its children start the
  // branches.
  EXPECT_EQ(colorOf(g, t.nodes[0]), NeutralColor);
  EXPECT_EQ(colorOf(g, t.nodes[1]), categoricalPalette()[0]);
  EXPECT_EQ(colorOf(g, t.nodes[2]), categoricalPalette()[1]);
  EXPECT_LT(luminance(colorOf(g, t.nodes[1])), luminance(colorOf(g, t.nodes[3])));
  EXPECT_LT(luminance(colorOf(g, t.nodes[3])), luminance(colorOf(g, t.nodes[5])));
  EXPECT_LT(luminance(colorOf(g, t.nodes[2])), luminance(colorOf(g, t.nodes[4])));
  EXPECT_TRUE(carriesOwnColors(g));
}

TEST(ColorByBranch, PastThePaletteTheSmallestBranchesShareOther) {
  // The size is read from the palette, so the test holds when colours are added or removed.
  const size_t colours = categoricalPalette().size();
  // A star whose first leaf has a child: it is the largest branch and comes first.
  std::vector<int> parent{-1};
  for (size_t i = 0; i < colours + 3; ++i)
    parent.push_back(0);
  // Gives node 1 a child. For a palette of 10 there are 13 branches: the legend has 10 entries
  // plus "other", and node 13, the last leaf, falls under "other".
  parent.push_back(1);
  auto t = makeTree("wide star", parent);
  const ColorLegend legend = colorByBranch(*t.graph);
  ASSERT_EQ(legend.entries.size(), colours + 1);
  EXPECT_EQ(legend.entries.back().first, "other");
  EXPECT_EQ(legend.entries.back().second, OtherColor);
  EXPECT_EQ(colorOf(*t.graph, t.nodes[1]), categoricalPalette()[0]);
  EXPECT_EQ(colorOf(*t.graph, t.nodes[colours + 3]), OtherColor);
}

TEST(ColorByBranch, EveryTreeOfAForestIsABranchAndNamesComeFromLabels) {
  // Two trees: 0 -> 1, 2 -> 3 -> 4.
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(5, &n);
  g->addEdge(n[0], n[1]);
  g->addEdge(n[2], n[3]);
  g->addEdge(n[3], n[4]);
  StringProperty* name = g->getProperty<StringProperty>("name");
  name->setNodeValue(n[0], "small");
  name->setNodeValue(n[2], "large");
  const ColorLegend legend = colorByBranch(*g);
  ASSERT_EQ(legend.entries.size(), 2u);
  // The second tree has three nodes against two, so it comes first although its root was created
  // later.
  EXPECT_EQ(legend.entries[0].first, "large");
  EXPECT_EQ(legend.entries[1].first, "small");
  // In a forest the roots themselves carry the branch colours, unlike the neutral root of a single
  // tree.
  EXPECT_EQ(colorOf(*g, n[2]), categoricalPalette()[0]);
  EXPECT_EQ(colorOf(*g, n[0]), categoricalPalette()[1]);
  EXPECT_LT(luminance(colorOf(*g, n[2])), luminance(colorOf(*g, n[3])));
}

TEST(ColorByBranch, SubgraphsAreTheBranchesOfAGraphThatIsNoForest) {
  // A cycle a -> b -> c -> a with b and c in "left", which holds "inner" with c.
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(4, &n);
  g->addEdge(n[0], n[1]);
  g->addEdge(n[1], n[2]);
  g->addEdge(n[2], n[0]);
  Graph* left = g->addSubGraph("left");
  left->addNodes({n[1], n[2]});
  left->addSubGraph("inner")->addNode(n[2]);
  g->addSubGraph("right")->addNode(n[0]);
  const ColorLegend legend = colorByBranch(*g);
  EXPECT_EQ(legend.title, "subgraph");
  ASSERT_EQ(legend.entries.size(), 2u);
  EXPECT_EQ(legend.entries[0].first, "left");
  EXPECT_EQ(colorOf(*g, n[1]), categoricalPalette()[0]);
  // n[2] is also in "inner", one level deeper than n[1], hence lighter.
  EXPECT_LT(luminance(colorOf(*g, n[1])), luminance(colorOf(*g, n[2])));
  EXPECT_EQ(colorOf(*g, n[0]), categoricalPalette()[1]);
  // n[3] was put in no subgraph, so it has no branch.
  EXPECT_EQ(colorOf(*g, n[3]), NeutralColor);
  // The same graph read through its edges: the lone node, then the cycle from its first node.
  const ColorLegend edges = colorByBranch(*g, BranchSource::Relation);
  ASSERT_EQ(edges.entries.size(), 2u);
  // The cycle has three nodes against one and so takes the first colour. Its levels start at n[0],
  // and n[2] lies two edges further on, which makes it lighter.
  EXPECT_EQ(colorOf(*g, n[0]), categoricalPalette()[0]);
  EXPECT_LT(luminance(colorOf(*g, n[0])), luminance(colorOf(*g, n[2])));
}

TEST(ColorByBranch, TinyGraphs) {
  std::unique_ptr<Graph> empty(newGraph());
  EXPECT_TRUE(colorByBranch(*empty).entries.empty());
  auto one = makeTree("one node", {-1});
  // A lone node is a root without branches, so there is nothing to list and it stays neutral.
  EXPECT_TRUE(colorByBranch(*one.graph).entries.empty());
  EXPECT_EQ(colorOf(*one.graph, one.nodes[0]), NeutralColor);
}

TEST(ColorByBranch, AChainOfAMillionLevelsIsWalkedWithoutRecursion) {
  // One stack frame a level would mean a million of them here. The chain is a single branch, and
  // its far end must be lighter than the palette colour without fading to pure white.
  std::unique_ptr<Graph> g(test::chainTree(1000000));
  const ColorLegend legend = colorByBranch(*g);
  ASSERT_EQ(legend.entries.size(), 1u);
  const Color deepest = colorOf(*g, g->nodes().back());
  EXPECT_NE(deepest, Color(255, 255, 255));
  EXPECT_GT(luminance(deepest), luminance(categoricalPalette()[0]));
}

TEST(ColorByProperty, CategoriesTakeThePaletteByFrequency) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(4, &n);
  StringProperty* section = g->getProperty<StringProperty>("section");
  // n[3] is left unset. It ties with "libs" at one node each, and the legend puts the real value
  // before "(no value)".
  section->setNodeValue(n[0], "libs");
  section->setNodeValue(n[1], "net");
  section->setNodeValue(n[2], "net");
  std::string error;
  const auto legend = colorByProperty(*g, "section", error);
  ASSERT_TRUE(legend) << error;
  EXPECT_FALSE(legend->numeric);
  ASSERT_EQ(legend->entries.size(), 3u);
  EXPECT_EQ(legend->entries[0].first, "net");
  EXPECT_EQ(legend->entries[1].first, "libs");
  EXPECT_EQ(legend->entries[2].first, "(no value)");
  EXPECT_EQ(colorOf(*g, n[1]), categoricalPalette()[0]);
  EXPECT_EQ(colorOf(*g, n[0]), categoricalPalette()[1]);
}

TEST(ColorByProperty, NumbersTakeViridisOverTheirRange) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(4, &n);
  DoubleProperty* size = g->getProperty<DoubleProperty>("size");
  // The range is -2 to 8, so 3 lies at (3 + 2) / 10 = 0.5. NaN must not disturb the range and gets
  // OtherColor.
  const double values[] = {-2, 3, 8, std::nan("")};
  for (int i = 0; i < 4; ++i)
    size->setNodeValue(n[i], values[i]);
  std::string error;
  const auto legend = colorByProperty(*g, "size", error);
  ASSERT_TRUE(legend) << error;
  EXPECT_TRUE(legend->numeric);
  EXPECT_EQ(legend->min, -2);
  EXPECT_EQ(legend->max, 8);
  EXPECT_EQ(legend->entries.front().first, "-2");
  EXPECT_EQ(legend->entries.back().first, "8");
  EXPECT_EQ(colorOf(*g, n[0]), viridis(0));
  EXPECT_EQ(colorOf(*g, n[1]), viridis(0.5));
  EXPECT_EQ(colorOf(*g, n[2]), viridis(1));
  EXPECT_EQ(colorOf(*g, n[3]), OtherColor);
  EXPECT_LT(luminance(viridis(0)), luminance(viridis(0.5)));
  EXPECT_LT(luminance(viridis(0.5)), luminance(viridis(1)));
}

TEST(ColorByProperty, AnUnknownPropertyIsAnError) {
  auto t = makeTree("pair", {-1, 0});
  std::string error;
  // The message has to name the property asked for, and a failed call must leave the graph without
  // colours of its own.
  EXPECT_FALSE(colorByProperty(*t.graph, "weight", error));
  EXPECT_NE(error.find("weight"), std::string::npos);
  EXPECT_FALSE(carriesOwnColors(*t.graph));
}

TEST(CarriesOwnColors, OnlyNodeFillsOfTheFileCount) {
  // The steps build on one another, all changing the same property of one graph, so their order
  // matters.
  auto t = makeTree("pair", {-1, 0});
  Graph& g = *t.graph;
  EXPECT_FALSE(carriesOwnColors(g));
  ColorProperty* colors = g.getProperty(ViewColor);
  EXPECT_FALSE(carriesOwnColors(g)); // made, never set
  colors->setEdgeValue(g.edges()[0], Color(255, 0, 0));
  EXPECT_FALSE(carriesOwnColors(g)); // one red edge
  colors->setAllNodeValue(Color(10, 20, 30));
  EXPECT_TRUE(carriesOwnColors(g)); // a default of the file's own
  // Puts the plain default back, so that the one node value set next is what makes the last check
  // true.
  colors->setAllNodeValue(Color());
  colors->setNodeValue(t.nodes[1], Color(255, 0, 0));
  EXPECT_TRUE(carriesOwnColors(g));
}

} // namespace
} // namespace kst
