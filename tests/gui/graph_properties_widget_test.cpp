// GraphPropertiesSelectionWidget: which properties of a graph it offers, and in what order.
#include <kestrin/Graph.h>
#include <kestrin/GraphPropertiesSelectionWidget.h>

#include <gtest/gtest.h>

#include <memory>

using namespace kst;
using Names = std::vector<std::string>;

namespace {

// Each test starts with a fresh graph and widget. The graph is declared first and so outlives the
// widget that lists its properties.
class GraphPropertiesTest : public ::testing::Test {
protected:
  // The order of creation matters, since the expected lists repeat it within each group. A visual
  // property is created first, so a list in plain creation order would fail.
  void SetUp() override {
    graph->getProperty<LayoutProperty>("viewLayout");
    graph->getProperty<StringProperty>("name");
    graph->getProperty<ColorProperty>("viewColor");
    graph->getProperty<DoubleProperty>("weight");
    graph->getProperty<IntegerProperty>("rank");
    graph->getProperty<StringProperty>("reviewer"); // "view" inside, not in front
  }
  std::unique_ptr<Graph> graph{newGraph()};
  GraphPropertiesSelectionWidget widget{nullptr, StringsListSelectionWidget::SIMPLE_LIST, 0};
};

TEST_F(GraphPropertiesTest, OffersEveryPropertyWithVisualOnesLast) {
  widget.setWidgetParameters(graph.get(), {}, false);
  EXPECT_EQ(widget.getUnselectedProperties(),
            (Names{"name", "weight", "rank", "reviewer", "viewLayout", "viewColor"}));
  EXPECT_TRUE(widget.getSelectedProperties().empty());

  // A subgraph sees its own properties and the inherited ones.
  Graph* sub = graph->addSubGraph("sub");
  // The subgraph's own property is expected ahead of the inherited ones, and the visual ones still
  // come last.
  sub->getLocalProperty<DoubleProperty>("local");
  widget.setWidgetParameters(sub, {}, false);
  EXPECT_EQ(widget.getUnselectedProperties(),
            (Names{"local", "name", "weight", "rank", "reviewer", "viewLayout", "viewColor"}));

  // A null graph must empty the list, not leave the names of the previous graph.
  widget.setWidgetParameters(nullptr, {}, false);
  EXPECT_TRUE(widget.getListedProperties().empty());
}

TEST_F(GraphPropertiesTest, TypeFilterTakesTypeOrClassNames) {
  struct Case {
    Names filter;
    Names offered;
  };
  // The result follows the order of the properties, not that of the filter: asking for int before
  // double still gives weight before rank. An unknown type offers nothing, unlike an empty filter,
  // which offers everything.
  for (const Case& c :
       {Case{{"double"}, {"weight"}}, Case{{"DoubleProperty"}, {"weight"}},
        Case{{"int", "double"}, {"weight", "rank"}}, Case{{"string"}, {"name", "reviewer"}},
        Case{{"layout", "color"}, {"viewLayout", "viewColor"}}, Case{{"nosuchtype"}, {}}}) {
    widget.setWidgetParameters(graph.get(), c.filter, false);
    EXPECT_EQ(widget.getUnselectedProperties(), c.offered) << c.filter[0];
  }
}

TEST_F(GraphPropertiesTest, InputAndOutputListsAsTheSelectionWidgetUsesThem) {
  // The refill the view's selection widget makes: clear, fill, then its own lists.
  widget.clearLists();
  widget.setWidgetParameters(graph.get(), {}, false);
  // The output list holds the selected names and the input list the unselected ones; both keep the
  // order given here, even where it differs from the graph's.
  widget.setOutputPropertiesList({"rank", "name"});
  widget.setInputPropertiesList({"weight", "reviewer", "viewLayout", "viewColor"});
  EXPECT_EQ(widget.getSelectedProperties(), (Names{"rank", "name"}));
  EXPECT_EQ(widget.getUnselectedProperties(),
            (Names{"weight", "reviewer", "viewLayout", "viewColor"}));

  // A chosen name is listed even when the graph has no such property.
  widget.setOutputPropertiesList({"missing", "weight"});
  EXPECT_EQ(widget.getSelectedProperties(), (Names{"missing", "weight"}));

  widget.clearLists();
  EXPECT_TRUE(widget.getListedProperties().empty());
}

TEST_F(GraphPropertiesTest, KeepSelectionKeepsWhatTheGraphStillHas) {
  widget.setWidgetParameters(graph.get(), {}, false);
  widget.setOutputPropertiesList({"rank", "name"});
  // One selected property goes and a new one arrives, so the refill has to drop the first from the
  // selection and offer the second as unselected, ahead of the visual ones.
  graph->delLocalProperty("name");
  graph->getProperty<DoubleProperty>("added");
  widget.setWidgetParameters(graph.get(), {}, true);
  EXPECT_EQ(widget.getSelectedProperties(), (Names{"rank"}));
  EXPECT_EQ(widget.getUnselectedProperties(),
            (Names{"weight", "reviewer", "added", "viewLayout", "viewColor"}));
  // The same call with the last argument false forgets the selection, although rank still exists.
  widget.setWidgetParameters(graph.get(), {}, false);
  EXPECT_TRUE(widget.getSelectedProperties().empty());
}

} // namespace
