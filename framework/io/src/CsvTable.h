// An RFC 4180 CSV table: a header row, then records of the same width. Quoted fields may hold
// commas, doubled quotes and line breaks; records end with LF or CRLF; a UTF-8 byte order mark
// is skipped; blank lines are skipped. A quote inside an unquoted field is kept as a
// character. Errors (with line and column): an unterminated quoted field, text after a
// closing quote, a record whose width differs from the header's, no header.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kst::io {

class CsvTable {
public:
  // Parses `data`; false with `error()` set ("name:line:column: ...") on failure. The table
  // refers into `data`, which must outlive it.
  bool parse(std::string_view data, const std::string& name);

  const std::string& error() const { return error_; }
  const std::vector<std::string>& header() const { return header_; }
  size_t rows() const { return lines_.size(); }
  size_t columns() const { return header_.size(); }
  std::string_view cell(size_t row, size_t column) const {
    return cells_[row * header_.size() + column];
  }
  // Line of the file on which a record starts.
  size_t line(size_t row) const { return lines_[row]; }
  // Index of a column by name; npos when absent.
  size_t column(std::string_view name) const;
  static constexpr size_t npos = size_t(-1);

private:
  // Names the columns after the first record; `rest` to `end` is the data still to read.
  void setHeader(const std::vector<std::string_view>& record, const char* rest, const char* end);

  std::vector<std::string_view> cells_;
  std::vector<size_t> lines_;
  std::vector<std::string> header_;
  std::deque<std::string> unescaped_; // fields with doubled quotes, decoded
  std::string error_;
};

} // namespace kst::io
