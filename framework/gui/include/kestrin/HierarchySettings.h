// The settings of the hierarchy view as typed values, and their place in a view state.
//
// The view keeps its settings under "data" / "configuration" / "HierarchicalConfig" of its
// state (a DataSet). This is the one reader and writer of those keys: the view's panel saves
// and restores through it, and callers that hold the view only through the `View` interface
// (the batch commands, the workspace's defaults, exports) choose settings with it and hand the
// state to `View::setGraphWithState` or `View::setState`.
//
// Every field is optional: a field left unset is not written, and reading leaves a field
// unset when its key is missing or holds a value of another type.
#pragma once

#include <kestrin/DataSet.h>

#include <optional>
#include <string>
#include <vector>

namespace kst {

struct HierarchySettings {
  // The way the tree is built, as the panel's list offers it. `None` is the panel without a
  // current item.
  enum class Hierarchy { None = -1, Attributes = 0, Subgraphs = 1, Relation = 2 };

  std::optional<std::string> layout;
  std::optional<Hierarchy> hierarchy;
  // Node properties to group by, one tree level each, outermost first.
  std::optional<std::vector<std::string>> properties;
  // A numeric node property's name, or "none".
  std::optional<std::string> measure;
  std::optional<bool> bundling;

  // From the "HierarchicalConfig" entry of a panel configuration.
  static HierarchySettings fromConfiguration(const DataSet& configuration);
  // Into the "HierarchicalConfig" entry of `configuration`; its other keys, and the entry's
  // keys of unset fields, are kept.
  void writeConfiguration(DataSet& configuration) const;

  // The same, for a whole view state ("data" / "configuration").
  static HierarchySettings fromState(const DataSet& state);
  void writeState(DataSet& state) const;

  bool operator==(const HierarchySettings&) const = default;
};

// The command-line names of the ways of building the tree, in the panel's order:
// "attributes", "subgraphs", "relation".
const std::vector<std::string>& hierarchyNames();
// The way named `name` (one of hierarchyNames()); unset for any other text.
std::optional<HierarchySettings::Hierarchy> hierarchyFromName(const std::string& name);

} // namespace kst
