// Layouts of big graphs keep the window answering: a layout computes on a copy in a worker
// while the event loop turns (its longest stall measured with a timer), Cancel drops the
// work, a failure leaves the graph as it was; a graph without positions in a node-link view
// is laid out, or the view says why.
#include "GraphCopy.h"
#include "LayoutJob.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/GraphvizLayout.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kst::workspace {
namespace {

using namespace test;

// The longest time between two ticks of a 10 ms timer while it lives.
class StallMeter {
public:
  StallMeter() {
    clock_.start();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.restart());
      ++ticks_;
    });
    timer_.start();
  }
  qint64 longestMs() {
    longest_ = std::max(longest_, clock_.elapsed());
    return longest_;
  }
  int ticks() const { return ticks_; }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
  int ticks_ = 0;
};

// A tree of `count` nodes, each node's parent the one of index (i - 1) / 8, without positions.
std::unique_ptr<Graph> wideTree(unsigned count) {
  std::unique_ptr<Graph> graph(newGraph());
  graph->addNodes(count);
  const std::vector<node>& nodes = graph->nodes();
  std::vector<std::pair<node, node>> ends;
  for (unsigned i = 1; i < count; ++i)
    ends.emplace_back(nodes[(i - 1) / 8], nodes[i]);
  graph->addEdges(ends);
  return graph;
}

// Clicks the Cancel button of the layout's progress dialog once it shows.
void cancelOnceShown(QWidget* window) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, window] {
    auto* dialog = window->findChild<QProgressDialog*>("progressDialog");
    if (!dialog || !dialog->isVisible()) return;
    if (auto* button = dialog->findChild<QPushButton*>()) QTest::mouseClick(button, Qt::LeftButton);
    poll->deleteLater();
    poll->stop();
  });
  poll->start();
}

TEST(NoFreeze, ALayoutComputesOffTheGuiThreadAndOnlyItsSuccessReachesTheGraph) {
  enum class Ending { Finishes, Fails, RunsUntilCancelled };
  struct Case {
    const char* name;
    Ending ending;
    JobOutcome outcome;
  };
  const Case cases[] = {
      {"a finished layout is written", Ending::Finishes, JobOutcome::Done},
      {"a failed layout leaves the graph", Ending::Fails, JobOutcome::Failed},
      {"Cancel drops the layout", Ending::RunsUntilCancelled, JobOutcome::Cancelled},
  };
  ShownWorkspace shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Graph> graph = wideTree(LargeGraphNodes);
    LayoutProperty* layout = graph->getProperty(ViewLayout);
    const node probe = graph->nodes()[1234];
    // Positions first, then a good half second of work that reports its progress.
    auto compute = [&c](Graph& copy, PluginProgress& progress, std::string& error) {
      LayoutProperty* positions = copy.getProperty(ViewLayout);
      for (node n : copy.nodes())
        positions->setNodeValue(n, Coord(float(n.id), 1, 0));
      const auto until =
          std::chrono::steady_clock::now() +
          std::chrono::milliseconds(c.ending == Ending::RunsUntilCancelled ? 20000 : 600);
      for (int step = 0; std::chrono::steady_clock::now() < until; ++step) {
        if (progress.progress(step % 100, 100) != KST_CONTINUE) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      error = "no room";
      return c.ending == Ending::Finishes;
    };
    if (c.ending == Ending::RunsUntilCancelled) cancelOnceShown(shown.window.get());
    StallMeter meter;
    std::string error;
    const JobOutcome outcome = runLayoutJob(shown.window.get(), *graph, "work", compute, error);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_LT(meter.longestMs(), 200) << "the event loop stalled";
    if (c.outcome != JobOutcome::Cancelled) {
      EXPECT_GT(meter.ticks(), 20) << "the timer ticked while the layout computed";
    }
    const bool written = c.outcome == JobOutcome::Done;
    EXPECT_EQ(layout->getNodeValue(probe), written ? Coord(1234, 1, 0) : Coord());
    EXPECT_FALSE(graph->existProperty("viewShape")) << "what the layout did not draw stays away";
    if (c.outcome == JobOutcome::Failed) {
      EXPECT_EQ(error, "no room");
    }
  }
}

