/*
 * Reads numbers with std::from_chars, which ignores the locale. readLeadingNumber does the
 * parsing; readNumber requires it to use up the whole text, and readNumbers repeats it from where
 * the last number ended.
 */
#include "Numbers.h"

#include <charconv>

namespace kst::app {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

size_t readLeadingNumber(std::string_view text, double& value) {
  size_t start = 0;
  while (start < text.size() && isBlank(text[start]))
    ++start;
  // from_chars takes no leading '+', which the C library's reading did.
  size_t at = start < text.size() && text[start] == '+' ? start + 1 : start;
  // Refuses "+-5", which would otherwise be read as -5 once the plus is skipped.
  if (at < text.size() && text[at] == '-' && at > start) return 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data() + at, end, value);
  if (ec != std::errc()) return 0;
  return size_t(p - text.data());
}

bool readNumber(std::string_view text, double& value) {
  double v = 0;
  // Leading blanks are refused here because readLeadingNumber would skip and count them.
  if (text.empty() || isBlank(text.front())) return false;
  if (readLeadingNumber(text, v) != text.size()) return false;
  value = v;
  return true;
}

std::vector<double> readNumbers(std::string_view text) {
  std::vector<double> out;
  size_t at = 0;
  for (;;) {
    while (at < text.size() && (isBlank(text[at]) || text[at] == ',' || text[at] == '\\'))
      ++at;
    if (at == text.size()) break;
    double v = 0;
    const size_t used = readLeadingNumber(text.substr(at), v);
    // Ends the list without an error: "1,2 x 3" gives 1 and 2.
    if (used == 0) break;
    out.push_back(v);
    at += used;
  }
  return out;
}

} // namespace kst::app
