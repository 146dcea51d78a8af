#include "ExplorerTree.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace kst::workspace {
namespace {

// The name a person knows the node by: its label, else its name or id.
std::vector<StringProperty*> labelSources(const Graph& graph) {
  std::vector<StringProperty*> sources;
  for (const char* name : {"viewLabel", "name", "id"})
    if (auto* p = dynamic_cast<StringProperty*>(graph.getProperty(name))) sources.push_back(p);
  return sources;
}

} // namespace

ExplorerTree::ExplorerTree(const Graph& graph, const Graph& input, const std::string& measure,
                           bool bytes)
    : bytes_(bytes) {
  const std::vector<node>& all = graph.nodes();
  auto* values =
      measure.empty() ? nullptr : dynamic_cast<DoubleProperty*>(input.getProperty(measure));
  hasMeasure_ = values != nullptr;
  const std::vector<StringProperty*> sources = labelSources(input);
  const std::vector<StringProperty*> ownSources = labelSources(graph);
  const std::vector<node>& inputNodes = input.nodes();
  auto inputOf = [&](node n) {
    if (&graph == &input) return n;
    return n.id < inputNodes.size() ? inputNodes[n.id] : node();
  };
  unsigned maxId = 0;
  for (node n : all)
    maxId = std::max(maxId, n.id + 1);
  entryById_.assign(maxId, -1);

  // Entries in breadth-first order from the root entry, so parents come before children.
  nodes_.push_back(node());
  parent_.push_back(-1);
  labels_.push_back(QObject::tr("all"));
  std::vector<node> order;
  order.reserve(all.size());
  for (node n : all)
    if (graph.indeg(n) == 0) order.push_back(n);
  std::vector<int> parentOfOrder(order.size(), root);
  size_t unvisited = 0; // nodes on a cycle without a root come in from the root entry
  for (size_t i = 0;; ++i) {
    if (i == order.size()) {
      while (unvisited < all.size() && entryById_[all[unvisited].id] >= 0)
        ++unvisited;
      if (unvisited == all.size()) break;
      order.push_back(all[unvisited]);
      parentOfOrder.push_back(root);
    }
    const node n = order[i];
    if (entryById_[n.id] >= 0) continue;
    const int entry = int(nodes_.size());
    entryById_[n.id] = entry;
    nodes_.push_back(n);
    parent_.push_back(parentOfOrder[i]);
    const node original = inputOf(n);
    QString label;
    for (StringProperty* p : original.isValid() ? sources : ownSources)
      if (!(label = QString::fromStdString(p->getNodeValue(original.isValid() ? original : n)))
               .isEmpty())
        break;
    labels_.push_back(label.isEmpty() ? QObject::tr("node %1").arg(n.id) : label);
    graph.forEachOutNode(n, [&](node child) {
      if (entryById_[child.id] < 0) {
        order.push_back(child);
        parentOfOrder.push_back(entry);
      }
    });
  }
  const size_t count = nodes_.size();
  children_.assign(count, {});
  for (size_t e = 1; e < count; ++e)
    children_[size_t(parent_[e])].push_back(int(e));
  measures_.assign(count, 0);
  leaves_.assign(count, 0);
  // Bottom up: children after their parents in the entry order.
  for (size_t e = count; e-- > 1;) {
    if (children_[e].empty()) {
      leaves_[e] = 1;
      const node original = inputOf(nodes_[e]);
      const double v = !values ? 1 : original.isValid() ? values->getNodeValue(original) : 0;
      measures_[e] = std::isfinite(v) && v > 0 ? v : 0;
    }
    leaves_[size_t(parent_[e])] += leaves_[e];
    measures_[size_t(parent_[e])] += measures_[e];
  }
  if (!values) hasMeasure_ = false;
}

int ExplorerTree::entryOf(node n) const {
  return n.isValid() && n.id < entryById_.size() ? entryById_[n.id] : -1;
}

QStringList ExplorerTree::path(int entry) const {
  QStringList labels;
  for (int e = entry; e > root; e = parent_[size_t(e)])
    labels.prepend(labels_[size_t(e)]);
  return labels;
}

QString ExplorerTree::formatMeasure(double value) const {
  const QLocale locale;
  if (!bytes_) return locale.toString(value, 'g', 6);
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  return locale.toString(value, 'f', unit == 0 ? 0 : 1) + " " + units[unit];
}

QString ExplorerTree::tooltip(int entry) const {
  if (entry <= root || entry >= size()) return {};
  auto percent = [](double part, double whole) {
    return whole > 0 ? QLocale().toString(100 * part / whole, 'f', 1) + " %" : QString("-");
  };
  const int up = parent_[size_t(entry)];
  QStringList lines;
  lines << "<b>" + label(entry).toHtmlEscaped() + "</b>";
  lines << path(entry).join(" / ").toHtmlEscaped();
  const QString leafCount = QObject::tr("%n leaves", "", int(leaves_[size_t(entry)]));
  if (hasMeasure_)
    lines << QObject::tr("%1 — %2 of its parent, %3 of the whole")
                 .arg(formatMeasure(measure(entry)), percent(measure(entry), measure(up)),
                      percent(measure(entry), measure(root)));
  else
    lines << QObject::tr("%1 of its parent's leaves, %2 of all")
                 .arg(percent(leaves(entry), leaves(up)), percent(leaves(entry), leaves(root)));
  if (!children_[size_t(entry)].empty()) lines << leafCount;
  return lines.join("<br>");
}

std::vector<int> ExplorerTree::find(const QString& text, bool regex, size_t limit,
                                    size_t* total) const {
  std::vector<int> found;
  size_t matches = 0;
  if (!text.isEmpty()) {
    const QRegularExpression pattern(regex ? text : QString(),
                                     QRegularExpression::CaseInsensitiveOption);
    if (!regex || pattern.isValid())
      for (int e = 1; e < size(); ++e) {
        const bool hit = regex ? pattern.match(labels_[size_t(e)]).hasMatch()
                               : labels_[size_t(e)].contains(text, Qt::CaseInsensitive);
        if (!hit) continue;
        if (found.size() < limit) found.push_back(e);
        ++matches;
      }
  }
  if (total) *total = matches;
  return found;
}

} // namespace kst::workspace
