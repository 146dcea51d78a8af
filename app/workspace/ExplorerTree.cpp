/*
 * Numbers a graph's nodes as entries of one tree, under an added root at entry 0, and answers
 * questions on paths, sums, tooltips and label search by those numbers. Each constructor settles
 * which nodes are tops and how to list a node's children, then calls walk() to give out entries
 * and sumUp() to add values from the leaves upwards. walk() must come first, as sumUp() relies on
 * parents having lower numbers than their children. nodes_, parent_, labels_, children_, measures_
 * and leaves_ are parallel, indexed by entry.
 */
#include "ExplorerTree.h"

#include <kestrin/DrawnTree.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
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

// Matches by position: the shown node with id 7 stands for the eighth input node. An id past the
// input's count has no counterpart there and gives an invalid node.
node ExplorerTree::inputOf(const Graph& shown, const Graph& input, node n) {
  if (&shown == &input) return n;
  const std::vector<node>& inputNodes = input.nodes();
  return n.id < inputNodes.size() ? inputNodes[n.id] : node();
}

template <typename ForEachChild>
void ExplorerTree::walk(const Graph& graph, const Graph& input, const std::vector<node>& tops,
                        ForEachChild&& forEachChild) {
  const std::vector<node>& all = graph.nodes();
  const std::vector<StringProperty*> sources = labelSources(input);
  const std::vector<StringProperty*> ownSources = labelSources(graph);
  entryById_.assign(nodeIdBound(graph), -1);

  // Entries in breadth-first order from the root entry, so parents come before children.
  nodes_.push_back(node());
  parent_.push_back(-1);
  labels_.push_back(QObject::tr("all"));
  // A queue, with parentOfOrder parallel to it. Several parents may queue the same node, but only
  // the first time it is taken gives it an entry, so it hangs under that parent alone.
  std::vector<node> order = tops;
  order.reserve(all.size());
  std::vector<int> parentOfOrder(order.size(), root);
  size_t unvisited = 0; // nodes on a cycle without a root come in from the root entry
  for (size_t i = 0;; ++i) {
    // The queue has run dry: the next node without an entry is hung under the root, which is how a
    // cycle gets reached. `unvisited` only moves forward, so these searches cost one pass over the
    // nodes in total.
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
    // A node with no counterpart in the input takes its label from the shown graph.
    const node original = inputOf(graph, input, n);
    QString label;
    for (StringProperty* p : original.isValid() ? sources : ownSources)
      if (!(label = QString::fromStdString(p->getNodeValue(original.isValid() ? original : n)))
               .isEmpty())
        break;
    labels_.push_back(label.isEmpty() ? QObject::tr("node %1").arg(n.id) : label);
    forEachChild(n, [&](node child) {
      if (entryById_[child.id] < 0) {
        order.push_back(child);
        parentOfOrder.push_back(entry);
      }
    });
  }
  foldedStart_.reserve(nodes_.size());
  // Starts at entry 1, so foldedStart_[0] is the start of entry 1; find() relies on this shift.
  for (size_t e = 1; e < labels_.size(); ++e) {
    foldedStart_.push_back(int(folded_.size()));
    // A nul ends each label: no search text holds one, so no match runs over two labels.
    folded_ += labels_[e].toCaseFolded().remove(QChar(0));
    folded_ += QChar(0);
  }
}

template <typename LeafValue> void ExplorerTree::sumUp(LeafValue&& leafValue) {
  const size_t count = nodes_.size();
  children_.assign(count, {});
  for (size_t e = 1; e < count; ++e)
    children_[size_t(parent_[e])].push_back(int(e));
  measures_.assign(count, 0);
  leaves_.assign(count, 0);
  // Bottom up: children after their parents in the entry order.
  for (size_t e = count; e-- > 1;) {
    // Only leaves bring a value of their own. A NaN or an infinity would spoil every sum above it
    // and a negative value would distort the shares, so each counts as 0.
    if (children_[e].empty()) {
      leaves_[e] = 1;
      const double v = leafValue(e);
      measures_[e] = std::isfinite(v) && v > 0 ? v : 0;
    }
    // Entry e is complete by now, since its children came earlier in this loop: two leaves of 3
    // and 5 give their parent a measure of 8 and a leaf count of 2.
    leaves_[size_t(parent_[e])] += leaves_[e];
    measures_[size_t(parent_[e])] += measures_[e];
  }
}

