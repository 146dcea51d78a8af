/*
 * Small shared steps for readers: file loading, number parsing, column typing, message positions
 * and result building. Failures come back as false or as a filled-in result, not as exceptions of
 * their own.
 */
#include "IoCommon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

namespace kst::io {

std::string positionOf(std::string_view data, size_t offset, const std::string& name) {
  offset = std::min(offset, data.size());
  size_t line = 1 + size_t(std::count(data.begin(), data.begin() + offset, '\n'));
  // Searching from offset - 1 keeps a newline at the offset itself on the line it ends.
  size_t lineStart = data.rfind('\n', offset == 0 ? std::string_view::npos : offset - 1);
  size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
  if (offset == 0) column = 1;
  return name + ":" + std::to_string(line) + ":" + std::to_string(column);
}

PropertyInterface* typedProperty(Graph& graph, const std::string& name,
                                 const std::string& typeName) {
  // A visual name overrides the type the caller inferred.
  const char* visual = visualPropertyTypeName(name);
  return graph.getLocalProperty(name, visual ? std::string(visual) : typeName);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool parseDouble(std::string_view s, double& v) {
  s = trim(s);
  if (s.empty()) return false;
  // from_chars does not accept a leading plus sign.
  if (s.front() == '+') s.remove_prefix(1);
  // Keeps out words such as "inf" and "nan", which from_chars would parse; "-inf" gets past here
  // and is stopped by isfinite. On "12x" the result is false although v has been written.
  if (s.empty() ||
      !(std::isdigit((unsigned char)s.front()) || s.front() == '-' || s.front() == '.'))
    return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
}

bool parseInt(std::string_view s, long long& v) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number too large for long long sets ec and so gives false.
  return ec == std::errc() && p == s.data() + s.size();
}

void ValueTyper::add(std::string_view value) {
  value = trim(value);
  if (value.empty()) return;
  seen_ = true;
  // The flags only ever drop, so the order of values does not matter: "true" then "3" clears both
  // and gives "string".
  if (allBool_ && value != "true" && value != "false") allBool_ = false;
  double d;
  if (allNumber_ && !parseDouble(value, d)) allNumber_ = false;
}

std::string ValueTyper::type() const {
  if (!seen_) return "string";
  if (allBool_) return "bool";
  if (allNumber_) return "double";
  return "string";
}

bool readFile(const std::string& path, std::string& data, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file: " + std::strerror(errno);
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  std::string raw;
  if (size > 0) {
    raw.resize(size_t(size));
    in.read(raw.data(), size);
  } else {
    // Reached for an empty file or one whose size cannot be told. The iterators read the buffer
    // directly, so a failed seek does not stop them.
    raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  // Assigned last, so data keeps its old content on failure.
  data = std::move(raw);
  return true;
}

ImportResult failure(const std::string& format, std::string message) {
  ImportResult r;
  r.format = format;
  r.error = std::move(message);
  return r;
}

ImportResult success(const std::string& format, std::unique_ptr<Graph> graph,
                     std::vector<std::string> warnings) {
  ImportResult r;
  r.format = format;
  r.graph = std::move(graph);
  r.warnings = std::move(warnings);
  return r;
}

} // namespace kst::io
