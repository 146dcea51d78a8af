// Long sessions with the Hierarchy explorer: a thousand rebuilds in a row from the three
// triggers, and a hundred views opened and closed on one graph. Nothing may pile up: not
// rebuilds, not observer registrations, not heap.
#include <Hierarchical.h>
#include <HierarchicalConfigWidget.h>
#include <kestrin/Graph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <malloc.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace kst;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

const std::string ReloadLine = "void kst::Hierarchical::initTree(bool)[END]";

// Counts the lines of standard output equal to one line while it lives and keeps nothing
// else, so that a long run's trace costs no memory.
class LineCounter : public std::streambuf {
public:
  explicit LineCounter(std::string line) : line_(std::move(line)) {
    current_.reserve(line_.size() + 1);
    previous_ = std::cout.rdbuf(this);
  }
  ~LineCounter() override { std::cout.rdbuf(previous_); }
  LineCounter(const LineCounter&) = delete;
  LineCounter& operator=(const LineCounter&) = delete;
  int count() const { return count_; }

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    take(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i)
      take(s[i]);
    return n;
  }

private:
  void take(char c) {
    if (c == '\n') {
      if (current_ == line_) ++count_;
      current_.clear();
    } else if (current_.size() <= line_.size()) {
      current_ += c; // a line longer than the one counted stops growing here
    }
  }

  std::string line_;
  std::string current_;
  int count_ = 0;
  std::streambuf* previous_;
};

// Every registration on the graph and on its properties, observers and listeners alike.
unsigned onlookers(const Graph& g) {
  unsigned count = g.countObservers() + g.countListeners();
  for (const std::string& name : g.propertyNames()) {
    const PropertyInterface* p = g.getProperty(name);
    count += p->countObservers() + p->countListeners();
  }
  return count;
}

// Heap in use by the process, with the objects Qt deletes later deleted now.
size_t heapInUse() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return mallinfo2().uordblks;
}

// A view made by its plug-in factory, as the framework makes them; the framework deletes
// the panels it was given, so this does too.
struct ViewDeleter {
  void operator()(Hierarchical* view) const { deleteViewAndPanels(view); }
};
using ViewPtr = std::unique_ptr<Hierarchical, ViewDeleter>;

ViewPtr makeView() {
  View* made = PluginLister::instance()->getPluginObject<View>("Hierarchy explorer", nullptr);
  auto* view = dynamic_cast<Hierarchical*>(made);
  if (!view) delete made;
  return ViewPtr(view);
}

// The layout list starts with the current choice and a separator; the algorithms follow.
void chooseLayout(HierarchicalConfigWidget& panel, const QString& name) {
  QComboBox* box = panel.layoutComboBox;
  for (int i = 2; i < box->count(); ++i)
    if (box->itemText(i) == name) box->setCurrentIndex(i);
  ASSERT_EQ(box->currentText(), name);
}

// `nodes` nodes in `groups` groups ("group", a string), each with a "weight". No labels:
// laying out ten thousand labels would double the cost of every rebuild.
std::unique_ptr<Graph> groupedGraph(unsigned nodes, unsigned groups) {
  std::unique_ptr<Graph> g(newGraph());
  g->addNodes(nodes);
  StringProperty* group = g->getLocalProperty<StringProperty>("group");
  DoubleProperty* weight = g->getLocalProperty<DoubleProperty>("weight");
  unsigned i = 0;
  for (node n : g->nodes()) {
    group->setNodeValue(n, "g" + std::to_string(i % groups));
    weight->setNodeValue(n, 1 + i % 7);
    ++i;
  }
  return g;
}

// --- a thousand rebuilds ------------------------------------------------------------------