ExplorerTree::ExplorerTree(const Graph& graph, const Graph& input, const std::string& measure,
                           bool bytes)
    : bytes_(bytes) {
  auto* values =
      measure.empty() ? nullptr : dynamic_cast<DoubleProperty*>(input.getProperty(measure));
  hasMeasure_ = values != nullptr;
  std::vector<node> tops;
  for (node n : graph.nodes())
    if (graph.indeg(n) == 0) tops.push_back(n);
  walk(graph, input, tops, [&graph](node n, auto&& f) { graph.forEachOutNode(n, f); });
  // Without a numeric property each leaf counts 1, so the measures equal the leaf counts.
  sumUp([&](size_t e) {
    const node original = inputOf(graph, input, nodes_[e]);
    return !values ? 1 : original.isValid() ? values->getNodeValue(original) : 0;
  });
}

ExplorerTree::ExplorerTree(const Graph& graph, const Graph& input, const DrawnTree& drawn,
                           bool bytes)
    : hasMeasure_(!drawn.measureName.empty()), bytes_(bytes) {
  // The drawn tree's links as children lists by parent id, among the nodes still drawn.
  const uint32_t bound = nodeIdBound(graph);
  auto drawnNode = [&](node n) { return n.isValid() && n.id < bound && graph.isElement(n); };
  std::vector<uint32_t> childStart(size_t(bound) + 1, 0);
  std::vector<int> drawnIndex(bound, -1);
  std::vector<node> tops;
  for (size_t k = 0; k < drawn.nodes.size(); ++k) {
    const node n = drawn.nodes[k], up = drawn.parents[k];
    if (!drawnNode(n)) continue;
    drawnIndex[n.id] = int(k);
    // A node whose parent is no longer drawn moves up to the top level.
    if (drawnNode(up))
      ++childStart[up.id + 1];
    else
      tops.push_back(n);
  }
  // Turns counts into start offsets. If node 0 has children 1 and 2, and node 2 has child 3, the
  // counts 0 2 0 1 0 become 0 2 2 3 3: the children of an id lie from childStart[id] up to, but
  // not including, childStart[id + 1].
  for (uint32_t id = 0; id < bound; ++id)
    childStart[id + 1] += childStart[id];
  std::vector<node> children(childStart[bound]);
  std::vector<uint32_t> filled(childStart.begin(), childStart.end() - 1);
  // Must accept the same links as the counting loop above, or `filled` would run past a parent's
  // slots.
  for (size_t k = 0; k < drawn.nodes.size(); ++k)
    if (drawnNode(drawn.nodes[k]) && drawnNode(drawn.parents[k]))
      children[filled[drawn.parents[k].id]++] = drawn.nodes[k];
  walk(graph, input, tops, [&](node n, auto&& f) {
    for (uint32_t c = childStart[n.id]; c < childStart[n.id + 1]; ++c)
      f(children[c]);
  });
  // With a measure, a node that the drawn tree does not list counts 0.
  sumUp([&](size_t e) {
    const int k = drawnIndex[nodes_[e].id];
    return !hasMeasure_ ? 1 : k >= 0 ? drawn.measures[size_t(k)] : 0;
  });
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
  // 1536 becomes 1.5 KiB and 512 stays 512 B without decimals. TiB is the last unit, so larger
  // values stay in it.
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
  // One arg() call fills its places in a single pass, so the percent signs in the inserted texts
  // are not taken for place markers.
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
  auto hit = [&](int e) {
    if (found.size() < limit) found.push_back(e);
    ++matches;
  };
  if (regex && !text.isEmpty()) {
    const QRegularExpression pattern(text, QRegularExpression::CaseInsensitiveOption);
    // A pattern that does not compile, such as a half-typed "(a", finds nothing.
    if (pattern.isValid())
      for (int e = 1; e < size(); ++e)
        if (pattern.match(labels_[size_t(e)]).hasMatch()) hit(e);
  } else if (!text.isEmpty() && !text.contains(QChar(0))) {
    // One pass over all folded labels; after a match, on from the next label's start.
    const QString needle = text.toCaseFolded();
    const QStringView haystack(folded_);
    for (qsizetype at = haystack.indexOf(needle); at >= 0;) {
      // The first start beyond the match has the matching entry's number as its index. Labels "ab"
      // and "cd" start at 0 and 3: a match at 1 stops at index 1, so entry 1, and a match at 4
      // runs to the end, index 2, so entry 2.
      const auto next = std::upper_bound(foldedStart_.begin(), foldedStart_.end(), int(at));
      hit(int(next - foldedStart_.begin()));
      if (next == foldedStart_.end()) break;
      // Going on from the next label counts a label once, however often the text occurs in it.
      at = haystack.indexOf(needle, *next);
    }
  }
  if (total) *total = matches;
  return found;
}

} // namespace kst::workspace
