// A graph copied for work in another thread, and the way its drawing comes back.
//
// The copy is a root graph of its own: its k-th node stands for `nodes[k]` of the original
// and its k-th edge for `edges[k]`, and it carries every property the original shows. Filling
// it only reads the original, so it may run in a worker while the GUI thread reads the
// original too (draws it) but changes nothing. The copy's objects are observable, and the
// observers' bookkeeping is the GUI thread's: a copy is deleted on the GUI thread.
#pragma once

#include <kestrin/Element.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kst {
class Graph;
}

namespace kst::workspace {

struct GraphCopy {
  std::unique_ptr<Graph> graph;
  std::vector<node> nodes;
  std::vector<edge> edges;
  // The original's element ids are those of the copy (a root graph without deletions):
  // properties copy as a whole.
  bool sameIds = false;

  // The original's elements, taken on the GUI thread; the copy itself is filled by `fill`.
  explicit GraphCopy(const Graph& original);
  GraphCopy(GraphCopy&&) noexcept;
  GraphCopy& operator=(GraphCopy&&) noexcept;
  ~GraphCopy();

  // Builds the copy's elements and properties; false when `cancelled` turned true first.
  bool fill(const Graph& original, const std::atomic<bool>& cancelled);
};

// The visual properties a layout writes: positions, sizes, shapes, outlines, label paths.
const std::vector<std::string>& drawingPropertyNames();

// The drawing properties whose values differ between the copy and the original (or that
// the original lacks); reads the original. Empty as well when `cancelled` turned true.
std::vector<std::string> changedDrawing(const GraphCopy& copy, const Graph& original,
                                        const std::atomic<bool>& cancelled);

// Writes the copy's values of these drawing properties into the original's elements, and
// the drawing's kind that a tree layout recorded (on the GUI thread); false with a message,
// writing nothing, when the original holds a property of one of the names and of another
// type.
bool carryDrawing(const GraphCopy& copy, Graph& original, const std::vector<std::string>& names,
                  std::string& error);

} // namespace kst::workspace
