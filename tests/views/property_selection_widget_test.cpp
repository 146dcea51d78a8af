// The property selection widget: its form, the ordered choice across refills, and how it
// follows property additions and deletions on the graph it listens to.
#include "TranslationRecorder.h"

#include <ViewGraphPropertiesSelectionWidget.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphPropertiesSelectionWidget.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using kst::ViewGraphPropertiesSelectionWidget;
using Names = std::vector<std::string>;

namespace {

// A selection widget is bound to a graph with setWidgetParameters, given names with
// setSelectedProperties, and read back through its inner list. The tests follow the full list and
// the chosen names separately, since a refill may change one and keep the other. Binding also
// makes the widget a listener of the graph, so changes to local properties refill the list without
// a further call. The order matters: names set before a graph is bound, or after it is gone, are
// ignored.
class PropertySelectionWidgetTest : public ::testing::Test {
protected:
  void addProperties(kst::Graph* g, const Names& names) {
    for (const std::string& name : names)
      g->getLocalProperty<kst::DoubleProperty>(name);
  }
  kst::GraphPropertiesSelectionWidget* list() { return widget.graphPropertiesSelectionWidget; }
  // Holds chosen and unchosen names together in display order, whereas chosen() gives just the
  // selected ones in their order.
  Names listed() { return list()->getListedProperties(); }
  Names chosen() { return widget.getSelectedGraphProperties(); }

