// The Interactor base: event filter, cursor, action, and the registered interactors' faces.
#include <kestrin/Interactor.h>
#include <kestrin/PluginLister.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace kst;

namespace {

// Records the key presses it filters.
class RecordingInteractor : public Interactor {
public:
  // The tests below read these values back: the text and tooltip from the action, the cross cursor
  // from the target widget, and 7 from priority().
  RecordingInteractor() {
    setActionText("Record", "Records keys");
    setCursorShape(Qt::CrossCursor);
    setPriority(7);
  }
  std::string name() const override { return "RecordingInteractor"; }
  std::vector<int> keys;

protected:
  // Returning false lets the event go on to the widget, so the recorder watches without changing
  // behaviour. The type check must come before the cast, since other event types are not QKeyEvent
  // objects.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
};

TEST(Interactor, InstallPutsTheFilterAndTheCursorOnOneTargetAtATime) {
  QWidget first, second;
  RecordingInteractor interactor;
  interactor.install(&first);
  EXPECT_EQ(interactor.target(), &first);
  EXPECT_EQ(first.cursor().shape(), Qt::CrossCursor);
  QTest::keyClick(&first, Qt::Key_A);

  // A second install moves the interactor: the first target is left as it was.
  interactor.install(&second);
  // B goes to the widget the interactor has just left, so it must not be recorded, while C on the
  // new target must.
  QTest::keyClick(&first, Qt::Key_B);
  QTest::keyClick(&second, Qt::Key_C);
  // With the interactor's cursor removed, a top-level widget falls back to the default arrow.
  EXPECT_EQ(first.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(second.cursor().shape(), Qt::CrossCursor);

  interactor.uninstall();
  QTest::keyClick(&second, Qt::Key_D);
  // A and C were typed on the current target. B and D came after the filter had left their widget.
  EXPECT_EQ(interactor.keys, (std::vector<int>{Qt::Key_A, Qt::Key_C}));
  EXPECT_EQ(interactor.target(), nullptr);
  interactor.uninstall(); // twice is harmless
}

TEST(Interactor, ADestroyedTargetIsForgotten) {
  RecordingInteractor interactor;
  {
    // The inner block destroys the widget while it is still the target, and the interactor
    // outlives it.
    QWidget target;
    interactor.install(&target);
  }
  EXPECT_EQ(interactor.target(), nullptr);
  // Must not reach for the widget that is already gone.
  interactor.uninstall();
}

TEST(Interactor, ActionIsBuiltOnceWithIconAndTooltip) {
  RecordingInteractor interactor;
  interactor.construct();
  QAction* action = interactor.action();
  ASSERT_NE(action, nullptr);
  // A second call has to hand out the same object, not build another action.
  EXPECT_EQ(interactor.action(), action);
  EXPECT_EQ(action->text(), "Record");
  EXPECT_EQ(action->toolTip(), "Records keys");
  EXPECT_TRUE(action->isCheckable());
  EXPECT_FALSE(action->icon().isNull()) << "the generic interactor icon is a resource";
  EXPECT_EQ(interactor.priority(), 7u);
  EXPECT_EQ(interactor.configurationWidget(), nullptr);
  EXPECT_EQ(interactor.view(), nullptr);
  EXPECT_FALSE(interactor.isCompatible("Node Link Diagram view"));
}

TEST(Interactor, GenericIconResourceExists) {
  RecordingInteractor interactor;
  EXPECT_EQ(interactor.icon(), ":/kestrin/gui/icons/32/plugin_interactor.png");
  QIcon icon(QString::fromStdString(interactor.icon()));
  // A QIcon made from a file name is not null even if the file cannot be loaded, so the test asks
  // for a real pixmap.
  EXPECT_FALSE(icon.pixmap(32, 32).isNull());
}

TEST(RegisteredInteractors, HaveActionsWithIconsAndCursors) {
  struct Case {
    const char* name;
    Qt::CursorShape cursor;
    bool hasConfiguration;
  };
  for (const Case& c : {Case{"InteractorNavigation", Qt::OpenHandCursor, false},
                        Case{"InteractorRectangleZoom", Qt::CrossCursor, false},
                        Case{"GraphSplattingInteractor", Qt::OpenHandCursor, true}}) {
    // The caller owns the object returned by the lister. It is checked for null before use because
    // an unknown name would otherwise crash the loop.
    std::unique_ptr<Interactor> interactor(
        PluginLister::instance()->getPluginObject<Interactor>(c.name, nullptr));
    ASSERT_NE(interactor, nullptr) << c.name;
    interactor->construct();
    QAction* action = interactor->action();
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->icon().pixmap(32, 32).isNull()) << c.name;
    EXPECT_FALSE(action->toolTip().isEmpty()) << c.name;
    EXPECT_EQ(interactor->cursor().shape(), c.cursor) << c.name;
    EXPECT_EQ(interactor->configurationWidget() != nullptr, c.hasConfiguration) << c.name;
  }
}

} // namespace
