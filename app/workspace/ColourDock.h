// Colour by structure or data, and the legend that names the colours. The choice ("none",
// "by branch" or a node property) colours the current view's graph through the framework's
// colour mapping; the graph's own fills are kept aside on the first choice and come back
// with "none". The dock shows the legend: each colour with what it stands for, and for a
// numeric property its range.
#pragma once

#ifndef Q_MOC_RUN
#include <kestrin/Element.h>
#include <kestrin/Types.h>
#endif

#include <QDockWidget>
#include <map>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;

namespace kst {
class Graph;
}

namespace kst::workspace {

class ViewTab;

class ColourDock : public QDockWidget {
  Q_OBJECT
public:
  explicit ColourDock(QWidget* parent = nullptr);
  ~ColourDock() override;

  // Offers the choices for `tab`'s graph (null: none).
  void follow(ViewTab* tab);
  // "none", "branch" or a property name; false with a message when it cannot be applied.
  bool colourBy(const QString& choice, QString* error = nullptr);
  QComboBox* choice() const { return choice_; }
  QListWidget* legend() const { return legend_; }
  QLabel* legendTitle() const { return title_; }

private:
  void fillChoices();

  ViewTab* tab_ = nullptr;
  QComboBox* choice_;
  QLabel* title_;
  QListWidget* legend_;
  // Each coloured graph's own node fills, as they were before the first colouring.
  struct Fills {
    Color defaultFill;
    std::vector<std::pair<node, Color>> values;
  };
  std::map<const Graph*, Fills> ownFills_;
};

} // namespace kst::workspace
