// Helpers shared by the readers and writers: source positions for messages, typed property
// creation that honours the visual property names, value typing of text columns, reading a
// file.
#pragma once

#include "kestrin/GraphIO.h"
#include "kestrin/Text.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kst::io {

// "name:line:column" of a byte offset into `data` (lines and columns count from 1).
std::string positionOf(std::string_view data, size_t offset, const std::string& name);

// The local property `name` of `graph`, created with the visual property's type when the name
// is one, else with `typeName`. Null when a property of that name with another type exists.
PropertyInterface* typedProperty(Graph& graph, const std::string& name,
                                 const std::string& typeName);

// Infers the narrowest type that every non-empty value parses as: "bool" (true/false),
// "double" (finite numbers) or "string". No non-empty value gives "string".
class ValueTyper {
public:
  void add(std::string_view value);
  std::string type() const;

private:
  bool seen_ = false, allBool_ = true, allNumber_ = true;
};

bool endsWith(std::string_view s, std::string_view suffix);
bool parseDouble(std::string_view s, double& v); // whole text, finite, surrounding blanks allowed
bool parseInt(std::string_view s, long long& v); // whole text, surrounding blanks allowed

// The whole file as it is on disk. False with a message on failure.
bool readFile(const std::string& path, std::string& data, std::string& error);

// Calls progress every so often; true when the caller must stop (cancelled).
inline bool progressCancelled(PluginProgress* progress, size_t step, size_t maxStep) {
  if (!progress || (step & 0xffff) != 0) return false;
  int scale = maxStep > 1000000 ? int(maxStep / 1000000 + 1) : 1;
  return progress->progress(int(step / scale), int(maxStep / scale)) == KST_CANCEL;
}

ImportResult failure(const std::string& format, std::string message);
ImportResult success(const std::string& format, std::unique_ptr<Graph> graph,
                     std::vector<std::string> warnings = {});

} // namespace kst::io
