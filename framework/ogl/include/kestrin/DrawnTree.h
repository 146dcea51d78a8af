// The tree that a drawing shows, as the view that built it knows it: the drawn graph need not
// keep the tree's edges (a view may remove them once the tree is laid out), so exports that
// let a reader walk the tree (paths, shares, drill-down) read it here.
#pragma once

#include <kestrin/Element.h>

#include <string>
#include <vector>

namespace kst {

struct DrawnTree {
  // Parallel arrays, one entry per node of the drawn graph that belongs to the tree: its
  // parent (invalid, or a node that is not drawn, for a top node) and its own measure (only
  // leaves carry one; NaN when the tree has no measure).
  std::vector<node> nodes, parents;
  std::vector<double> measures;
  std::string measureName; // empty: no measure, every leaf counts one
  std::string rootLabel;   // the label of a root that the drawing leaves out
};

} // namespace kst
