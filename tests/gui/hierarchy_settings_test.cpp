// The hierarchy view's typed settings and their keys in a view state: what a caller writes is
// what the panel reads, other keys survive, and values of the wrong type or range stay unset.
#include <kestrin/HierarchySettings.h>

#include <gtest/gtest.h>

using kst::DataSet;
using kst::HierarchySettings;
using Hierarchy = kst::HierarchySettings::Hierarchy;

namespace {

// Follows the nesting data, configuration, HierarchicalConfig, which is where writeState puts the
// settings within a view state.
DataSet entryOf(const DataSet& state) {
  DataSet data, configuration, entry;
  state.get("data", data);
  data.get("configuration", configuration);
  configuration.get("HierarchicalConfig", entry);
  return entry;
}

TEST(HierarchySettings, AWrittenStateReadsBackAndKeepsTheOtherKeys) {
  HierarchySettings s;
  s.layout = "SunBurst";
  s.hierarchy = Hierarchy::Relation;
  s.properties = std::vector<std::string>{"A", "B"};
  s.measure = "weight";
  s.bundling = true;

  DataSet data, parameters, state;
  // A neighbour of the configuration that writeState knows nothing about; it must survive, and
  // stay first.
  parameters.set("x", 1);
  data.set("parameters", parameters);
  state.set("data", data);
  s.writeState(state);
  EXPECT_EQ(HierarchySettings::fromState(state), s);
  state.get("data", data);
  ASSERT_EQ(data.getValues().size(), 2u);
  EXPECT_EQ(data.getValues()[0].first, "parameters") << "kept in its place";

  const DataSet entry = entryOf(state);
  std::vector<std::string> keys;
  for (const DataSet::Entry& e : entry.getValues())
    keys.push_back(e.first);
  // The vectors are compared in order, so this fixes the sequence in which the keys are written as
  // well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"selectedProperties", "layoutAlgorithm", "measure",
                                            "hierarchyType", "bundleEdges"}));
  int type = 0;
  EXPECT_TRUE(entry.get("hierarchyType", type));
  // The hierarchy is stored as a plain integer, and Relation must stay 2 for saved states to keep
  // their meaning.
  EXPECT_EQ(type, 2);

  // Only the fields set are written over an earlier state.
  HierarchySettings layoutOnly;
  // Fields left unset must not erase what the state already holds: after this write the layout is
  // new, while the measure, properties, hierarchy and bundling are still those of s.
  layoutOnly.layout = "Bubble Tree";
  layoutOnly.writeState(state);
  HierarchySettings expected = s;
  expected.layout = "Bubble Tree";
  EXPECT_EQ(HierarchySettings::fromState(state), expected);
}

// Both -1 and 3 read as None, while -2 and 4 lie just outside the accepted range and leave the
// field unset.
TEST(HierarchySettings, ValuesOfAnotherTypeOrOutOfRangeStayUnset) {
  struct Case {
    int hierarchyType;
    std::optional<Hierarchy> read;
  };
  for (const Case& c : std::vector<Case>{{-2, std::nullopt},
                                         {-1, Hierarchy::None},
                                         {0, Hierarchy::Attributes},
                                         {2, Hierarchy::Relation},
                                         {3, Hierarchy::None},
                                         {4, std::nullopt}}) {
    // The other keys hold a wrong type each: a number for the layout and strings for the flag and
    // the list. The measure is left out.
    DataSet entry, configuration;
    entry.set("hierarchyType", c.hierarchyType);
    entry.set("layoutAlgorithm", 7);
    entry.set("bundleEdges", std::string("yes"));
    entry.set("selectedProperties", std::string("A"));
    configuration.set("HierarchicalConfig", entry);
    const HierarchySettings s = HierarchySettings::fromConfiguration(configuration);
    EXPECT_EQ(s.hierarchy, c.read) << c.hierarchyType;
    // These test whether a value is present, so even a stored false for bundling would fail here.
    EXPECT_FALSE(s.layout || s.bundling || s.properties || s.measure);
  }
  // The entry itself may be something other than a DataSet; the result must then equal default
  // settings.
  DataSet notASet;
  notASet.set("HierarchicalConfig", std::string("garbage"));
  EXPECT_EQ(HierarchySettings::fromConfiguration(notASet), HierarchySettings());
}

// An unknown name gives no value instead of falling back to one of the hierarchies.
TEST(HierarchySettings, HierarchyNamesAreThePanelsOrder) {
  EXPECT_EQ(kst::hierarchyFromName("attributes"), Hierarchy::Attributes);
  EXPECT_EQ(kst::hierarchyFromName("subgraphs"), Hierarchy::Subgraphs);
  EXPECT_EQ(kst::hierarchyFromName("relation"), Hierarchy::Relation);
  EXPECT_EQ(kst::hierarchyFromName("tree"), std::nullopt);
}

} // namespace
