// The interactor wrappers against a registry that holds recording stand-ins for two of the
// wrapped names and nothing for "InteractorRectangleZoom". This executable does not link
// the framework's GUI library, so its interactors are not registered here.
#include "WrapperCases.h"

#include <kestrin/PluginLister.h>

#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Record {
  int created = 0, destroyed = 0, constructs = 0, uninstalls = 0, undos = 0;
  kst::View* view = nullptr;
  QObject* target = nullptr;
};
Record record;

class RecordingInteractor : public kst::Interactor {
public:
  RecordingInteractor(std::string name) : name_(std::move(name)) { ++record.created; }
  ~RecordingInteractor() override { ++record.destroyed; }
  std::string name() const override { return name_; }
  std::string group() const override { return "group of " + name_; }
  QWidget* configurationWidget() const override { return &panel_; }
  unsigned int priority() const override { return 7; }
  QAction* action() const override { return &action_; }
  kst::View* view() const override { return record.view; }
  QCursor cursor() const override { return QCursor(Qt::CrossCursor); }
  void construct() override { ++record.constructs; }
  void setView(kst::View* view) override { record.view = view; }
  void install(QObject* target) override { record.target = target; }
  void uninstall() override { ++record.uninstalls; }
  void undoIsDone() override { ++record.undos; }

private:
  std::string name_;
  mutable QWidget panel_;
  mutable QAction action_;
};

// The name is a template argument, so it has to be an array with static storage like those below;
// a string literal is not accepted there.
template <const char* Name> class RecordingFactory : public kst::FactoryInterface {
public:
  RecordingFactory() { kst::PluginLister::registerPlugin(this); }
  kst::Plugin* createPluginObject(kst::PluginContext*) override {
    return new RecordingInteractor(Name);
  }
};

constexpr char navigation[] = "InteractorNavigation";
constexpr char splatting[] = "GraphSplattingInteractor";
constexpr char zoom[] = "InteractorRectangleZoom";
RecordingFactory<navigation> navigationFactory;
RecordingFactory<splatting> splattingFactory;

class WrapperFallbackTest : public ::testing::Test {
protected:
  void SetUp() override {
    kst::PluginLister::instance()->plugins(); // resolve the stand-ins' metadata first
    record = Record();
  }
};

TEST_F(WrapperFallbackTest, MetadataCreateNothingAndTheFirstForwardCreatesOne) {
  for (const WrapperCase& c : wrapperCases()) {
    std::unique_ptr<kst::Interactor> w(c.make());
    w->name(), w->author(), w->date(), w->info(), w->release(), w->kestrinRelease();
    w->isCompatible("Hierarchy explorer");
  }
  EXPECT_EQ(record.created, 0);

  const WrapperCase& nav = wrapperCases()[0];
  std::unique_ptr<kst::Interactor> a(nav.make()), b(nav.make());
  EXPECT_EQ(a->group(), "group of InteractorNavigation");
  EXPECT_EQ(record.created, 1);
  a->priority();
  a->cursor();
  a->undoIsDone();
  EXPECT_EQ(record.created, 1);
  b->priority();
  EXPECT_EQ(record.created, 2);
  a.reset();
  EXPECT_EQ(record.destroyed, 1);
  b.reset();
  EXPECT_EQ(record.destroyed, 2);
}

TEST_F(WrapperFallbackTest, ForwardsArgumentsAndResults) {
  for (const WrapperCase& c : {wrapperCases()[0], wrapperCases()[1]}) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the final created count of 1 covers this wrapper alone.
    record = Record();
    std::unique_ptr<kst::Interactor> w(c.make());
    auto* component = dynamic_cast<RecordingInteractor*>(componentOf(w.get()));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->name(), c.wrapped);
    EXPECT_EQ(w->priority(), 7u);
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(w->action(), component->action());
    EXPECT_EQ(w->configurationWidget(), component->configurationWidget());
    EXPECT_EQ(w->group(), "group of " + c.wrapped);

    auto* someView = reinterpret_cast<kst::View*>(&record);
    w->setView(someView);
    EXPECT_EQ(record.view, someView);
    EXPECT_EQ(w->view(), someView);
    QObject target;
    w->install(&target);
    EXPECT_EQ(record.target, &target);
    w->uninstall();
    w->construct();
    w->undoIsDone();
    EXPECT_EQ(record.uninstalls, 1);
    EXPECT_EQ(record.constructs, 1);
    EXPECT_EQ(record.undos, 1);
    EXPECT_EQ(record.created, 1);
  }
}

TEST_F(WrapperFallbackTest, UnregisteredNameGivesNeutralAnswersAndIsAskedAgain) {
  kst::HierarchicalZoom w(nullptr);
  EXPECT_EQ(w.getComponent(), nullptr);
  EXPECT_EQ(w.configurationWidget(), nullptr);
  EXPECT_EQ(w.priority(), 0u);
  EXPECT_EQ(w.action(), nullptr);
  EXPECT_EQ(w.view(), nullptr);
  EXPECT_EQ(w.cursor().shape(), QCursor().shape());
  EXPECT_EQ(w.group(), "");
  QObject target;
  w.construct();
  w.setView(nullptr);
  w.install(&target);
  w.uninstall();
  w.undoIsDone();
  EXPECT_EQ(w.target(), nullptr);
  EXPECT_EQ(record.created, 0);

  // The function-local static registers the name when control gets here, after the checks that
  // need it absent. Static storage keeps the factory alive after the test, since its constructor
  // handed its own address to the registry. The same wrapper must then answer 7, so an earlier
  // failed lookup may not be cached.
  static RecordingFactory<zoom> lateZoomFactory;
  EXPECT_EQ(w.priority(), 7u);
  // The registry made one more to read the metadata, and deleted it.
  EXPECT_EQ(record.created - record.destroyed, 1);
  EXPECT_EQ(w.group(), "group of InteractorRectangleZoom");
}

} // namespace
