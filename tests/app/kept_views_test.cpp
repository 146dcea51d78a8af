// Commands that rewrite a project file keep the views saved in it.
#include "Kestrin.h"

#include <kestrin/GraphIO.h>

#include <gtest/gtest.h>

namespace kst::test {

// Exports a small tree with two saved views, runs layout and bundle on it, and imports each result
// to check that both views come back in order with the first one's nested setting intact.
TEST(Reliability, LayoutAndBundleRewritingAProjectKeepItsSavedViews) {
  std::unique_ptr<Graph> tree(newGraph());
  const node root = tree->addNode();
  for (int i = 0; i < 3; ++i)
    tree->addEdge(root, tree->addNode());
  DataSet config;
  config.set("layoutAlgorithm", "SunBurst");
  DataSet state;
  state.set("HierarchicalConfig", config);
  // The second view's state is empty, so a view with nothing stored in it must survive as well.
  const std::vector<std::pair<std::string, DataSet>> views{{"Hierarchy explorer", state},
                                                           {"Node Link Diagram view", {}}};
  const std::string input = testDir() + "/views.kstp";
  std::string error;
  ASSERT_TRUE(exportGraph(*tree, input, error, views)) << error;

  // Each command's output, a file or (for "-") standard output; bundle reads what layout wrote.
  const QString in = QString::fromStdString(input);
  const QString laid = QString::fromStdString(testDir() + "/laid.kstp");
  const QString bundled = QString::fromStdString(testDir() + "/bundled.kstp");
  for (const QStringList& args : {
           // This case must stay ahead of the bundle ones, which take its output file as their
           // input.
           QStringList{"layout", in, "-a", "Squarified Tree Map", "-n", "1", "-o", laid},
           QStringList{"layout", in, "-a", "Bubble Tree", "-n", "1", "-o", "-"},
           QStringList{"bundle", laid, "-o", bundled},
           QStringList{"bundle", laid, "-o", "-"},
       }) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Result r = kestrin(args);
    // Leaves the whole test on failure, so bundle never runs on a file that layout failed to
    // write.
    ASSERT_EQ(r.code, 0) << r.err;
    const ImportResult read = args.last() == "-" ? importGraphData(r.out, "project")
                                                 : importGraph(args.last().toStdString());
    ASSERT_TRUE(read) << read.error;
    // Fatal because the lines below index both entries.
    ASSERT_EQ(read.views.size(), 2u);
    EXPECT_EQ(read.views[0].first, "Hierarchy explorer");
    EXPECT_EQ(read.views[1].first, "Node Link Diagram view");
    DataSet kept;
    std::string layoutName;
    ASSERT_TRUE(read.views[0].second.get("HierarchicalConfig", kept));
    EXPECT_TRUE(kept.get("layoutAlgorithm", layoutName));
    // Still the stored value, although layout ran with "Squarified Tree Map" or "Bubble Tree".
    EXPECT_EQ(layoutName, "SunBurst");
  }
}

} // namespace kst::test
