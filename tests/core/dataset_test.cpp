/*
 * Checks a set of named, typed values: order of entries, strict types on reading, deep copies and
 * stored pointers. Reads go through get, which reports success as a bool and writes to its
 * argument only if name and type both match.
 */
#include <kestrin/DataSet.h>
#include <kestrin/Graph.h>

#include <gtest/gtest.h>

using namespace kst;

namespace {

TEST(DataSet, TypedEntriesInInsertionOrder) {
  DataSet d;
  d.set("b", 1);
  d.set("a", std::string("text"));
  d.set("c", 2u);
  d.set("b", 3); // in place
  ASSERT_EQ(d.size(), 3u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.getValues())
    keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  int b = 0;
  EXPECT_TRUE(d.get("b", b));
  EXPECT_EQ(b, 3);
  EXPECT_EQ(d.typeName("c"), "unsigned");
  EXPECT_TRUE(d.remove("a"));
  EXPECT_FALSE(d.exist("a"));
  EXPECT_FALSE(d.remove("a"));
}

TEST(DataSet, MistypedOrMissingReadsLeaveTheValue) {
  DataSet d;
  d.set("n", 5u);
  d.set("s", "literal");
  int i = -1;
  bool flag = true;
  std::string s = "keep";
  EXPECT_FALSE(d.get("n", i)); // unsigned is not int
  // A string literal converts to bool implicitly in C++, so this makes sure that it wasn't stored
  // as one.
  EXPECT_FALSE(d.get("s", flag));
  EXPECT_FALSE(d.get("missing", s));
  EXPECT_EQ(i, -1);
  EXPECT_TRUE(flag);
  EXPECT_EQ(s, "keep");
  DataSet nested;
  EXPECT_FALSE(d.get("n", nested));
}

TEST(DataSet, NestedCopiesAreDeep) {
  DataSet inner;
  inner.set("prop0", "a");
  DataSet outer;
  outer.set("HierarchicalConfig", inner);
  DataSet copy = outer;
  // Both the stored set and the copy of `outer` were made before this change, so `copy` must still
  // hold one entry, prop0.
  inner.set("prop1", "b");
  outer.set("HierarchicalConfig", inner);
  DataSet fromCopy;
  ASSERT_TRUE(copy.get("HierarchicalConfig", fromCopy));
  EXPECT_EQ(fromCopy.size(), 1u);
  EXPECT_TRUE(outer.isA<DataSet>("HierarchicalConfig"));
  EXPECT_FALSE(copy == outer);
  copy = outer;
  EXPECT_TRUE(copy == outer);
}

TEST(DataSet, PropertyPointersAreStoredNotOwned) {
  std::unique_ptr<Graph> g(newGraph());
  // Lives on the stack, so a data set that deleted its pointers would crash here. Being declared
  // after the graph, it is also destroyed before it.
  DoubleProperty metric(g.get());
  DataSet d;
  d.set("metric", &metric);
  DoubleProperty* back = nullptr;
  EXPECT_TRUE(d.get("metric", back));
  EXPECT_EQ(back, &metric);
  LayoutProperty* wrong = nullptr;
  EXPECT_FALSE(d.get("metric", wrong));
}

} // namespace
