/*
 * Converts optional display settings to and from the "HierarchicalConfig" entry of a configuration
 * DataSet. A key that cannot be read leaves its field empty, and an empty field is not written, so
 * a partial configuration survives a round trip. The state variants only unwrap "data" and then
 * "configuration" before handing over to the configuration variants.
 */
#include "kestrin/HierarchySettings.h"

#include <algorithm>
#include <variant>

namespace kst {

namespace {

const char* const entryKey = "HierarchicalConfig";
// Has to equal the size of hierarchyNames(), whose positions are the same indexes.
constexpr int hierarchyCount = 3;

template <typename T> std::optional<T> read(const DataSet& config, const char* key) {
  T value{};
  if (!config.get(key, value)) return std::nullopt;
  return value;
}

// -1 is a panel without a current item; so is the index one past the last item.
std::optional<HierarchySettings::Hierarchy> hierarchyOfIndex(int index) {
  // With three hierarchies, 0 to 2 are cast as they are, 3 becomes None, and 4 or -2 give no
  // value.
  if (index < -1 || index > hierarchyCount) return std::nullopt;
  if (index == hierarchyCount) return HierarchySettings::Hierarchy::None;
  return HierarchySettings::Hierarchy(index);
}

// The entry keys are ignored: names come in the order getValues() yields them, and entries that
// hold no string are skipped.
std::vector<std::string> readProperties(const DataSet& properties) {
  std::vector<std::string> names;
  for (const DataSet::Entry& entry : properties.getValues())
    if (const std::string* name = std::get_if<std::string>(&entry.second)) names.push_back(*name);
  return names;
}

} // namespace

HierarchySettings HierarchySettings::fromConfiguration(const DataSet& configuration) {
  HierarchySettings s;
  DataSet config;
  if (!configuration.get(entryKey, config)) return s;
  if (auto properties = read<DataSet>(config, "selectedProperties"))
    s.properties = readProperties(*properties);
  s.layout = read<std::string>(config, "layoutAlgorithm");
  s.measure = read<std::string>(config, "measure");
  if (auto index = read<int>(config, "hierarchyType")) s.hierarchy = hierarchyOfIndex(*index);
  s.bundling = read<bool>(config, "bundleEdges");
  return s;
}

void HierarchySettings::writeConfiguration(DataSet& configuration) const {
  DataSet config;
  // Starting from the entry already present keeps the keys whose fields are empty here.
  configuration.get(entryKey, config);
  if (properties) {
    DataSet names;
    for (size_t i = 0; i < properties->size(); ++i)
      names.set("prop" + std::to_string(i), (*properties)[i]);
    config.set("selectedProperties", names);
  }
  if (layout) config.set("layoutAlgorithm", *layout);
  if (measure) config.set("measure", *measure);
  if (hierarchy) config.set("hierarchyType", int(*hierarchy));
  if (bundling) config.set("bundleEdges", *bundling);
  configuration.set(entryKey, config);
}

HierarchySettings HierarchySettings::fromState(const DataSet& state) {
  DataSet data, configuration;
  state.get("data", data);
  data.get("configuration", configuration);
  return fromConfiguration(configuration);
}

void HierarchySettings::writeState(DataSet& state) const {
  DataSet data, configuration;
  state.get("data", data);
  data.get("configuration", configuration);
  // The nested sets are local, so each must be stored back into its parent, innermost first.
  writeConfiguration(configuration);
  data.set("configuration", configuration);
  state.set("data", data);
}

const std::vector<std::string>& hierarchyNames() {
  static const std::vector<std::string> names{"attributes", "subgraphs", "relation"};
  return names;
}

std::optional<HierarchySettings::Hierarchy> hierarchyFromName(const std::string& name) {
  const std::vector<std::string>& names = hierarchyNames();
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return std::nullopt;
  // The position is the enum value, so "relation" gives Hierarchy(2); reordering the names changes
  // their meaning.
  return HierarchySettings::Hierarchy(at - names.begin());
}

} // namespace kst
