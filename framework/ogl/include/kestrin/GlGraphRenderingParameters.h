// The display switches of a graph composite: what is drawn and how labels behave.
//
// A plain value. `getParameters()` stores every parameter in a DataSet under its
// lowerCamelCase key; `setParameters()` reads them back, ignores unknown keys and keeps the
// current value of a parameter whose key is missing or holds a value of another type, so a
// state saved by an older or newer release restores what it can.
//
// Keys and types: "displayNodes", "displayEdges", "displayLabels", "labelScaled",
// "antialiased", "elementZOrdered" (bool); "labelsDensity", "minSizeOfLabel",
// "maxSizeOfLabel" (int).
#pragma once

#include <kestrin/DataSet.h>

namespace kst {

class GlGraphRenderingParameters {
public:
  bool isDisplayNodes() const { return displayNodes_; }
  void setDisplayNodes(bool display) { displayNodes_ = display; }
  bool isDisplayEdges() const { return displayEdges_; }
  void setDisplayEdges(bool display) { displayEdges_ = display; }
  bool isDisplayLabels() const { return displayLabels_; }
  void setDisplayLabels(bool display) { displayLabels_ = display; }

  // Scaled labels are fitted into their node's box (and follow the zoom); unscaled ones are
  // drawn at the node's "viewFontSize" in pixels whatever the zoom.
  bool isLabelScaled() const { return labelScaled_; }
  void setLabelScaled(bool scaled) { labelScaled_ = scaled; }

  // Which labels are drawn when they would overlap, from -100 to 100 (clamped): labels never
  // overprint one another, so 0 and the positive values drop a label that would overlap one
  // already drawn; negative values keep that share of a label's size free around it, so
  // they drop more. Labels of larger nodes are placed first.
  int getLabelsDensity() const { return labelsDensity_; }
  void setLabelsDensity(int density);

  // Bounds, in pixels, of the font size of scaled labels; a label that would be smaller
  // than the minimum (never less than style::MinLabelPixels) is not drawn.
  int getMinSizeOfLabel() const { return minSizeOfLabel_; }
  void setMinSizeOfLabel(int pixels) { minSizeOfLabel_ = pixels; }
  int getMaxSizeOfLabel() const { return maxSizeOfLabel_; }
  void setMaxSizeOfLabel(int pixels) { maxSizeOfLabel_ = pixels; }

  bool isAntialiased() const { return antialiased_; }
  void setAntialiased(bool antialiased) { antialiased_ = antialiased; }

  // Nodes are drawn by increasing "viewLayout" z (higher z above). Off: in graph order.
  bool isElementZOrdered() const { return elementZOrdered_; }
  void setElementZOrdered(bool ordered) { elementZOrdered_ = ordered; }

  DataSet getParameters() const;
  void setParameters(const DataSet& parameters);

  friend bool operator==(const GlGraphRenderingParameters&,
                         const GlGraphRenderingParameters&) = default;

private:
  bool displayNodes_ = true;
  bool displayEdges_ = true;
  bool displayLabels_ = true;
  bool labelScaled_ = false;
  bool antialiased_ = true;
  bool elementZOrdered_ = true;
  int labelsDensity_ = 0;
  int minSizeOfLabel_ = 8;
  int maxSizeOfLabel_ = 72;
};

} // namespace kst
