// Shared helpers of the workspace tests: a shown workspace, files of the test's own, and a
// closer for the modal message boxes the workspace opens.
#pragma once

#include "Workspace.h"

#include <QString>

class QComboBox;
#include <QTimer>
#include <memory>
#include <string>

namespace kst {
class Graph;
}

namespace kst::workspace::test {

// A fresh folder of this test's own, made on first use; removed after the test unless the
// test failed.
QString testDir();

// Writes `graph` as a project file without views into testDir() and returns its path.
QString writeGraph(const Graph& graph, const QString& name);

// A graph of `leaves` leaves under a root, with a "value" measure, as a CSV node table.
QString writeTreeCsv(const QString& name, int leaves);

// A shown workspace.
struct ShownWorkspace {
  std::unique_ptr<Workspace> window{std::make_unique<Workspace>()};
  ShownWorkspace();
  // The workspace's current view widget, after the window has processed its events.
  QWidget* currentViewWidget();
};

// Closes every modal message box that appears while it lives, by a click on its default
// button, and keeps their texts.
class ModalBoxCloser : public QObject {
public:
  ModalBoxCloser();
  QStringList texts;

private:
  QTimer timer_;
};

// Picks `text` in the combo box as a user does: the list opened, the entry clicked.
void pickInCombo(QComboBox* box, const QString& text);

// Answers the next modal message box whose object name is `name` with `button`, once it
// appears, and keeps its text in `text` when given.
void answerNextBox(const QString& name, int button, QString* text = nullptr);

// Saves a picture of `widget` into the screenshot folder under `name`.png.
void keepScreenshot(QWidget* widget, const QString& name);

} // namespace kst::workspace::test
