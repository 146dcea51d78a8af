/*
 * Turns file contents and text fields into values for importers, and wraps their outcome in an
 * ImportResult. readFile() opens and closes the descriptor, while readAllBytes() does the reading
 * and leaves the descriptor open for its caller. ValueTyper relies on parseDouble(), so a column
 * typed "double" holds only text which that function accepts.
 */
#include "IoCommon.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kst::io {

std::string positionOf(std::string_view data, size_t offset, const std::string& name) {
  offset = std::min(offset, data.size());
  size_t line = 1 + size_t(std::count(data.begin(), data.begin() + offset, '\n'));
  size_t lineStart = data.rfind('\n', offset == 0 ? std::string_view::npos : offset - 1);
  size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
  // With offset 0 the search above covers the whole text and may find a later newline, so the
  // column is set directly.
  if (offset == 0) column = 1;
  return name + ":" + std::to_string(line) + ":" + std::to_string(column);
}

PropertyInterface* typedProperty(Graph& graph, const std::string& name,
                                 const std::string& typeName) {
  const char* visual = visualPropertyTypeName(name);
  return graph.getLocalProperty(name, visual ? std::string(visual) : typeName);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool parseDouble(std::string_view s, double& v) {
  s = trim(s);
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  // This keeps out "inf" and "nan", which from_chars would accept; "-inf" passes here but fails
  // the isfinite test below.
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
  return ec == std::errc() && p == s.data() + s.size();
}

// Flags only ever drop from true to false, so the order of values is irrelevant: "1" and "2.5"
// give double, "true" and "1" give string.
void ValueTyper::add(std::string_view value) {
  value = trim(value);
  if (value.empty()) return;
  seen_ = true;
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open file: " + std::strerror(errno);
    return false;
  }
  const bool ok = readAllBytes(fd, path, data, error);
  ::close(fd);
  return ok;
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

namespace kst {

bool readAllBytes(int fd, const std::string& name, std::string& data, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = name + ": cannot read: " + std::strerror(errno);
    return false;
  }
  const bool regular = S_ISREG(st.st_mode);
  // Pipes and other non-regular sources have no dependable size, so a cap stops an endless one
  // from filling memory.
  const uint64_t limit = regular ? UINT64_MAX : maxInflatedSize(0);
  std::string raw;
  if (regular && st.st_size > 0) raw.reserve(size_t(st.st_size));
  constexpr size_t chunk = size_t(1) << 16;
  for (;;) {
    const size_t at = raw.size();
    raw.resize(at + chunk);
    const ssize_t n = ::read(fd, raw.data() + at, chunk);
    if (n < 0 && errno == EINTR) {
      // Drops the unfilled chunk before retrying an interrupted read; otherwise its zero bytes
      // would count as data.
      raw.resize(at);
      continue;
    }
    if (n < 0) {
      error = name + ": read error: " + std::strerror(errno);
      return false;
    }
    raw.resize(at + size_t(n));
    if (n == 0) break;
    if (raw.size() > limit) {
      error = name + ": reads on past " + std::to_string(limit) +
              " bytes, the limit for compressed files (raise it with KESTRIN_MAX_INFLATED_MB)";
      return false;
    }
  }
  // Growth during reading is accepted, since the loop runs until read() returns 0, but a shortfall
  // against the initial size is an error.
  if (regular && raw.size() < uint64_t(st.st_size)) {
    error = name + ": read error: the file got shorter while it was read";
    return false;
  }
  // The caller's string is replaced only on success; every failure above leaves it untouched.
  data = std::move(raw);
  return true;
}

} // namespace kst
