/*
 * Checks how properties are looked up, created, hidden, listed and turned to and from text, and
 * how MutableContainer keeps values by id. Each Property test builds its own root graph in a
 * unique_ptr, so no state passes between tests and the raw subgraph and property pointers live no
 * longer than the test. Lookups that may create a property come after the checks that it is
 * absent, so the order of lines within a test matters. The container tests need no graph.
 */
#include <kestrin/Graph.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace kst;

namespace {

TEST(Property, InheritanceAndHiding) {
  std::unique_ptr<Graph> g(newGraph());
  Graph* sub = g->addSubGraph("sub");
  DoubleProperty* rootProp = g->getProperty<DoubleProperty>("weight");
  // The lookup through the subgraph must give back the root's own object, not a new local one,
  // which the two checks below confirm.
  EXPECT_EQ(sub->getProperty<DoubleProperty>("weight"), rootProp);
  EXPECT_TRUE(sub->existProperty("weight"));
  EXPECT_FALSE(sub->existLocalProperty("weight"));

  // A local property under an inherited name hides the root's one for this subgraph only; the root
  // still finds its own.
  DoubleProperty* local = sub->getLocalProperty<DoubleProperty>("weight");
  EXPECT_NE(local, rootProp);
  EXPECT_EQ(sub->getProperty("weight"), local);
  EXPECT_EQ(g->getProperty("weight"), rootProp);

  // Deleting the local property uncovers the inherited one. The second delete below returns false
  // because only the inherited property is left, and that is not local to the subgraph.
  EXPECT_TRUE(sub->delLocalProperty("weight"));
  EXPECT_EQ(sub->getProperty("weight"), rootProp);
  EXPECT_FALSE(sub->delLocalProperty("weight"));
  EXPECT_EQ(g->getProperty("missing"), nullptr);
  // Another type under a visible name: no property rather than a wrong one.
  EXPECT_EQ(sub->getProperty<StringProperty>("weight"), nullptr);
}

TEST(Property, VisualNamesLookUpTheirTypes) {
  std::unique_ptr<Graph> g(newGraph());
  Graph* sub = g->addSubGraph();
  EXPECT_EQ(sub->findProperty(ViewLayout), nullptr);
  EXPECT_FALSE(g->existProperty(ViewLayout)) << "finding must not create";
  // Here getProperty creates the missing property, so both checks for absence have to run before
  // it.
  LayoutProperty* layout = g->getProperty(ViewLayout);
  EXPECT_EQ(layout->getName(), "viewLayout");
  EXPECT_EQ(sub->findProperty(ViewLayout), layout);
  // This creates a second layout in the subgraph, which from then on hides the root's, so the
  // inherited lookup is tested first.
  EXPECT_NE(sub->getLocalProperty(ViewLayout), layout);
  // A property of another type under a visual name is not found as that name's type.
  g->getLocalProperty<DoubleProperty>(ViewSize);
  EXPECT_EQ(sub->findProperty(ViewSize), nullptr);

  EXPECT_STREQ(visualPropertyTypeName("viewSelection"), "bool");
  EXPECT_STREQ(visualPropertyTypeName("viewLabelPathsSize"), "vector<double>");
  // Null is the answer for a name that is not a visual one, and the match is case-sensitive, as
  // "viewlayout" shows.
  EXPECT_EQ(visualPropertyTypeName("weight"), nullptr);
  EXPECT_EQ(visualPropertyTypeName("viewlayout"), nullptr);
}

TEST(Property, NamesLocalFirstEachOnce) {
  std::unique_ptr<Graph> g(newGraph());
  Graph* sub = g->addSubGraph();
  g->getLocalProperty<DoubleProperty>("b");
  g->getLocalProperty<DoubleProperty>("a");
  sub->getLocalProperty<IntegerProperty>("c");
  sub->getLocalProperty<DoubleProperty>("a");
  // The subgraph's own names come first in creation order (c, a), then the inherited ones. The
  // root made b and a, but its a is already listed, so only b follows.
  EXPECT_EQ(sub->propertyNames(), (std::vector<std::string>{"c", "a", "b"}));
  Iterator<std::string>* it = sub->getProperties();
  std::vector<std::string> names;
  while (it->hasNext())
    names.push_back(it->next());
  // The caller owns the iterator and has to delete it.
  delete it;
  EXPECT_EQ(names, sub->propertyNames());
}

TEST(Property, DefaultsAndSetAll) {
  std::unique_ptr<Graph> g(newGraph());
  node a = g->addNode();
  ColorProperty* color = g->getProperty(ViewColor);
  color->setNodeValue(a, Color(1, 2, 3, 4));
  // Setting all values drops the value stored for a and also becomes the default, which is why a
  // node added afterwards has it too.
  color->setAllNodeValue(Color(255, 0, 0, 125));
  node later = g->addNode();
  EXPECT_EQ(color->getNodeValue(a), Color(255, 0, 0, 125));
  EXPECT_EQ(color->getNodeValue(later), Color(255, 0, 0, 125));

  LayoutProperty* layout = g->getProperty(ViewLayout);
  edge e = g->addEdge(a, later);
  layout->setEdgeValue(e, {Coord(1, 1), Coord(2, 2)});
  layout->setAllEdgeValue({});
  EXPECT_TRUE(layout->getEdgeValue(e).empty());
}

TEST(Property, StringForms) {
  struct Case {
    const char* type;
    const char* text;
    const char* canonical; // null: the text is canonical
  };
  const Case cases[] = {
      {"double", "0.1", nullptr},
      {"double", "3", nullptr},
      {"double", "-2.5e-300", nullptr},
      {"double", "1e+300", nullptr},
      {"double", "nan", nullptr},
      {"double", "-inf", nullptr},
      {"double", " 7.0 ", "7"},
      {"int", "-42", nullptr},
      {"int", "+5", "5"},
      {"bool", "true", nullptr},
      {"bool", "0", "false"},
      {"string", " as is ", nullptr},
      {"color", "(255,0,0,125)", nullptr},
      {"color", "( 1, 2, 3, 4 )", "(1,2,3,4)"},
      {"size", "(1,2.5,0)", nullptr},
      {"layout", "(0.5,-1,2)", nullptr},
      {"vector<coord>", "((0,0,0),(1,2,3))", nullptr},
      {"vector<coord>", "()", nullptr},
      {"vector<double>", "(1,0.25,-3)", nullptr},
  };
  std::unique_ptr<Graph> g(newGraph());
  node n = g->addNode();
  int k = 0;
  for (const Case& c : cases) {
    // Each case gets a new name (p0, p1, ...), so its property is newly made with the type of that
    // case.
    PropertyInterface* p = g->getLocalProperty("p" + std::to_string(k++), c.type);
    ASSERT_NE(p, nullptr) << c.type;
    ASSERT_TRUE(p->setNodeStringValue(n, c.text)) << c.type << " " << c.text;
    EXPECT_EQ(p->getNodeStringValue(n), c.canonical ? c.canonical : c.text) << c.type;
  }
  // Round trip of doubles in their shortest form.
  DoubleProperty* d = g->getProperty<DoubleProperty>("d");
  // These values are hard to print: 0.1 + 0.2 needs 17 significant digits, 5e-324 is the smallest
  // subnormal double, and -0.0 equals 0.0, so the sign bit is compared separately.
  for (double v : {0.1 + 0.2, 1.0 / 3, 123456789.125, 5e-324, -0.0}) {
    d->setNodeValue(n, v);
    double back = 0;
    ASSERT_TRUE(DoubleType::fromString(back, d->getNodeStringValue(n)));
    EXPECT_EQ(std::signbit(back), std::signbit(v));
    EXPECT_EQ(back, v);
  }
}

TEST(Property, MalformedStringsChangeNothing) {
  std::unique_ptr<Graph> g(newGraph());
  node n = g->addNode();
  // The list covers leftover characters, missing brackets, wrong element counts and numbers out of
  // range: 99999999999 does not fit a 32-bit int, and 256 does not fit a colour channel.
  const std::pair<const char*, const char*> bad[] = {{"double", "abc"},
                                                     {"double", ""},
                                                     {"double", "1.5x"},
                                                     {"int", "1.5"},
                                                     {"int", "99999999999"},
                                                     {"bool", "yes"},
                                                     {"color", "(1,2,3)"},
                                                     {"color", "(1,2,3,256)"},
                                                     {"size", "(1,2"},
                                                     {"vector<coord>", "((1,2,3)"},
                                                     {"vector<double>", "(1,,2)"},
                                                     {"layout", "1,2,3"}};
  int k = 0;
  for (auto [type, text] : bad) {
    PropertyInterface* p = g->getLocalProperty("q" + std::to_string(k++), type);
    // The property is new, so this is the text of its default value, which a rejected string must
    // leave in place.
    std::string before = p->getNodeStringValue(n);
    EXPECT_FALSE(p->setNodeStringValue(n, text)) << type << " " << text;
    EXPECT_EQ(p->getNodeStringValue(n), before);
  }
  // An unknown type name gives null instead of a property.
  EXPECT_EQ(g->getLocalProperty("r", "no such type"), nullptr);
}

TEST(Property, UnregisteredDoubleProperty) {
  std::unique_ptr<Graph> g(newGraph());
  // A property constructed directly knows its graph but is not listed under its name there. It is
  // declared after g, so it is destroyed before the graph it points to.
  DoubleProperty metric(g.get(), "metric");
  EXPECT_FALSE(g->existProperty("metric"));
  EXPECT_EQ(metric.getGraph(), g.get());
}

TEST(Property, LayoutTranslateAndBoundingBox) {
  std::unique_ptr<Graph> g(newGraph());
  node a = g->addNode(), b = g->addNode();
  edge e = g->addEdge(a, b);
  LayoutProperty* layout = g->getProperty(ViewLayout);
  layout->setNodeValue(a, Coord(0, 0, 0));
  layout->setNodeValue(b, Coord(2, 4, 0));
  layout->setEdgeValue(e, {Coord(1, -1, 0)});
  layout->translate(Coord(0, 0, 1));
  EXPECT_EQ(layout->getNodeValue(b), Coord(2, 4, 1));
  EXPECT_EQ(layout->getEdgeValue(e), CoordVector{Coord(1, -1, 1)});
  // The box spans nodes and edge bends: after the shift the points are (0,0,1), (2,4,1) and the
  // bend (1,-1,1), so the lowest y of -1 comes from the bend alone.
  auto [lo, hi] = layout->getBoundingBox();
  EXPECT_EQ(lo, Coord(0, -1, 1));
  EXPECT_EQ(hi, Coord(2, 4, 1));
}

TEST(MutableContainer, DenseAndSparseAgree) {
  MutableContainer<int> c(-1);
  // Sparse ids far apart, then a dense run, then back to defaults.
  for (uint32_t i = 0; i < 100; ++i)
    c.set(i * 100000, int(i));
  // This run overwrites id 0 from the first loop, but not 100000 and above, so id 200000 still
  // holds 2 afterwards.
  for (uint32_t i = 0; i < 5000; ++i)
    c.set(i, int(i) + 7);
  EXPECT_EQ(c.get(4999), 4999 + 7);
  EXPECT_EQ(c.get(200000), 2);
  EXPECT_EQ(c.get(12345678), -1);
  EXPECT_EQ(c.get(0xFFFFFFFEu), -1);
  // Storing the default value counts as clearing the entry.
  c.set(4999, -1);
  EXPECT_FALSE(c.hasNonDefault(4999));
  // After setAll the new value is the default, so no id differs from it and the count falls to 0.
  c.setAll(3);
  EXPECT_EQ(c.get(200000), 3);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);

  MutableContainer<bool> flags(false);
  flags.set(10, true);
  const bool& ref = flags.get(10);
  EXPECT_TRUE(ref);
}

TEST(MutableContainer, SmallSubsetsOfHugeIdsStaySmall) {
  // 10,000 containers each holding 10 values among ids up to 1e6.
  std::vector<MutableContainer<double>> many(10000, MutableContainer<double>(0.0));
  // Within one container the ten ids are distinct, as 9 * 99991 is below 1000000, hence the count
  // of 10. One slot per id up to the largest would take 7 to 8 MB for each container, tens of
  // gigabytes in all.
  for (size_t k = 0; k < many.size(); ++k)
    for (uint32_t j = 0; j < 10; ++j)
      many[k].set(uint32_t((k * 97 + j * 99991) % 1000000), 1.0);
  for (size_t k = 0; k < many.size(); k += 1000)
    EXPECT_EQ(many[k].numberOfNonDefaultValues(), 10u);
}

} // namespace
