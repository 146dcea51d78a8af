// What the workspace knows of the tree a picture shows, for tooltips, search, drilling down
// and the details list: built once, from the tree the view says it drew (DrawnTree: a view
// may remove the tree's edges once it is laid out) or else from the displayed graph (its
// edges as parent -> child links); a node without a parent hangs from the root entry. It
// holds each entry's label,
// measure, measure of its subtree, leaf count and children. Labels and measures come from
// the view's input graph: a view that shows a copy of its input makes the copies first, in
// the input's node order, so the displayed node of id k stands for the input's k-th node
// (the nodes after those are the view's own, labelled as displayed). Everything is built and walked
// with explicit loops: trees a million deep are ordinary.
#pragma once

#include <kestrin/Element.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace kst {
class Graph;
struct DrawnTree;
} // namespace kst

namespace kst::workspace {

class ExplorerTree {
public:
  static constexpr int root = 0; // the entry above the graph's roots

  ExplorerTree() = default;
  // `measure` names the double property that sizes the leaves (none when empty or absent);
  // `bytes` tells that it counts bytes (a directory's "size").
  ExplorerTree(const Graph& shown, const Graph& input, const std::string& measure, bool bytes);
  // The tree `drawn` over the nodes of `shown`, sized by the leaves' measures it holds.
  ExplorerTree(const Graph& shown, const Graph& input, const DrawnTree& drawn, bool bytes);

  int size() const { return int(parent_.size()); }
  // The entry of a node of the graph; -1 when the node is not in the tree.
  int entryOf(node n) const;
  node nodeOf(int entry) const { return nodes_[size_t(entry)]; }
  int parent(int entry) const { return parent_[size_t(entry)]; }
  const std::vector<int>& children(int entry) const { return children_[size_t(entry)]; }
  const QString& label(int entry) const { return labels_[size_t(entry)]; }
  // The measure of the entry's subtree: its own value for a leaf, its children's sum above.
  double measure(int entry) const { return measures_[size_t(entry)]; }
  unsigned leaves(int entry) const { return leaves_[size_t(entry)]; }
  bool hasMeasure() const { return hasMeasure_; }

  // The labels from the top entry down to `entry`, the root entry left out.
  QStringList path(int entry) const;
  // The measure with its unit: bytes in KiB, MiB, GiB when the measure counts bytes.
  QString formatMeasure(double value) const;
  // The tooltip of an entry: label, path, measure, shares of the parent and of the whole,
  // leaves below.
  QString tooltip(int entry) const;

  // Entries whose label holds `text` (case-insensitive), or matches it as a regular
  // expression; at most `limit` of them, in tree order; `total` counts all matches.
  std::vector<int> find(const QString& text, bool regex, size_t limit, size_t* total) const;

private:
  // Entries in breadth-first order from `tops` (then from any node not reached), children
  // as forEachChild(n, f) calls f(child); labelled from the input.
  template <typename ForEachChild>
  void walk(const Graph& shown, const Graph& input, const std::vector<node>& tops,
            ForEachChild&& forEachChild);
  // Children lists, leaf values (leafValue(entry)) and their sums up to the root entry.
  template <typename LeafValue> void sumUp(LeafValue&& leafValue);
  // The input's node that the displayed node stands for; invalid for the view's own nodes.
  static node inputOf(const Graph& shown, const Graph& input, node n);

  std::vector<node> nodes_;
  std::vector<int> entryById_;
  std::vector<int> parent_;
  std::vector<std::vector<int>> children_;
  std::vector<QString> labels_;
  // The case-folded labels of the entries after the root, one after another, each ended by
  // a nul; entry e's starts at foldedStart_[e - 1]. One search runs over all of them.
  QString folded_;
  std::vector<int> foldedStart_;
  std::vector<double> measures_;
  std::vector<unsigned> leaves_;
  bool hasMeasure_ = false;
  bool bytes_ = false;
};

} // namespace kst::workspace
