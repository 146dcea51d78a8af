/*
 * Gives the workspace tests a shown window, graph files to open and ways to act on widgets as a
 * user does. Files go into one folder per test, held by a GoogleTest listener that lets go of it
 * when the test ends. The two message box helpers work from timers, so they must be set up before
 * the call that opens the box, whose nested event loop lets them tick. Failures are reported as
 * GoogleTest expectations, so testDir() and what builds on it must run inside a test.
 */
#include "WorkspaceFixture.h"

#include <kestrin/GraphIO.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace kst::workspace::test {

namespace {

// The running test's folder, made fresh on its first use in the test under the test's build
// folder (one of its own for each process, so that nothing another run left or writes there
// is read); removed when the test passes, kept to look at when it fails.
class TestFolder : public testing::EmptyTestEventListener {
public:
  static TestFolder& instance() {
    // Runs once, so one listener is registered however many tests ask; it lives on the heap
    // because GoogleTest deletes the listeners it holds.
    static TestFolder* folder = [] {
      auto* f = new TestFolder;
      testing::UnitTest::GetInstance()->listeners().Append(f); // owned by GoogleTest
      return f;
    }();
    return *folder;
  }
  QString path() {
    if (!folder_) {
      const auto* info = testing::UnitTest::GetInstance()->current_test_info();
      QDir().mkpath(KESTRIN_TEST_DIR);
      const QString name = QString(info->test_suite_name()) + "." + info->name();
      // Parameterised tests have slashes in their names, which would otherwise mean subfolders;
      // QTemporaryDir replaces the XXXXXX with random characters.
      folder_ = std::make_unique<QTemporaryDir>(QString(KESTRIN_TEST_DIR) + "/" +
                                                QString(name).replace('/', '_') + "-XXXXXX");
      EXPECT_TRUE(folder_->isValid()) << folder_->errorString().toStdString();
    }
    return folder_->path();
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    // Auto-removal must be off before the reset, whose destructor deletes the folder; the null
    // pointer left behind makes path() create a new folder for the next test.
    if (folder_ && info.result()->Failed()) folder_->setAutoRemove(false);
    folder_.reset();
  }

private:
  std::unique_ptr<QTemporaryDir> folder_;
};

} // namespace

QString testDir() {
  return TestFolder::instance().path();
}

QString writeGraph(const Graph& graph, const QString& name) {
  const QString path = testDir() + "/" + name;
  std::string error;
  EXPECT_TRUE(exportGraph(graph, path.toStdString(), error)) << error;
  return path;
}

QString writeTreeCsv(const QString& name, int leaves) {
  const QString path = testDir() + "/" + name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // With 3 leaves the rows after the root are leaf0 to leaf2 with values 1, 2 and 3, so no leaf
  // weighs zero and they sum to 6; with 0 leaves only the header and the root are written.
  QByteArray text = "id,parent,value\nroot,,\n";
  for (int i = 0; i < leaves; ++i)
    text += "leaf" + QByteArray::number(i) + ",root," + QByteArray::number(i + 1) + "\n";
  file.write(text);
  return path;
}

ShownWorkspace::ShownWorkspace() {
  window->resize(1000, 700);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

QWidget* ShownWorkspace::currentViewWidget() {
  QApplication::processEvents();
  return window->tabWidget()->currentWidget();
}

ModalBoxCloser::ModalBoxCloser() {
  timer_.setInterval(20);
  connect(&timer_, &QTimer::timeout, this, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    texts << box->windowTitle() + ": " + box->text() + " " + box->informativeText();
    QAbstractButton* button = box->defaultButton();
    // value(0) gives null for a box without buttons, where indexing would be out of range; done(0)
    // then ends the box.
    if (!button) button = box->buttons().value(0);
    if (button)
      QTest::mouseClick(button, Qt::LeftButton);
    else
      box->done(0);
  });
  timer_.start();
}

void pickInCombo(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  // A loaded machine may show the list before it takes clicks: try again while it stays open.
  for (int attempt = 0; attempt < 3 && box->currentText() != text; ++attempt) {
    if (!box->view()->isVisible()) box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::qWait(attempt * 50);
    const QModelIndex item = list->model()->index(index, box->modelColumn(), box->rootModelIndex());
    // The entry must be scrolled into view first, as visualRect() is relative to the viewport and
    // a click outside it would miss.
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QApplication::processEvents();
  }
  ASSERT_EQ(box->currentText(), text);
}

void answerNextBox(const QString& name, int button, QString* text) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, name, button, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box of another name is left alone and the poll goes on. The caller's text must outlive the
    // wait, since it is written from the timer.
    if (!box || box->objectName() != name || !box->isVisible()) return;
    if (text) *text = box->text() + " " + box->informativeText();
    if (QAbstractButton* b = box->button(QMessageBox::StandardButton(button)))
      QTest::mouseClick(b, Qt::LeftButton);
    // The timer is inside its own timeout signal, so it can't be deleted here directly; stopping
    // it keeps it from ticking again before the deferred deletion.
    poll->deleteLater();
    poll->stop();
  });
  poll->start();
}

void keepScreenshot(QWidget* widget, const QString& name) {
  QDir().mkpath(KESTRIN_SCREENSHOT_DIR);
  widget->grab().save(QString(KESTRIN_SCREENSHOT_DIR) + "/" + name + ".png");
}

} // namespace kst::workspace::test
