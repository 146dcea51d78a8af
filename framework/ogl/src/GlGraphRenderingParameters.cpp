/*
 * Holds the display settings of a graph view and converts them to and from a DataSet under fixed
 * key names. getParameters writes nine values; setParameters reads the same keys back, so a
 * partial set changes just the settings it names.
 */
#include "kestrin/GlGraphRenderingParameters.h"

#include <algorithm>

namespace kst {

namespace {

// Reads into a temporary, so a missing key leaves the setting as it was.
template <typename T> void readKey(const DataSet& data, const char* key, T& value) {
  T read{};
  if (data.get(key, read)) value = read;
}

} // namespace

// Out-of-range input is pulled to the nearest end: 250 becomes 100.
void GlGraphRenderingParameters::setLabelsDensity(int density) {
  labelsDensity_ = std::clamp(density, -100, 100);
}

DataSet GlGraphRenderingParameters::getParameters() const {
  DataSet data;
  data.set("displayNodes", displayNodes_);
  data.set("displayEdges", displayEdges_);
  data.set("displayLabels", displayLabels_);
  data.set("labelScaled", labelScaled_);
  data.set("antialiased", antialiased_);
  data.set("elementZOrdered", elementZOrdered_);
  data.set("labelsDensity", labelsDensity_);
  data.set("minSizeOfLabel", minSizeOfLabel_);
  data.set("maxSizeOfLabel", maxSizeOfLabel_);
  return data;
}

void GlGraphRenderingParameters::setParameters(const DataSet& data) {
  readKey(data, "displayNodes", displayNodes_);
  readKey(data, "displayEdges", displayEdges_);
  readKey(data, "displayLabels", displayLabels_);
  readKey(data, "labelScaled", labelScaled_);
  readKey(data, "antialiased", antialiased_);
  readKey(data, "elementZOrdered", elementZOrdered_);
  // Goes through a local so that the setter's clamp applies.
  int density = labelsDensity_;
  readKey(data, "labelsDensity", density);
  setLabelsDensity(density);
  readKey(data, "minSizeOfLabel", minSizeOfLabel_);
  readKey(data, "maxSizeOfLabel", maxSizeOfLabel_);
}

} // namespace kst
