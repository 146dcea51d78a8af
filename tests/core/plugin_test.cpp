/*
 * Registers small plug-ins through KST_PLUGIN, then looks them up, runs them on graphs and loads a
 * further one from a shared library. PluginLister::instance() is the registry that the tests
 * share, so a plug-in loaded by one test can be visible in another. A run goes from the graph's
 * apply call by name to the plug-in's check and run, and a refusal comes back as false with a
 * message. The loader part works on a temporary folder that holds one broken and one working
 * library.
 */
#include <kestrin/Algorithm.h>
#include <kestrin/BitmapDir.h>
#include <kestrin/PluginLister.h>
#include <kestrin/PluginLoader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace kst {
namespace {

// Writes the node count into every node's value; fails on an empty graph.
class CountNodes : public DoubleAlgorithm {
public:
  using DoubleAlgorithm::DoubleAlgorithm;
  KST_PLUGIN_INFORMATION("Count nodes", "Tests", "20/12/2026", "Test measure", "1.0", "Test")
  bool check(std::string& message) override {
    // Returning false here keeps run from being applied; the message reaches the caller of
    // applyPropertyAlgorithm, which a test below compares word for word.
    if (graph->isEmpty()) {
      message = "The graph is empty";
      return false;
    }
    return true;
  }
  bool run() override {
    // With "scale" set to 2.0 and one node in the graph, each node's value becomes 1 * 2.0 = 2.0.
    double scale = 1;
    parameter("scale", scale);
    // The progress object may be null, since callers can apply the algorithm without one.
    if (pluginProgress) pluginProgress->progress(1, 1);
    result->setAllNodeValue(graph->numberOfNodes() * scale);
    return true;
  }
};
// The order of the KST_PLUGIN lines matters: a test expects "Count nodes" before "Add node".
KST_PLUGIN(CountNodes)

class AddNode : public Algorithm {
public:
  using Algorithm::Algorithm;
  KST_PLUGIN_INFORMATION("Add node", "Tests", "20/12/2026", "Test algorithm", "1.0", "Test")
  bool run() override {
    graph->addNode();
    return true;
  }
};
KST_PLUGIN(AddNode)

// Same name as above: ignored.
class AddNodeAgain : public AddNode {
public:
  using AddNode::AddNode;
  // Differs from the first plug-in only in this text, so a lookup by name shows which of the two
  // was kept.
  std::string info() const override { return "duplicate"; }
};
KST_PLUGIN(AddNodeAgain)

TEST(PluginLister, LooksUpPluginsByNameAndKind) {
  PluginLister* lister = PluginLister::instance();
  EXPECT_TRUE(lister->pluginExists("Count nodes"));
  const PluginInformation& info = lister->pluginInformation("Add node");
  EXPECT_EQ(info.category(), "Algorithm");
  EXPECT_EQ(info.info(), "Test algorithm") << "the first registration stays";
  // The id names the registered plug-in: the registry's entry of that id is "Add node".
  EXPECT_GE(info.id(), 0);
  std::vector<std::string> named;
  for (const PluginInformation* p : lister->plugins())
    if (p->id() == info.id()) named.push_back(p->name());
  EXPECT_EQ(named, std::vector<std::string>{"Add node"});
  EXPECT_NE(lister->pluginInformation("Count nodes").id(), info.id());
  // An unknown name still gives an information object, marked by the id -1; registered ones have
  // ids from 0 up.
  EXPECT_EQ(lister->pluginInformation("No such plug-in").id(), -1);

  // The caller owns the object, hence the unique_ptr. A plug-in can be made with a null context as
  // long as it is not run.
  std::unique_ptr<Algorithm> a(lister->getPluginObject<Algorithm>("Add node", nullptr));
  EXPECT_NE(a, nullptr);
  // A known name asked for as the wrong kind gives null, just as an unknown name does.
  EXPECT_EQ(lister->getPluginObject<LayoutAlgorithm>("Add node", nullptr), nullptr);
  EXPECT_EQ(lister->getPluginObject<Algorithm>("No such plug-in", nullptr), nullptr);

  // This program's own plug-ins come first, in registration order, the duplicate left out;
  // plug-ins that a loader test loads come after them.
  std::vector<std::string> order;
  for (const PluginInformation* p : lister->plugins())
    order.push_back(p->name());
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
            (std::vector<std::string>{"Count nodes", "Add node"}));
  EXPECT_EQ(std::count(order.begin(), order.end(), "Add node"), 1);
  // The list is compared whole, so a library loaded by another test must not bring a
  // DoubleAlgorithm.
  EXPECT_EQ(lister->availablePlugins<DoubleAlgorithm>(), std::vector<std::string>{"Count nodes"});
}