TEST(HierarchicalSession, AThousandRebuildsFromTheThreeTriggersLeaveNothingBehind) {
  // A rebuild costs about fifteen times more under the sanitizers: fewer rebuilds there,
  // with the same checks but the heap's.
  constexpr int Rebuilds = Sanitized ? 30 : 1000;
  constexpr int Settled = 10;
  std::unique_ptr<Graph> input = groupedGraph(10000, 100);
  ViewPtr view = makeView();
  ASSERT_TRUE(view);
  HierarchicalConfigWidget* panel = nullptr;
  {
    LineCounter quiet(ReloadLine);
    view->setGraph(input.get());
    panel = view->configurationPanel();
    ASSERT_NE(panel, nullptr);
    panel->widget->setSelectedProperties({"group"});
    chooseLayout(*panel, "Squarified Tree Map");
    panel->measure->setCurrentText("weight");
    QMetaObject::invokeMethod(panel, "applySettings");
    ASSERT_EQ(view->treeGraph()->numberOfNodes(), 10000u + 100u);
  }

  ColorProperty* colors = input->getProperty(ViewColor);
  LineCounter reloads(ReloadLine);
  unsigned registrationsSettled = 0;
  size_t heapSettled = 0;
  for (int i = 1; i <= Rebuilds; ++i) {
    const int before = reloads.count();
    switch (i % 3) {
    case 0:
      view->setState(view->state());
      break;
    case 1:
      colors->setNodeValue(input->nodes()[size_t(i) % 10000],
                           Color(uint8_t(i), uint8_t(i / 256), 7, 255));
      break;
    default:
      // Through the panel's own apply, as its button does.
      panel->measure->setCurrentText(panel->measure->currentText() == "none" ? "weight" : "none");
      QMetaObject::invokeMethod(panel, "applySettings");
      break;
    }
    ASSERT_EQ(reloads.count() - before, 1) << "rebuild " << i << ", trigger " << i % 3;
    if (i == Settled) {
      registrationsSettled = onlookers(*input);
      heapSettled = heapInUse();
    }
  }
  EXPECT_EQ(view->treeGraph()->numberOfNodes(), 10000u + 100u);
  EXPECT_GE(registrationsSettled, 7u) << "the seven input properties that the view copies";
  EXPECT_EQ(onlookers(*input), registrationsSettled);
  EXPECT_EQ(view->observedObjects().size(), 7u);
  if (!Sanitized) {
    const double heapLast = double(heapInUse());
    EXPECT_NEAR(heapLast / double(heapSettled), 1.0, 0.01)
        << "heap after rebuild " << Settled << ": " << heapSettled << " bytes, after rebuild "
        << Rebuilds << ": " << size_t(heapLast);
  }
}

// --- a hundred views ----------------------------------------------------------------------

TEST(HierarchicalSession, AHundredViewsOpenedAndClosedOnOneGraphLeaveItUnobserved) {
  std::unique_ptr<Graph> input = groupedGraph(200, 10);
  input->addEdge(input->nodes()[0], input->nodes()[1]);
  ASSERT_EQ(onlookers(*input), 0u);
  auto openViews = [&input] {
    std::vector<ViewPtr> views;
    LineCounter quiet(ReloadLine);
    for (int i = 0; i < 100; ++i) {
      views.push_back(makeView());
      views.back()->setGraph(input.get());
      views.back()->configurationPanel()->widget->setSelectedProperties({"group"});
      QMetaObject::invokeMethod(views.back()->configurationPanel(), "applySettings");
    }
    return views;
  };
  // Every other view first, then the rest: not in the order they registered.
  auto closeViews = [](std::vector<ViewPtr>& views) {
    for (size_t i = 0; i < views.size(); i += 2)
      views[i].reset();
    views.clear();
  };
  // A first hundred fills what any hundred views fill once (Qt's caches, the allocator's).
  std::vector<ViewPtr> views = openViews();
  closeViews(views);
  ASSERT_EQ(onlookers(*input), 0u);
  const size_t heapBefore = heapInUse();

  views = openViews();
  EXPECT_GE(onlookers(*input), 100u) << "each view observes the graph it shows";
  closeViews(views);
  EXPECT_EQ(onlookers(*input), 0u);
  if (!Sanitized) {
    const size_t heapAfter = heapInUse();
    // One view of this graph holds tens of kilobytes: a view left behind shows.
    EXPECT_LT(heapAfter, heapBefore + 100 * 1024)
        << "heap before: " << heapBefore << " bytes, after: " << heapAfter;
  }
}

} // namespace
