// The Hierarchy explorer restoring a state it did not save: an arbitrary DataSet decoded from
// the input (see StateDecoder.h) is given to setState on a small graph. The view must not
// crash, hang, leak or report undefined behaviour, and must leave its input graph as it was,
// but for the visual properties it adds with their default values when the graph lacks them.
#include "../io/fuzz/HeapBound.h"
#include "GraphDump.h"
#include "StateDecoder.h"

#include <kestrin/AlgorithmPlugins.h>
#include <kestrin/Graph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/View.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <streambuf>
#include <unordered_set>

namespace {

const char* viewName = "Hierarchy explorer";

// A root with two children and four grandchildren, a measure, a label, a category and one
// subgraph.
std::unique_ptr<kst::Graph> smallGraph() {
  std::unique_ptr<kst::Graph> g(kst::newGraph());
  std::vector<kst::node> n;
  g->addNodes(7, &n);
  for (int i = 1; i < 7; ++i)
    g->addEdge(n[(i - 1) / 2], n[i]);
  auto* weight = g->getLocalProperty<kst::DoubleProperty>("weight");
  auto* name = g->getLocalProperty<kst::StringProperty>("name");
  auto* group = g->getLocalProperty<kst::StringProperty>("group");
  for (int i = 0; i < 7; ++i) {
    weight->setNodeValue(n[i], i - 2.5);
    name->setNodeValue(n[i], "n" + std::to_string(i));
    group->setNodeValue(n[i], i % 2 ? "odd" : "even");
  }
  kst::Graph* sub = g->addSubGraph("left");
  sub->addNode(n[1]);
  sub->addNode(n[3]);
  return g;
}

// The view's panels are its caller's, as they are the workspace's: deleted after the view.
using ViewPointer = std::unique_ptr<kst::View, decltype(&kst::deleteViewAndPanels)>;

ViewPointer newView() {
  return ViewPointer(kst::PluginLister::instance()->getPluginObject<kst::View>(viewName, nullptr),
                     kst::deleteViewAndPanels);
}

struct Fixture {
  kst::DataSet savedState;
  std::vector<std::string> words;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    auto graph = smallGraph();
    auto view = newView();
    if (!view) {
      std::fprintf(stderr, "no \"%s\" view registered\n", viewName);
      std::abort();
    }
    view->setGraph(graph.get());
    f.savedState = view->state();
    f.words = kst::fuzz::keysOf(f.savedState);
    for (const char* w : {"Squarified Tree Map", "Geo Treemap", "SunBurst", "Bubble Tree",
                          "Improved Walker", "Tree Radial", "no such layout", "weight", "name",
                          "group", "viewColor", "viewLabel", "viewLayout", "viewSize", ""})
      f.words.push_back(w);
    view->setGraph(nullptr);
    return f;
  }();
  return f;
}

// Once per process: the application, quiet standard output (the view writes trace lines
// there), and a timer that closes every message box the view opens, as a user would.
void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  kst::initAlgorithmPlugins();
  static int argc = 1;
  static char name[] = "fuzz_setstate";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's exit routines must not run after the statics they use are gone.
  new QApplication(argc, argv);
  // Dropped, not kept: the trace lines of a long run would grow a buffer without end. Never
  // destroyed either: standard output is flushed into it at exit.
  struct Discard : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
  };
  std::cout.rdbuf(new Discard);
  static QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  closer.start(1);
  // One rebuild with the saved state, for the one-time allocations.
  auto graph = smallGraph();
  auto view = newView();
  view->setGraph(graph.get());
  view->setState(fixture().savedState);
  QApplication::processEvents();
}

} // namespace

// libFuzzer sets up before the first input, so that what Qt, the fonts and the GL driver
// allocate once for the process is not taken for a leak of that input; the replay driver
// sets up on the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUpOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpOnce();
  const Fixture& f = fixture();
  kst::fuzz::HeapWatch heap;
  auto graph = smallGraph();
  const std::vector<std::string> before = graph->localPropertyNames();
  const std::string dumpBefore = kst::fuzz::exactDump(*graph);
  {
    auto view = newView();
    view->setGraph(graph.get());
    view->setState(kst::fuzz::decodeState(data, size, f.savedState, f.words, graph.get()));
    QApplication::processEvents();
    view->applySettings();
    QApplication::processEvents();
  }
  // Properties the view added must hold their defaults only.
  std::unordered_set<std::string> added;
  for (const std::string& name : graph->localPropertyNames()) {
    if (std::find(before.begin(), before.end(), name) != before.end()) continue;
    const kst::PropertyInterface* p = graph->getLocalProperty(name);
    const auto& nodes = graph->nodes();
    const auto& edges = graph->edges();
    if (std::any_of(nodes.begin(), nodes.end(),
                    [p](kst::node n) { return p->hasNonDefaultNodeValue(n); }) ||
        std::any_of(edges.begin(), edges.end(),
                    [p](kst::edge e) { return p->hasNonDefaultEdgeValue(e); })) {
      std::fprintf(stderr, "the view wrote \"%s\" into its input graph\n", name.c_str());
      std::abort();
    }
    added.insert(name);
  }
  const std::string dumpAfter = kst::fuzz::exactDump(*graph, added);
  if (dumpAfter != dumpBefore) {
    std::fprintf(stderr, "the view changed its input graph\nbefore:\n%s\nafter:\n%s\n",
                 dumpBefore.c_str(), dumpAfter.c_str());
    std::abort();
  }
  heap.require(size, "setstate");
  return 0;
}
