// The settings panel's behaviour: the layout header entry, the property box switch, the
// saved settings and their restore, and change detection.
#include "QtPrinters.h"

#include <HierarchicalConfigWidget.h>
#include <kestrin/Graph.h>

#include <QImage>
#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using kst::DataSet;
using kst::HierarchicalConfigWidget;
using Names = std::vector<std::string>;

namespace {

// The names stand in the order of the combo box, where entry i sits at row i + 2, below the header
// and the separator. "Bubble Tree" is entry 3 here and row 5 there.
const QStringList algorithms = {"Squarified Tree Map", "Geo Treemap",     "SunBurst",
                                "Bubble Tree",         "Improved Walker", "Tree Radial"};

// googletest builds a new fixture for each test, so every test starts from default settings and a
// graph holding the double properties a, b and c.
class ConfigWidgetTest : public ::testing::Test {
protected:
  ConfigWidgetTest() {
    for (const char* name : {"a", "b", "c"})
      graph->getLocalProperty<kst::DoubleProperty>(name);
    // The panel must be bound to a graph before a selection can be restored: an unbound panel
    // lists no properties and takes none from a saved state.
    panel.widget->setWidgetParameters(graph.get(), {});
  }

  // The whole layout list must be the header, a separator and the six names.
  void expectLayoutList(const QString& header) {
    // The count is asserted first because the rows below are read by index. A failed assertion
    // leaves this helper only, and the calling test goes on.
    ASSERT_EQ(panel.layoutComboBox->count(), 8);
    EXPECT_EQ(panel.layoutComboBox->currentIndex(), 0);
    EXPECT_EQ(panel.layoutComboBox->itemText(0), header);
    EXPECT_EQ(panel.layoutComboBox->currentText(), header);
    EXPECT_EQ(panel.layoutComboBox->itemData(1, Qt::AccessibleDescriptionRole).toString(),
              "separator");
    // Rows 0 and 1 are the header and the separator, so the names fill rows 2 to 7. The chosen
    // layout thus appears twice, in the header and in its own row.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(panel.layoutComboBox->itemText(i + 2), algorithms[i]);
  }

  // Wraps the settings under the key that setData reads and getData writes, so a test can hand the
  // panel just the entries it cares about.
  static DataSet configOf(const DataSet& config) {
    DataSet d;
    d.set("HierarchicalConfig", config);
    return d;
  }

