/*
 * Fills a combo box with the ways to colour the followed tab's graph and applies the chosen one to
 * the graph's node fills. Picking an entry runs colourBy, which sets the graph's own fills aside,
 * lets the colour mapping write new ones and lists the returned legend. The saved fills are kept
 * per graph, so they outlast a switch to another tab and back.
 */
#include "ColourDock.h"

#include "ViewTab.h"

#include <kestrin/ColorMapping.h>
#include <kestrin/Graph.h>
#include <kestrin/HierarchySettings.h>
#include <kestrin/Property.h>
#include <kestrin/View.h>
#include <kestrin/VisualProperties.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kst::workspace {
namespace {

// Alpha is dropped, so a translucent fill still gets a solid swatch.
QIcon swatch(const Color& c) {
  QPixmap pixmap(14, 14);
  pixmap.fill(QColor(c.r, c.g, c.b));
  return QIcon(pixmap);
}

} // namespace

ColourDock::ColourDock(QWidget* parent) : QDockWidget(tr("Colour"), parent) {
  setObjectName("colourDock");
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  choice_ = new QComboBox(body);
  choice_->setObjectName("colourChoice");
  layout->addWidget(choice_);
  title_ = new QLabel(body);
  title_->setObjectName("legendTitle");
  title_->setWordWrap(true);
  layout->addWidget(title_);
  legend_ = new QListWidget(body);
  legend_->setObjectName("legend");
  layout->addWidget(legend_);
  setWidget(body);
  // The activated signal comes only from the user's picks, so the setCurrentIndex calls inside
  // colourBy do not start it again.
  connect(choice_, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { colourBy(choice_->itemData(index).toString()); });
  follow(nullptr);
}

ColourDock::~ColourDock() = default;

void ColourDock::follow(ViewTab* tab) {
  tab_ = tab;
  fillChoices();
}

// Rebuilds the list for the current graph without recolouring it. The earlier choice stays
// selected if the new graph offers it too; otherwise the first entry, "none", is selected.
void ColourDock::fillChoices() {
  const QSignalBlocker blocker(choice_);
  // Read before the clear, which discards the item data.
  const QString current = choice_->currentData().toString();
  choice_->clear();
  Graph* graph = tab_ ? tab_->graph() : nullptr;
  choice_->setEnabled(graph != nullptr);
  if (!graph) return;
  choice_->addItem(tr("No colour"), "none");
  choice_->addItem(tr("By branch"), "branch");
  // The prefix must be at position 0: "viewSize" is left out, "review" is offered.
  for (const std::string& name : graph->propertyNames())
    if (name.rfind("view", 0) != 0)
      choice_->addItem(tr("By %1").arg(QString::fromStdString(name)), QString::fromStdString(name));
  const int index = choice_->findData(current);
  choice_->setCurrentIndex(index < 0 ? 0 : index);
}

bool ColourDock::colourBy(const QString& choice, QString* error) {
  Graph* graph = tab_ ? tab_->graph() : nullptr;
  if (!graph) return false;
  ColorProperty* fills = graph->getProperty(ViewColor);
  auto kept = ownFills_.find(graph);
  legend_->clear();
  title_->clear();
  if (choice == "none") {
    if (kept != ownFills_.end()) {
      // The default goes first because it overwrites every node; the individual fills then go on
      // top. Nodes deleted since the snapshot are skipped, and nodes added since get the default.
      fills->setAllNodeValue(kept->second.defaultFill);
      for (const auto& [n, colour] : kept->second.values)
        if (graph->isElement(n)) fills->setNodeValue(n, colour);
      ownFills_.erase(kept);
    }
    choice_->setCurrentIndex(choice_->findData("none"));
    return true;
  }
  // Taken only when no snapshot exists. Going from "branch" to a property must not save the branch
  // colours as the graph's own.
  if (kept == ownFills_.end()) {
    Fills own{fills->getNodeDefaultValue(), {}};
    for (node n : graph->nodes())
      if (fills->hasNonDefaultNodeValue(n)) own.values.emplace_back(n, fills->getNodeValue(n));
    ownFills_.emplace(graph, std::move(own));
  }
  std::optional<ColorLegend> legend;
  std::string why;
  if (choice == "branch") {
    // The branches of the tree the view builds: its top-level subtrees, subgraphs, or the
    // values of its first grouping property.
    const HierarchySettings settings = HierarchySettings::fromState(tab_->state());
    // A state without a hierarchy counts as Relation and so takes the Automatic branch source
    // below.
    const auto hierarchy = settings.hierarchy.value_or(HierarchySettings::Hierarchy::Relation);
    if (hierarchy == HierarchySettings::Hierarchy::Attributes && settings.properties &&
        !settings.properties->empty())
      legend = colorByProperty(*graph, settings.properties->front(), why);
    else
      legend = colorByBranch(*graph, hierarchy == HierarchySettings::Hierarchy::Subgraphs
                                         ? BranchSource::Subgraphs
                                         : BranchSource::Automatic);
  } else {
    legend = colorByProperty(*graph, choice.toStdString(), why);
  }
  if (!legend) {
    if (error) *error = QString::fromStdString(why);
    return false;
  }
  choice_->setCurrentIndex(choice_->findData(choice));
  const QLocale locale;
  // Six significant digits: a minimum of 0.12345678 reads 0.123457 in an English locale.
  title_->setText(legend->numeric ? tr("%1: %2 to %3")
                                        .arg(QString::fromStdString(legend->title),
                                             locale.toString(legend->min, 'g', 6),
                                             locale.toString(legend->max, 'g', 6))
                                  : QString::fromStdString(legend->title));
  for (const auto& [name, colour] : legend->entries)
    legend_->addItem(new QListWidgetItem(swatch(colour), QString::fromStdString(name)));
  return true;
}

} // namespace kst::workspace
