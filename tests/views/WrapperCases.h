// The three interactor wrappers of the Hierarchy explorer, as a table for tests.
#pragma once

#include <HierarchicalInteractors.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Each call of `make` news a fresh wrapper with a null argument, and the caller owns the raw
// pointer it gets.
struct WrapperCase {
  std::function<kst::Interactor*()> make;
  std::string name, wrapped, date, info, release;
};

// The table is built on the first call, and later calls return the same vector, so references to
// its rows stay valid until the program exits.
inline const std::vector<WrapperCase>& wrapperCases() {
  static const std::vector<WrapperCase> cases = {
      {[] { return new kst::HierarchicalNavInteractor(nullptr); }, "HierarchicalNavInteractor",
       "InteractorNavigation", "07/01/2011", "Alpha", "0.1"},
      {[] { return new kst::HierarchicalGraphSplattingInteractor(nullptr); },
       "HierarchicalSplatting", "GraphSplattingInteractor", "07/01/2011", "Alpha", "0.1"},
      {[] { return new kst::HierarchicalZoom(nullptr); }, "HierarchicalZoomInteractor",
       "InteractorRectangleZoom", "07/01/11", "Histogram rectangle zoom interactor", "1.0"},
  };
  return cases;
}

// getComponent() of whichever wrapper `i` is.
inline kst::Interactor* componentOf(kst::Interactor* i) {
  // The casts are tried in turn. A null `i` or an interactor of another type fails all three and
  // yields null.
  if (auto* w = dynamic_cast<kst::HierarchicalNavInteractor*>(i)) return w->getComponent();
  if (auto* w = dynamic_cast<kst::HierarchicalGraphSplattingInteractor*>(i))
    return w->getComponent();
  if (auto* w = dynamic_cast<kst::HierarchicalZoom*>(i)) return w->getComponent();
  return nullptr;
}