TEST(NoFreeze, TheEventLoopNeverStallsLongWhileA100kNodeTreeIsLaidOut) {
  // A project of one node-link view on a tree without positions.
  const QString project = testDir() + "/wide.kstp";
  std::string error;
  ASSERT_TRUE(exportGraph(*wideTree(LargeGraphNodes), project.toStdString(), error,
                          {{"Node Link Diagram view", DataSet()}}))
      << error;
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  ASSERT_EQ(w.viewCount(), 1);
  Graph* graph = w.currentView()->graph();
  ASSERT_EQ(unplacedReason(*graph), "") << "the node-link view laid the tree out";
  shown.currentViewWidget();
  QTest::qWait(50);
  const Coord before = graph->getProperty(ViewLayout)->getNodeValue(graph->nodes()[9]);
  StallMeter meter;
  ASSERT_TRUE(w.applyLayout("Tree Radial"));
#if !defined(__SANITIZE_ADDRESS__)
  // Sanitizers make carrying the 100k positions back on the GUI thread several times slower.
  EXPECT_LT(meter.longestMs(), 200);
#endif
  EXPECT_NE(graph->getProperty(ViewLayout)->getNodeValue(graph->nodes()[9]), before);
  keepScreenshot(&w, "big-tree-radial");
}

TEST(NoFreeze, AGraphWithoutPositionsInANodeLinkViewIsLaidOut) {
  struct Case {
    const char* file;
    QByteArray text;
    const char* by;
  };
  const Case cases[] = {
      {"tree.csv", "id,parent\nroot,\na,root\nb,root\nc,a\n", "Improved Walker"},
      {"cycle.dot", "digraph { a -> b -> c -> a; c -> d }", "dot"},
  };
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = testDir() + "/" + c.file;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.text);
    file.close();
    ASSERT_TRUE(w.openFile(path));
    ViewTab* tab = w.addView("Node Link Diagram view");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(unplacedReason(*tab->graph()), "");
    EXPECT_TRUE(w.statusBar()->currentMessage().contains(c.by))
        << w.statusBar()->currentMessage().toStdString();
    EXPECT_EQ(tab->notice(), "");
    keepScreenshot(shown.currentViewWidget(), QString("placed-") + c.file);
  }
}

// Counts the batches of events an observer is told.
struct BatchCounter : Observable {
  int batches = 0;
  size_t events = 0;
  void treatEvents(const std::vector<Event>& told) override {
    ++batches;
    events += told.size();
  }
};

TEST(NoFreeze, TheDrawingComesBackWholeInOneBatchOrNotAtAll) {
  std::unique_ptr<Graph> graph = wideTree(1000);
  IntegerProperty* shapes = graph->getProperty(ViewShape);
  BatchCounter counter;
  shapes->addObserver(&counter);
  const std::atomic<bool> cancelled{false};
  auto drawnCopy = [&] {
    GraphCopy copy(*graph);
    EXPECT_TRUE(copy.fill(*graph, cancelled));
    IntegerProperty* copied = copy.graph->getProperty(ViewShape);
    for (node n : copy.graph->nodes())
      copied->setNodeValue(n, 7);
    if (SizeProperty* sizes = copy.graph->getProperty(ViewSize))
      sizes->setAllNodeValue(Size(2, 2, 1));
    return copy;
  };
  const GraphCopy copy = drawnCopy();
  const std::vector<std::string> changed = changedDrawing(copy, *graph, cancelled);
  EXPECT_EQ(changed, (std::vector<std::string>{"viewSize", "viewShape"}));
  std::string error;
  ASSERT_TRUE(carryDrawing(copy, *graph, changed, error)) << error;
  EXPECT_EQ(shapes->getNodeValue(graph->nodes()[999]), 7);
  EXPECT_EQ(counter.batches, 1) << "one batch, not one per node";
  EXPECT_EQ(counter.events, 1000u);

  // A graph whose "viewSize" is of another type takes none of the drawing.
  graph->delLocalProperty("viewSize");
  graph->getLocalProperty<DoubleProperty>("viewSize");
  const GraphCopy again = drawnCopy();
  shapes->setAllNodeValue(0);
  EXPECT_FALSE(carryDrawing(again, *graph, {"viewShape", "viewSize"}, error));
  EXPECT_TRUE(error.find("viewSize") != std::string::npos) << error;
  EXPECT_EQ(shapes->getNodeValue(graph->nodes()[999]), 0) << "nothing written";
  shapes->removeObserver(&counter);
}

} // namespace
} // namespace kst::workspace
