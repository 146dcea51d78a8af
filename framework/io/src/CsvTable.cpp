/*
 * Splits CSV text into views of its fields, kept row after row in one flat array beside the
 * starting line of each record. parse skips blank lines and calls readRecord for the rest, which
 * turns to readQuotedField where a field opens with a quote; both advance the same Cursor. The
 * first record goes to setHeader, and its width is then required of the later ones. Cells point
 * into the caller's data, except fields with doubled quotes, which point into unescaped_.
 */
#include "CsvTable.h"

#include "IoCommon.h"

#include <algorithm>

namespace kst::io {

// Matches exact bytes; of duplicate names the leftmost wins.
size_t CsvTable::column(std::string_view name) const {
  for (size_t i = 0; i < header_.size(); ++i)
    if (header_[i] == name) return i;
  return npos;
}

namespace {

// Where the parser stands: the next byte, the end and the line of the next byte.
struct Cursor {
  const char* p;
  const char* end;
  size_t line;
};

// Where a record's syntax is wrong, and how.
struct SyntaxError {
  const char* at = nullptr;
  std::string what;
};

// Reads *c.p unchecked, so a caller must first know that c.p is before c.end.
bool atCrlf(const Cursor& c) {
  return *c.p == '\r' && c.p + 1 < c.end && c.p[1] == '\n';
}

// A quoted field from its opening quote on, with doubled quotes decoded into `unescaped`.
bool readQuotedField(Cursor& c, std::vector<std::string_view>& record,
                     std::deque<std::string>& unescaped, SyntaxError& failure) {
  const char* open = c.p++;
  const char* start = c.p;
  bool escaped = false;
  for (;;) {
    if (c.p >= c.end) {
      failure = {open, "unterminated quoted field (expected a closing '\"')"};
      return false;
    }
    if (*c.p == '"') {
      if (c.p + 1 < c.end && c.p[1] == '"') {
        escaped = true;
        c.p += 2;
        continue;
      }
      break;
    }
    // Breaks inside quotes count too, or later records would report too low a line.
    if (*c.p == '\n') ++c.line;
    ++c.p;
  }
  std::string_view raw(start, size_t(c.p - start));
  ++c.p; // closing quote
  if (escaped) {
    std::string s;
    s.reserve(raw.size());
    // Keeps the first quote of each pair and steps over the second, so a""b becomes a"b.
    for (size_t i = 0; i < raw.size(); ++i) {
      s += raw[i];
      if (raw[i] == '"') ++i;
    }
    // A deque leaves its elements in place as it grows, so views of earlier strings stay valid; a
    // growing vector would move short strings together with their bytes.
    unescaped.push_back(std::move(s));
    record.push_back(unescaped.back());
  } else {
    record.push_back(raw);
  }
  if (c.p < c.end && *c.p != ',' && *c.p != '\n' && !atCrlf(c) &&
      !(*c.p == '\r' && c.p + 1 == c.end)) {
    failure = {c.p, "expected ',' or the end of the line after a closing quote"};
    return false;
  }
  return true;
}

// The fields of one record, up to and including its line break.
bool readRecord(Cursor& c, std::vector<std::string_view>& record,
                std::deque<std::string>& unescaped, SyntaxError& failure) {
  record.clear();
  for (;;) {
    if (c.p < c.end && *c.p == '"') {
      if (!readQuotedField(c, record, unescaped, failure)) return false;
    } else {
      const char* start = c.p;
      while (c.p < c.end && *c.p != ',' && *c.p != '\n')
        ++c.p;
      const char* stop = c.p;
      // A CR is dropped just before LF or at the end of the data; in "a\rb" it stays part of the
      // field.
      if (stop > start && stop[-1] == '\r' && (c.p == c.end || *c.p == '\n')) --stop;
      record.emplace_back(start, size_t(stop - start));
    }
    // A comma calls for another field even at the end of the data: "a," gives "a" and an empty
    // field.
    if (c.p < c.end && *c.p == ',') {
      ++c.p;
      continue;
    }
    // A CR still here follows a quoted field, since the unquoted branch reads past its own.
    if (c.p < c.end && *c.p == '\r') ++c.p;
    if (c.p < c.end && *c.p == '\n') {
      ++c.p;
      ++c.line;
    }
    return true;
  }
}

} // namespace

bool CsvTable::parse(std::string_view data, const std::string& name) {
  cells_.clear();
  lines_.clear();
  header_.clear();
  unescaped_.clear();
  const size_t base = data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const char* const begin = data.data();
  Cursor c{begin + base, begin + data.size(), 1};
  std::vector<std::string_view> record;
  bool first = true;

  auto fail = [&](const char* at, const std::string& what) {
    error_ = positionOf(data, size_t(at - begin), name) + ": " + what;
    return false;
  };

  while (c.p < c.end) {
    // A blank line (or the end after a final line break) holds no record.
    if (*c.p == '\n' || atCrlf(c)) {
      c.p += *c.p == '\n' ? 1 : 2;
      ++c.line;
      continue;
    }
    const size_t recordLine = c.line;
    const char* recordStart = c.p;
    SyntaxError failure;
    if (!readRecord(c, record, unescaped_, failure)) return fail(failure.at, failure.what);
    if (first) {
      setHeader(record, c.p, c.end);
      first = false;
      continue;
    }
    if (record.size() != header_.size())
      return fail(recordStart, "expected " + std::to_string(header_.size()) +
                                   " fields as in the header, found " +
                                   std::to_string(record.size()));
    // The width check above keeps the array rectangular, which cell() relies on when it computes
    // row * columns + column.
    cells_.insert(cells_.end(), record.begin(), record.end());
    lines_.push_back(recordLine);
  }
  if (first) return fail(c.p, "expected a header row");
  return true;
}

void CsvTable::setHeader(const std::vector<std::string_view>& record, const char* rest,
                         const char* end) {
  // An empty name is replaced by its position counted from 1: the header "a,,c" yields "a",
  // "column 2" and "c".
  for (size_t i = 0; i < record.size(); ++i) {
    std::string h(trim(record[i]));
    header_.push_back(h.empty() ? "column " + std::to_string(i + 1) : h);
  }
  // Line breaks bound the records still to come.
  const size_t breaks = size_t(std::count(rest, end, '\n')) + 1;
  lines_.reserve(breaks);
  cells_.reserve(breaks * header_.size());
}

} // namespace kst::io