  // The graph is declared before the panel, so it is destroyed after it. Swapping the two would
  // leave the panel holding a dead graph during its own destruction.
  std::unique_ptr<kst::Graph> graph{kst::newGraph()};
  HierarchicalConfigWidget panel{nullptr};
};

TEST_F(ConfigWidgetTest, MetaObjectDeclaresTheSignalAndSlots) {
  const QMetaObject* mo = panel.metaObject();
  EXPECT_STREQ(mo->className(), "kst::HierarchicalConfigWidget");
  // methodOffset() skips the methods inherited from the base classes, so this counts what the
  // panel itself declares.
  ASSERT_EQ(mo->methodCount() - mo->methodOffset(), 4);
  // moc numbers signals before slots, and each group in declaration order, so reordering the slots
  // in the header changes this table. Signatures are in normalized form, in which a `const
  // QString&` parameter reads `QString`.
  const std::vector<std::tuple<const char*, QMetaMethod::MethodType, QMetaMethod::Access>>
      expected = {{"applySettingsSignal()", QMetaMethod::Signal, QMetaMethod::Protected},
                  {"applySettings()", QMetaMethod::Slot, QMetaMethod::Public},
                  {"layoutComboBoxIndexChanged(QString)", QMetaMethod::Slot, QMetaMethod::Public},
                  {"hierarchyTypeChanged(QString)", QMetaMethod::Slot, QMetaMethod::Public}};
  for (int i = 0; i < 4; ++i) {
    QMetaMethod m = mo->method(mo->methodOffset() + i);
    EXPECT_EQ(m.methodSignature(), std::get<0>(expected[i]));
    EXPECT_EQ(m.methodType(), std::get<1>(expected[i]));
    EXPECT_EQ(m.access(), std::get<2>(expected[i]));
  }
  EXPECT_EQ(panel.parent(), nullptr);
}

// With nothing chosen yet, the first algorithm serves as the header, which gives 1 + 1 + 6 = 8
// rows.
TEST_F(ConfigWidgetTest, ConstructionPutsTheChoiceAboveASeparator) {
  expectLayoutList("Squarified Tree Map");
  EXPECT_EQ(panel.hierarchyType->currentIndex(), 0);
  EXPECT_FALSE(panel.bundling->isChecked());
}

// A second translation refills the lists: the layout list keeps its header (the chosen
// layout), separator and six names, none blank, and the hierarchy its choice.
TEST_F(ConfigWidgetTest, RetranslateUiKeepsTheLayoutHeaderAndEveryName) {
  panel.layoutComboBox->setCurrentIndex(5); // "Bubble Tree"
  panel.hierarchyType->setCurrentIndex(2);
  // The second round would show rows piling up if a refill appended to the old ones: the count
  // must still be 8.
  for (int round = 0; round < 2; ++round) {
    panel.retranslateUi(&panel);
    expectLayoutList("Bubble Tree");
    EXPECT_EQ(panel.hierarchyType->currentIndex(), 2);
    // Hierarchy type 2 had disabled the property box, and refilling the hierarchy list must not
    // enable it again.
    EXPECT_FALSE(panel.widget->groupBox->isEnabled());
  }
  // The first call may report the two choices made above and then remembers the current settings.
  // The second must therefore return false, unless the refill left the panel in a state that keeps
  // looking changed.
  EXPECT_FALSE(panel.configurationChanged() && panel.configurationChanged());
}

TEST_F(ConfigWidgetTest, PickingAnAlgorithmMovesItIntoTheHeader) {
  // After each pick the current row is 0 again, so the next setCurrentIndex is a real change even
  // for a neighbouring row.
  for (int i = 0; i < 6; ++i) {
    panel.layoutComboBox->setCurrentIndex(i + 2);
    expectLayoutList(algorithms[i]);
  }
  // Row 0 is already current here, so choosing the header must change nothing: the last pick,
  // algorithms[5], stays.
  panel.layoutComboBox->setCurrentIndex(0);
  expectLayoutList("Tree Radial");
}

// A stored layout that the list does not offer (unknown, not a tree layout, empty) leaves the
// last valid one chosen, instead of a header that names nothing the view can run.
TEST_F(ConfigWidgetTest, SetDataTakesOnlyAnOfferedLayoutAndKeepsTheLastValidOne) {
  // The pairs run in order on one panel. The first sets the layout that the four bad values must
  // leave alone, and the last shows that a valid name is still accepted after them.
  for (const auto& [stored, shown] :
       {std::pair{QString("Bubble Tree"), QString("Bubble Tree")},
        std::pair{QString("My own layout"), QString("Bubble Tree")},
        std::pair{QString("Edge bundling"), QString("Bubble Tree")},
        std::pair{QString(), QString("Bubble Tree")},
        std::pair{QString::fromUtf8("Écorce \u6811"), QString("Bubble Tree")},
        std::pair{QString("SunBurst"), QString("SunBurst")}}) {
    DataSet config;
    config.set("layoutAlgorithm", stored.toStdString());
    panel.setData(configOf(config));
    expectLayoutList(shown);
    // setData also records what it restored as the known settings, so a restore does not count as
    // a change by the user.
    EXPECT_FALSE(panel.configurationChanged());
  }
}

TEST_F(ConfigWidgetTest, HierarchyTypeSwitchesThePropertyBox) {
  // Type 0 comes back after each of the others, so the box is seen to open again and not just to
  // close.
  const std::vector<std::pair<int, bool>> steps = {{1, false}, {0, true}, {2, false}, {0, true}};
  for (const auto& [type, enabled] : steps) {
    DataSet config;
    config.set("hierarchyType", type);
    panel.setData(configOf(config));
    EXPECT_EQ(panel.hierarchyType->currentIndex(), type);
    EXPECT_EQ(panel.widget->groupBox->isEnabled(), enabled);
  }
  // The same switch must follow a choice made in the combo box itself, without setData.
  panel.hierarchyType->setCurrentIndex(1);
  EXPECT_FALSE(panel.widget->groupBox->isEnabled());
  // Only the property box follows; the data-location box is left alone.
  EXPECT_TRUE(panel.widget->groupBox2->isEnabled());
}

TEST_F(ConfigWidgetTest, GetDataWritesTheSettingsInOrder) {
  panel.widget->setSelectedProperties({"b", "a"});
  // The measure list is empty until now, and Qt makes the first item added to an empty combo box
  // current, so "m1" becomes the chosen measure.
  panel.measure->addItem("m1");
  panel.hierarchyType->setCurrentIndex(2);
  panel.bundling->setChecked(true);
  DataSet state;
  // An entry that does not belong to the panel, to show that getData adds to the state instead of
  // replacing it.
  state.set("other", 3);
  panel.getData(&state);

  int other = 0;
  EXPECT_TRUE(state.get("other", other));
  DataSet config;
  ASSERT_TRUE(state.get("HierarchicalConfig", config));
  std::vector<std::pair<std::string, std::string>> keys;
  // Names and type names are compared as one sequence, so a key that moves, goes missing or
  // changes its stored type fails the test.
  for (const DataSet::Entry& e : config.getValues())
    keys.emplace_back(e.first, config.typeName(e.first));
  EXPECT_EQ(keys,
            (std::vector<std::pair<std::string, std::string>>{{"selectedProperties", "DataSet"},
                                                              {"layoutAlgorithm", "string"},
                                                              {"measure", "string"},
                                                              {"hierarchyType", "int"},
                                                              {"bundleEdges", "bool"}}));
  DataSet properties;
  ASSERT_TRUE(config.get("selectedProperties", properties));
  ASSERT_EQ(properties.size(), 2u);
  // The number in the key carries the selection order: "b" was selected first and becomes prop0,
  // although "a" was created first in the graph.
  EXPECT_EQ(properties.getValues()[0].first, "prop0");
  EXPECT_EQ(properties.getValues()[1].first, "prop1");
  std::string p0, p1, layout, measure;
  EXPECT_TRUE(properties.get("prop0", p0));
  EXPECT_TRUE(properties.get("prop1", p1));
  EXPECT_EQ(p0, "b");
  EXPECT_EQ(p1, "a");
  EXPECT_TRUE(config.get("layoutAlgorithm", layout));
  EXPECT_EQ(layout, "Squarified Tree Map");
  EXPECT_TRUE(config.get("measure", measure));
  EXPECT_EQ(measure, "m1");
  // The start values differ from the expected ones, so a get that leaves its output untouched
  // cannot pass for a correct read.
  int type = -5;
  bool bundle = false;
  EXPECT_TRUE(config.get("hierarchyType", type));
  EXPECT_EQ(type, 2);
  EXPECT_TRUE(config.get("bundleEdges", bundle));
  EXPECT_TRUE(bundle);
}

// Empty settings still get their keys. `measure` starts as "x" to prove that the stored empty text
// really overwrites it.
TEST_F(ConfigWidgetTest, EmptySelectionAndEmptyMeasureAreWritten) {
  DataSet state;
  panel.getData(&state);
  DataSet config, properties;
  ASSERT_TRUE(state.get("HierarchicalConfig", config));
  ASSERT_TRUE(config.get("selectedProperties", properties));
  EXPECT_TRUE(properties.empty());
  std::string measure = "x";
  EXPECT_TRUE(config.get("measure", measure));
  EXPECT_EQ(measure, "");
}

TEST_F(ConfigWidgetTest, RoundTripRestoresEverySettingTheMeasureToo) {
  graph->getLocalProperty<kst::DoubleProperty>("n\u00e4me");
  panel.widget->setSelectedProperties({"c", "n\u00e4me", "a"});
  // Row 4 is algorithms[2].
  panel.layoutComboBox->setCurrentIndex(4); // SunBurst
  panel.measure->addItem("m1");
  panel.hierarchyType->setCurrentIndex(1);
  panel.bundling->setChecked(true);
  DataSet state;
  panel.getData(&state);

  HierarchicalConfigWidget restored(nullptr);
  restored.widget->setWidgetParameters(graph.get(), {});
  // This item is current before the restore, so setData has to bring in "m1", which the list
  // lacks, and make it the choice.
  restored.measure->addItem("kept");
  restored.setData(state);
  // The selection must come back in its saved order, which is neither alphabetical nor the order
  // in which the properties were created.
  EXPECT_EQ(restored.widget->getSelectedGraphProperties(), (Names{"c", "n\u00e4me", "a"}));
  EXPECT_EQ(restored.layoutComboBox->currentText(), "SunBurst");
  EXPECT_EQ(restored.layoutComboBox->count(), 8);
  EXPECT_EQ(restored.hierarchyType->currentIndex(), 1);
  EXPECT_FALSE(restored.widget->groupBox->isEnabled());
  EXPECT_TRUE(restored.bundling->isChecked());
  EXPECT_EQ(restored.measure->currentText(), "m1");
  EXPECT_EQ(restored.measure->currentData().toByteArray(), "m1") << "the view's refill keeps it";
  EXPECT_FALSE(restored.configurationChanged());

  // Saving the restored panel gives back the same settings.
  DataSet again;
  restored.getData(&again);
  DataSet a, b;
  state.get("HierarchicalConfig", a);
  again.get("HierarchicalConfig", b);
  EXPECT_TRUE(a == b);
}

TEST_F(ConfigWidgetTest, StoredTextsAreExactlyTheWidgetTextsNonAsciiIncluded) {
  // Each text is stored as the UTF-8 bytes of the widget's text, and read back the same way.
  const std::string name = "gr\u00f6\u00dfe \u6df1\u3055", area = "Fl\u00e4che";
  graph->getLocalProperty<kst::DoubleProperty>(name);
  panel.widget->setSelectedProperties({name});
  // The area name is UTF-8 in a std::string, so it is decoded explicitly here. getData must then
  // give back the same bytes.
  panel.measure->addItem(QString::fromUtf8(area.c_str()));
  DataSet state;
  panel.getData(&state);
  DataSet config, properties;
  ASSERT_TRUE(state.get("HierarchicalConfig", config));
  ASSERT_TRUE(config.get("selectedProperties", properties));
  std::string stored, measure;
  EXPECT_TRUE(properties.get("prop0", stored));
  EXPECT_EQ(stored, name);
  EXPECT_TRUE(config.get("measure", measure));
  EXPECT_EQ(measure, area);

  HierarchicalConfigWidget restored(nullptr);
  restored.widget->setWidgetParameters(graph.get(), {});
  restored.setData(state);
  EXPECT_EQ(restored.widget->getSelectedGraphProperties(), Names{name});
}

TEST_F(ConfigWidgetTest, SelectionRestoreWithoutGraphDoesNothing) {
  // No setWidgetParameters call here, unlike in the fixture, so this panel has no graph to look
  // "a" up in.
  HierarchicalConfigWidget unbound(nullptr);
  DataSet properties, config;
  properties.set("prop0", std::string("a"));
  config.set("selectedProperties", properties);
  unbound.setData(configOf(config));
  EXPECT_TRUE(unbound.widget->getSelectedGraphProperties().empty());
  EXPECT_TRUE(unbound.widget->graphPropertiesSelectionWidget->getListedProperties().empty());
}

TEST_F(ConfigWidgetTest, MistypedStoredValuesAreIgnored) {
  panel.widget->setSelectedProperties({"b"});
  panel.layoutComboBox->setCurrentIndex(5);
  panel.hierarchyType->setCurrentIndex(2);
  panel.bundling->setChecked(true);
  // An empty state resets nothing: the loop below still expects the four settings made above.
  panel.setData(DataSet());

  std::vector<DataSet> fragments;
  DataSet notADataSet;
  notADataSet.set("HierarchicalConfig", std::string("garbage"));
  fragments.push_back(notADataSet);
  {
    DataSet c;
    // Each value would visibly change a setting if it were converted: "a" would replace the
    // selection "b", "1" would move the hierarchy from 2, and 0 would turn bundling off.
    c.set("selectedProperties", std::string("a"));
    c.set("layoutAlgorithm", 7);
    c.set("hierarchyType", std::string("1"));
    c.set("bundleEdges", 0);
    fragments.push_back(configOf(c));
  }
  // These indices are rejected and the current choice stays. The neighbouring values -1 and 3 are
  // left out because they mean "no choice", which another test covers.
  for (int badIndex : {-2, 4, 1000}) {
    DataSet c;
    c.set("hierarchyType", badIndex);
    fragments.push_back(configOf(c));
  }
  {
    DataSet c;
    // The value 1 would be a valid row, but it is stored as unsigned, and the type has to match
    // exactly.
    c.set("hierarchyType", 1u);
    fragments.push_back(configOf(c));
  }
  // The fragments are applied one after another to the same panel, so a setting damaged by one of
  // them would also show in the rounds after it.
  for (const DataSet& fragment : fragments) {
    panel.setData(fragment);
    EXPECT_EQ(panel.widget->getSelectedGraphProperties(), (Names{"b"}));
    expectLayoutList("Bubble Tree");
    EXPECT_EQ(panel.hierarchyType->currentIndex(), 2);
    EXPECT_TRUE(panel.bundling->isChecked());
  }
  // Entries of the selection that are not texts are skipped, the others kept in order.
  DataSet properties, c;
  properties.set("prop0", std::string("c"));
  // A number between two texts: reading must go on past it to prop2, which gives c, a.
  properties.set("prop1", 12);
  properties.set("prop2", std::string("a"));
  c.set("selectedProperties", properties);
  panel.setData(configOf(c));
  EXPECT_EQ(panel.widget->getSelectedGraphProperties(), (Names{"c", "a"}));
}

TEST_F(ConfigWidgetTest, NoCurrentHierarchyTypeRoundTrips) {
  // Spies on the text overload of the signal, which reports an empty text when no row is current.
  QSignalSpy slotText(panel.hierarchyType, SIGNAL(currentIndexChanged(QString)));
  for (int none : {-1, 3}) {
    // Leaving a real row makes the restore an actual index change. In the second round the box
    // would otherwise already be at -1 and emit nothing.
    panel.hierarchyType->setCurrentIndex(1);
    DataSet c;
    c.set("hierarchyType", none);
    panel.setData(configOf(c));
    EXPECT_EQ(panel.hierarchyType->currentIndex(), -1) << none;
    ASSERT_FALSE(slotText.isEmpty());
    // The spy has also recorded the move to row 1, so the last emission is the one that the
    // restore caused.
    EXPECT_EQ(slotText.takeLast().at(0).toString(), "") << none;
    EXPECT_FALSE(panel.widget->groupBox->isEnabled());
  }
  // The saved index is -1 now. Moving to row 0 first proves that setData clears the choice again.
  DataSet saved;
  panel.getData(&saved);
  panel.hierarchyType->setCurrentIndex(0);
  panel.setData(saved);
  EXPECT_EQ(panel.hierarchyType->currentIndex(), -1);
}

TEST_F(ConfigWidgetTest, ConfigurationChangedReportsEachChangeOnce) {
  // Restoring an empty state records the current settings, so the changes below are measured from
  // a known start.
  panel.setData(DataSet());
  EXPECT_FALSE(panel.configurationChanged());

  // The order matters: the second step only swaps the two names that the first one selected. The
  // later steps each touch one setting of their own.
  const std::vector<std::function<void()>> changes = {
      [&] {
        panel.widget->setSelectedProperties({"a", "b"});
      },
      [&] {
        panel.widget->setSelectedProperties({"b", "a"});
      }, // reordering is a change
      [&] { panel.layoutComboBox->setCurrentIndex(3); },
      [&] { panel.measure->addItem("m"); },
      [&] { panel.hierarchyType->setCurrentIndex(1); },
      [&] { panel.bundling->setChecked(true); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    // The first call reports the change and remembers the new settings, so the second finds
    // nothing new. Calling it once more in between would use up the report.
    EXPECT_TRUE(panel.configurationChanged());
    EXPECT_FALSE(panel.configurationChanged());
  }
  // getData neither changes nor remembers anything.
  panel.bundling->setChecked(false);
  DataSet state;
  // Bundling has just gone from on to off. If getData recorded the settings as it saves them, the
  // call below would miss that change.
  panel.getData(&state);
  EXPECT_TRUE(panel.configurationChanged());
}

TEST_F(ConfigWidgetTest, ApplySettingsEmitsTheSignal) {
  QSignalSpy spy(&panel, SIGNAL(applySettingsSignal()));
  panel.applySettings();
  EXPECT_EQ(spy.count(), 1);
  // Calling by name works only while applySettings stays a slot or invokable. The panel lives in
  // this thread, so the call is direct and the spy has counted it by the next line.
  ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "applySettings"));
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(ConfigWidgetTest, PanelDrawsItsControls) {
  panel.widget->setSelectedProperties({"b"});
  panel.measure->addItem("none");
  // grab() renders the panel without showing it on screen.
  QImage image = panel.grab().toImage();
  ASSERT_EQ(image.size(), panel.size());
  int distinct = 0;
  QRgb first = image.pixel(0, 0);
  // Samples every seventh pixel both ways and counts those unlike the top left corner. A panel
  // painted in one colour would give 0, so more than 50 means that something was drawn.
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7)
      distinct += image.pixel(x, y) != first;
  EXPECT_GT(distinct, 50);
}

} // namespace