  // Declared before the widget, so it is destroyed after it and the widget never outlives the
  // graph unless a test resets it.
  std::unique_ptr<kst::Graph> graph{kst::newGraph()};
  ViewGraphPropertiesSelectionWidget widget{nullptr};
};

TEST_F(PropertySelectionWidgetTest, FormHasItsNamesTextsAndInitialState) {
  EXPECT_EQ(widget.objectName(), "ViewGraphPropertiesSelectionWidgetData");
  EXPECT_EQ(widget.windowTitle(), "Properties");
  EXPECT_EQ(widget.size(), QSize(344, 693));
  // Layouts and widgets share QObject as a base, so one table can check the object names of both.
  const std::vector<std::pair<QObject*, const char*>> named = {
      {widget.verticalLayout, "verticalLayout"},
      {widget.groupBox2, "groupBox2"},
      {widget.horizontalLayout_4, "horizontalLayout_4"},
      {widget.horizontalLayout_5, "horizontalLayout_5"},
      {widget.nodesButton, "nodesButton"},
      {widget.edgesButton, "edgesButton"},
      {widget.groupBox, "groupBox"},
      {widget.verticalLayout_2, "verticalLayout_2"},
      {list(), "graphPropertiesSelectionWidget"}};
  for (const auto& [object, name] : named)
    EXPECT_EQ(object->objectName(), name);

  EXPECT_EQ(widget.groupBox2->title(), "Pick data location from graph : ");
  EXPECT_EQ(widget.groupBox->title(), "Select graph properties : ");
  EXPECT_EQ(widget.groupBox2->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
  EXPECT_EQ(widget.groupBox2->minimumSize(), QSize(24, 55));
  EXPECT_EQ(widget.groupBox2->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(widget.groupBox->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(widget.groupBox->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(widget.horizontalLayout_4->spacing(), 9);
  EXPECT_EQ(widget.horizontalLayout_4->contentsMargins(), QMargins(9, 9, 9, 9));
  EXPECT_EQ(widget.horizontalLayout_5->spacing(), 120);
  EXPECT_EQ(widget.nodesButton->text(), "nodes");
  EXPECT_EQ(widget.edgesButton->text(), "edges");
  EXPECT_TRUE(widget.nodesButton->isChecked());
  EXPECT_FALSE(widget.edgesButton->isChecked());
  EXPECT_EQ(widget.verticalLayout->itemAt(0)->widget(), widget.groupBox2);
  EXPECT_EQ(widget.verticalLayout->itemAt(1)->widget(), widget.groupBox);
  EXPECT_EQ(list()->parentWidget(), widget.groupBox);
  EXPECT_EQ(list()->listType(), kst::StringsListSelectionWidget::SIMPLE_LIST);
  EXPECT_EQ(list()->maxSelectedStringsListSize(), 0u);
  EXPECT_EQ(widget.getDataLocation(), kst::NODE);
}

TEST_F(PropertySelectionWidgetTest, TextsGoThroughTheFormContext) {
  // The widget set its texts when the fixture built it, before this recorder existed, so
  // retranslateUi is called again to have the lookups recorded. The order of the texts is compared
  // too.
  TranslationRecorder recorder;
  widget.retranslateUi(&widget);
  EXPECT_EQ(recorder.textsOf("ViewGraphPropertiesSelectionWidgetData"),
            (std::vector<QString>{"Properties", "Pick data location from graph : ", "nodes",
                                  "edges", "Select graph properties : "}));
}

TEST_F(PropertySelectionWidgetTest, SetSelectedPropertiesPlacesTheRequestedNames) {
  struct Case {
    Names properties, requested, listed, chosen;
  };
  // Requested names take over the slots of the requested properties that exist, in the requested
  // order, and the others stay put. In the first case a and c hold slots 0 and 2, so c goes to 0
  // and a to 2, giving c, b, a, d. In the second only c exists, at slot 2: the unknown x takes
  // that slot and c follows at the end. An empty request leaves the list as it was.
  const std::vector<Case> cases = {
      {{"a", "b", "c", "d"}, {"c", "a"}, {"c", "b", "a", "d"}, {"c", "a"}},
      {{"a", "b", "c"}, {"x", "c"}, {"a", "b", "x", "c"}, {"x", "c"}},
      {{"a", "b", "c", "d"}, {"d", "b", "a"}, {"d", "b", "c", "a"}, {"d", "b", "a"}},
      {{"a", "b"}, {}, {"a", "b"}, {}},
  };
  for (const Case& c : cases) {
    // Declared before the widget of this case, so that the widget is destroyed first.
    std::unique_ptr<kst::Graph> g(kst::newGraph());
    addProperties(g.get(), c.properties);
    ViewGraphPropertiesSelectionWidget w(nullptr);
    w.setWidgetParameters(g.get(), {});
    w.setSelectedProperties(c.requested);
    EXPECT_EQ(w.graphPropertiesSelectionWidget->getListedProperties(), c.listed);
    EXPECT_EQ(w.getSelectedGraphProperties(), c.chosen);
  }
}

TEST_F(PropertySelectionWidgetTest, UnboundWidgetIgnoresSetSelectedProperties) {
  widget.setSelectedProperties({"a", "b"});
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(chosen().empty());
}

TEST_F(PropertySelectionWidgetTest, RefillWithoutChoiceIsTheFrameworkFill) {
  addProperties(graph.get(), {"viewSize", "b", "a"});
  widget.setWidgetParameters(graph.get(), {});
  widget.setSelectedProperties({"a"});
  // This call also makes {a} the remembered choice, which the last check of the test depends on.
  EXPECT_TRUE(widget.configurationChanged());
  // Empties the choice in the inner list directly, without going through setSelectedProperties, so
  // the next refill finds nothing to keep.
  list()->setOutputPropertiesList({});
  widget.setWidgetParameters(graph.get(), {});
  EXPECT_EQ(listed(), kst::GraphPropertiesSelectionWidget::propertiesOf(graph.get(), {}));
  // The remembered choice was emptied with the refill, so an empty choice is no change.
  EXPECT_FALSE(widget.configurationChanged());
}

TEST_F(PropertySelectionWidgetTest, RefillKeepsTheChoiceAndDropsLostNames) {
  addProperties(graph.get(), {"a", "b", "c", "d"});
  widget.setWidgetParameters(graph.get(), {});
  // The graph has no x. It can be requested, but the refill below drops it and keeps d before b.
  widget.setSelectedProperties({"d", "b", "x"});
  widget.setWidgetParameters(graph.get(), {});
  EXPECT_EQ(chosen(), (Names{"d", "b"}));
  Names offered = list()->getUnselectedProperties();
  // Sorted because the test fixes which names are offered, not their order.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (Names{"a", "c"}));
}

TEST_F(PropertySelectionWidgetTest, FollowsLocalPropertyAdditionAndDeletion) {
  addProperties(graph.get(), {"a", "b", "c"});
  widget.setWidgetParameters(graph.get(), {});
  widget.setSelectedProperties({"a", "c"});

  // No call to the widget follows: the graph's own event has to refill the list. The new property
  // must be offered without joining the choice.
  graph->getLocalProperty<kst::StringProperty>("e");
  EXPECT_EQ(chosen(), (Names{"a", "c"}));
  Names offered = list()->getUnselectedProperties();
  EXPECT_NE(std::find(offered.begin(), offered.end(), "e"), offered.end());

  ASSERT_TRUE(graph->delLocalProperty("c"));
  // Deleting a chosen property takes it out of the choice as well as the list, and a stays chosen.
  EXPECT_EQ(chosen(), (Names{"a"}));
  Names all = listed();
  EXPECT_EQ(std::find(all.begin(), all.end(), "c"), all.end());
}

TEST_F(PropertySelectionWidgetTest, PropertyAddedToAnAncestorOnlyDoesNotRefill) {
  kst::Graph* sub = graph->addSubGraph("sub");
  addProperties(graph.get(), {"a"});
  widget.setWidgetParameters(sub, {});
  ASSERT_EQ(listed(), (Names{"a"}));
  // The subgraph inherits z, but an addition on the ancestor alone does not trigger a refill, so
  // the list stays at a. The later local addition does, and z then appears together with local.
  graph->getLocalProperty<kst::DoubleProperty>("z");
  EXPECT_EQ(listed(), (Names{"a"}));
  sub->getLocalProperty<kst::DoubleProperty>("local");
  Names all = listed();
  EXPECT_NE(std::find(all.begin(), all.end(), "z"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "local"), all.end());
}

TEST_F(PropertySelectionWidgetTest, ListensToOneGraphAtATime) {
  widget.setWidgetParameters(graph.get(), {});
  // Binding the same graph again must not add a second listener, or one change would be handled
  // twice.
  widget.setWidgetParameters(graph.get(), {});
  EXPECT_EQ(graph->countListeners(), 1u);

  std::unique_ptr<kst::Graph> other(kst::newGraph());
  widget.setWidgetParameters(other.get(), {});
  EXPECT_EQ(graph->countListeners(), 0u);
  EXPECT_EQ(other->countListeners(), 1u);

  // Unbinding stops listening: the old graph's events no longer refill the list.
  widget.setWidgetParameters(nullptr, {});
  EXPECT_EQ(other->countListeners(), 0u);
  other->getLocalProperty<kst::DoubleProperty>("late");
  EXPECT_TRUE(listed().empty());
  // After unbinding, the widget ignores requested names just as one that was never bound.
  widget.setSelectedProperties({"late"});
  EXPECT_TRUE(chosen().empty());
}

TEST_F(PropertySelectionWidgetTest, DestroyedGraphIsForgotten) {
  addProperties(graph.get(), {"a", "b"});
  widget.setWidgetParameters(graph.get(), {});
  widget.setSelectedProperties({"b"});
  // The graph dies while the widget is still bound to it. The widget must drop its pointer but
  // keep the list contents, so the request for a is ignored and b stays chosen.
  graph.reset();
  widget.setSelectedProperties({"a"});
  EXPECT_EQ(chosen(), (Names{"b"}));
  std::unique_ptr<kst::Graph> other(kst::newGraph());
  addProperties(other.get(), {"b", "c"});
  // The kept choice carries over to the new graph because b exists there too; c is merely offered.
  // This graph is a local and so is also destroyed before the fixture's widget, while still bound.
  widget.setWidgetParameters(other.get(), {});
  EXPECT_EQ(chosen(), (Names{"b"}));
  EXPECT_EQ(other->countListeners(), 1u);
}

TEST_F(PropertySelectionWidgetTest, ConfigurationChangedReportsEachChangeOnce) {
  addProperties(graph.get(), {"a", "b"});
  widget.setWidgetParameters(graph.get(), {});
  EXPECT_FALSE(widget.configurationChanged());
  // Asking about a change also stores the current choice as the new reference, so the second
  // question in a row answers false.
  widget.setSelectedProperties({"a", "b"});
  EXPECT_TRUE(widget.configurationChanged());
  EXPECT_FALSE(widget.configurationChanged());
  // The same two names in another order count as a change, since the choice is an ordered list.
  widget.setSelectedProperties({"b", "a"});
  EXPECT_TRUE(widget.configurationChanged());
  EXPECT_FALSE(widget.configurationChanged());
}

TEST_F(PropertySelectionWidgetTest, DataLocationAndEnabling) {
  // The two buttons exclude each other, so checking one has to clear the other.
  widget.setDataLocation(kst::EDGE);
  EXPECT_EQ(widget.getDataLocation(), kst::EDGE);
  EXPECT_TRUE(widget.edgesButton->isChecked());
  EXPECT_FALSE(widget.nodesButton->isChecked());
  widget.setDataLocation(kst::NODE);
  EXPECT_EQ(widget.getDataLocation(), kst::NODE);
  EXPECT_FALSE(widget.edgesButton->isChecked());

  // Disabling both group boxes is enough for the whole form, as Qt disables the children of a
  // disabled widget with it.
  widget.setWidgetEnabled(false);
  EXPECT_FALSE(widget.groupBox->isEnabled());
  EXPECT_FALSE(widget.groupBox2->isEnabled());
  widget.setWidgetEnabled(true);
  EXPECT_TRUE(widget.groupBox->isEnabled());
  EXPECT_TRUE(widget.groupBox2->isEnabled());
}

} // namespace