TEST(PluginLister, AppliesAlgorithms) {
  std::unique_ptr<Graph> g(newGraph());
  std::string message;
  EXPECT_TRUE(g->applyAlgorithm("Add node", message));
  EXPECT_EQ(g->numberOfNodes(), 1u);

  DoubleProperty* result = g->getProperty<DoubleProperty>("count");
  DataSet params;
  params.set("scale", 2.0);
  SimplePluginProgress progress;
  EXPECT_TRUE(g->applyPropertyAlgorithm("Count nodes", result, message, &progress, &params));
  EXPECT_EQ(result->getNodeValue(g->nodes()[0]), 2.0);
  EXPECT_EQ(progress.step(), 1);

  EXPECT_FALSE(g->applyAlgorithm("No such algorithm", message));
  EXPECT_NE(message.find("No such algorithm"), std::string::npos);
  LayoutProperty* layout = g->getProperty(ViewLayout);
  // The plug-in exists but computes doubles, so a layout property is refused, and the message has
  // to mention the layout.
  EXPECT_FALSE(g->applyPropertyAlgorithm("Count nodes", layout, message));
  EXPECT_NE(message.find("layout"), std::string::npos);

  std::unique_ptr<Graph> empty(newGraph());
  EXPECT_FALSE(empty->applyPropertyAlgorithm("Count nodes", empty->getProperty<DoubleProperty>("c"),
                                             message));
  EXPECT_EQ(message, "The graph is empty");
}

TEST(PluginLoader, ReportsBrokenLibrariesAndLoadsTheRest) {
  namespace fs = std::filesystem;
  // A fresh folder of this run's own, removed at the end.
  std::string pattern = (fs::temp_directory_path() / "kestrin-loader-test-XXXXXX").string();
  // mkdtemp replaces the six X in the string itself, so the folder's name can be read from pattern
  // only after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
  const fs::path dir = pattern;
  struct Remove {
    fs::path dir;
    // Runs on leaving the test, also when a failing ASSERT returns early. It is set up after
    // mkdtemp has succeeded, so only a folder made here is removed.
    ~Remove() { fs::remove_all(dir); }
  } remove{dir};
  // The stream is a temporary and closes at the end of this statement, so the text is on file
  // before the loader reads it.
  std::ofstream(dir / "broken.so") << "not a library";
  fs::copy_file(KESTRIN_TEST_PLUGIN, dir / "testplugin.so");
  PluginLoadReport report = PluginLoader::loadPlugins(dir.string());
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].first, (dir / "broken.so").string());
  EXPECT_FALSE(report.failures[0].second.empty());
  ASSERT_EQ(report.loaded.size(), 1u);
  const PluginInformation& info =
      PluginLister::instance()->pluginInformation("Loaded test plug-in");
  EXPECT_EQ(info.library(), (dir / "testplugin.so").string());

  // A folder that does not exist is reported as one failure, not thrown as an exception.
  EXPECT_EQ(PluginLoader::loadPlugins((dir / "missing").string()).failures.size(), 1u);
}

TEST(BitmapDir, IsFoundBesideTheLibrary) {
  // Has to be an ASSERT: back() on an empty string is undefined, so the test must stop here.
  ASSERT_FALSE(KestrinBitmapDir.empty());
  EXPECT_EQ(KestrinBitmapDir.back(), '/');
  EXPECT_NE(KestrinBitmapDir.find("share/kestrin/bitmaps"), std::string::npos);
}

} // namespace
} // namespace kst
