/*
 * Parses CSV text in one pass into a flat, row by row array of string views. Fields point straight
 * into the caller's data, except those with doubled quotes, whose decoded text lives in
 * unescaped_. The first record becomes the header and fixes the width that later records must
 * match, which is what lets cell() find a field by multiplication. A failed parse sets error_ and
 * may leave the rows read before it in place.
 */
#include "CsvTable.h"

#include "IoCommon.h"

#include <algorithm>

namespace kst::io {

// Compares names exactly, case included; of several columns with the same name the first wins.
size_t CsvTable::column(std::string_view name) const {
  for (size_t i = 0; i < header_.size(); ++i)
    if (header_[i] == name) return i;
  return npos;
}

bool CsvTable::parse(std::string_view data, const std::string& name) {
  cells_.clear();
  lines_.clear();
  header_.clear();
  unescaped_.clear();
  const size_t base = data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const char* const begin = data.data();
  const char* p = begin + base;
  const char* const end = begin + data.size();
  size_t line = 1;
  std::vector<std::string_view> record;
  bool first = true;

  auto fail = [&](const char* at, const std::string& what) {
    error_ = positionOf(data, size_t(at - begin), name) + ": " + what;
    return false;
  };

  while (p < end) {
    // A blank line (or the end after a final line break) holds no record.
    if (*p == '\n' || (*p == '\r' && p + 1 < end && p[1] == '\n')) {
      p += *p == '\n' ? 1 : 2;
      ++line;
      continue;
    }
    // Kept from before the fields are read, because line breaks inside quotes advance `line`.
    const size_t recordLine = line;
    const char* recordStart = p;
    record.clear();
    for (;;) {
      if (p < end && *p == '"') {
        const char* open = p++;
        const char* start = p;
        bool escaped = false;
        for (;;) {
          // Reported at the opening quote, as the end of the data would say little about where the
          // mistake is.
          if (p >= end) return fail(open, "unterminated quoted field (expected a closing '\"')");
          if (*p == '"') {
            if (p + 1 < end && p[1] == '"') {
              escaped = true;
              p += 2;
              continue;
            }
            break;
          }
          if (*p == '\n') ++line;
          ++p;
        }
        std::string_view raw(start, size_t(p - start));
        ++p; // closing quote
        if (escaped) {
          std::string s;
          s.reserve(raw.size());
          // Quotes occur in `raw` only in pairs, so the extra step skips the second of each: a""b
          // becomes a"b.
          for (size_t i = 0; i < raw.size(); ++i) {
            s += raw[i];
            if (raw[i] == '"') ++i;
          }
          // A deque leaves earlier strings where they are when it grows, so the views already
          // taken of them stay valid; a vector could move them.
          unescaped_.push_back(std::move(s));
          record.push_back(unescaped_.back());
        } else {
          record.push_back(raw);
        }
        if (p < end && *p != ',' && *p != '\n' && !(*p == '\r' && p + 1 < end && p[1] == '\n') &&
            !(*p == '\r' && p + 1 == end))
          return fail(p, "expected ',' or the end of the line after a closing quote");
      } else {
        const char* start = p;
        while (p < end && *p != ',' && *p != '\n')
          ++p;
        const char* stop = p;
        if (stop > start && stop[-1] == '\r' && (p == end || *p == '\n')) --stop;
        record.emplace_back(start, size_t(stop - start));
      }
      if (p < end && *p == ',') {
        // A comma calls for one more field even at the end of the data: "1," gives "1" and an
        // empty field.
        ++p;
        continue;
      }
      // A carriage return can still be here only after a closing quote; the unquoted branch has
      // already stepped over it.
      if (p < end && *p == '\r') ++p;
      if (p < end && *p == '\n') {
        ++p;
        ++line;
      }
      break;
    }
    if (first) {
      for (size_t i = 0; i < record.size(); ++i) {
        std::string h(trim(record[i]));
        header_.push_back(h.empty() ? "column " + std::to_string(i + 1) : h);
      }
      first = false;
      // Line breaks bound the records still to come.
      size_t breaks = size_t(std::count(p, end, '\n')) + 1;
      // Breaks inside quotes are counted too, so this can only be too much: 1000 breaks and 4
      // columns reserve 1001 lines and 4004 cells.
      lines_.reserve(breaks);
      cells_.reserve(breaks * header_.size());
      continue;
    }
    if (record.size() != header_.size())
      return fail(recordStart, "expected " + std::to_string(header_.size()) +
                                   " fields as in the header, found " +
                                   std::to_string(record.size()));
    cells_.insert(cells_.end(), record.begin(), record.end());
    lines_.push_back(recordLine);
  }
  if (first) return fail(p, "expected a header row");
  return true;
}

} // namespace kst::io
