// A view constructed the way the plug-in registry does it: null context, no QApplication.
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/NodeLinkDiagramComponent.h>
#include <kestrin/PluginLister.h>

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace kst {
namespace {

TEST(ViewWithoutApplication, IsCheapAndBuildsNoWidget) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  NodeLinkDiagramComponent view(nullptr);
  EXPECT_EQ(view.category(), "Panel");
  EXPECT_NE(view.getScene()->getGlGraphComposite(), nullptr); // an empty scene's composite
  EXPECT_EQ(view.widget(), nullptr);
  EXPECT_EQ(view.getGlMainWidget(), nullptr);
  EXPECT_EQ(view.getQuickAccessBar(), nullptr);
  // The scene works without any widget: load, fit, save and restore parameters.
  std::unique_ptr<Graph> g(newGraph());
  g->addNode();
  view.setGraph(g.get());
  EXPECT_EQ(view.getScene()->getGraph(), g.get());
  view.renderingParameters()->setDisplayEdges(false);
  DataSet state = view.state();
  NodeLinkDiagramComponent other(nullptr);
  other.setGraph(g.get());
  other.setState(state);
  EXPECT_FALSE(other.renderingParameters()->isDisplayEdges());
  view.centerView(true);
  view.drawNeeded();
}

TEST(ViewWithoutApplication, RegistryListsTheNodeLinkDiagram) {
  const PluginInformation& info =
      PluginLister::instance()->pluginInformation("Node Link Diagram view");
  EXPECT_EQ(info.category(), "Panel");
}

} // namespace
} // namespace kst
