// Content tests: each looks at the first bytes of a file (after a UTF-8 byte order mark and
// blanks) for what its format must start with.
#include "Formats.h"

#include <algorithm>
#include <cctype>

namespace kst::io {
namespace {

constexpr size_t window = 4096; // how far the tests look

std::string_view head(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text.substr(0, window);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isWordChar(char c) {
  return std::isalnum((unsigned char)c) || c == '_' || c == '.' || (unsigned char)c >= 0x80;
}

// Skips blanks and the comments of a language: "//" and "/* */" when `cStyle`, lines that
// start with '#' when `hash`.
std::string_view skipBlanks(std::string_view s, bool cStyle, bool hash) {
  for (;;) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
      ++i;
    s.remove_prefix(i);
    if (cStyle && s.substr(0, 2) == "//") {
      s.remove_prefix(std::min(s.size(), s.find('\n')));
    } else if (cStyle && s.substr(0, 2) == "/*") {
      const size_t end = s.find("*/", 2);
      s.remove_prefix(end == std::string_view::npos ? s.size() : end + 2);
    } else if (hash && !s.empty() && s.front() == '#') {
      s.remove_prefix(std::min(s.size(), s.find('\n')));
    } else {
      return s;
    }
  }
}

// The word at the start of `s` (letters, digits, '_', '.'), removed from `s`.
std::string_view takeWord(std::string_view& s) {
  size_t i = 0;
  while (i < s.size() && isWordChar(s[i]))
    ++i;
  std::string_view w = s.substr(0, i);
  s.remove_prefix(i);
  return w;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

// The name of the root element of an XML document ("" when it is not one): the prolog's
// declaration, comments, processing instructions and document type are skipped.
std::string_view xmlRoot(std::string_view s) {
  auto skipPast = [&s](std::string_view marker) {
    const size_t at = s.find(marker);
    s.remove_prefix(at == std::string_view::npos ? s.size() : at + marker.size());
  };
  for (;;) {
    s = skipBlanks(s, false, false);
    if (s.substr(0, 2) == "<?") {
      skipPast("?>");
    } else if (s.substr(0, 4) == "<!--") {
      skipPast("-->");
    } else if (s.substr(0, 2) == "<!") {
      skipPast(">");
    } else if (s.size() > 1 && s[0] == '<') {
      s.remove_prefix(1);
      size_t i = 0;
      while (i < s.size() && (isWordChar(s[i]) || s[i] == ':' || s[i] == '-'))
        ++i;
      return s.substr(0, i);
    } else {
      return {};
    }
  }
}

std::string_view localPart(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

bool looksLikeGraphML(std::string_view text) {
  return localPart(xmlRoot(head(text))) == "graphml";
}

// [strict] (graph|digraph) [ID] '{', keywords in any case.
bool looksLikeDot(std::string_view text) {
  std::string_view s = skipBlanks(head(text), true, true);
  std::string_view w = takeWord(s);
  if (equalsNoCase(w, "strict")) {
    s = skipBlanks(s, true, true);
    w = takeWord(s);
  }
  if (!equalsNoCase(w, "graph") && !equalsNoCase(w, "digraph")) return false;
  s = skipBlanks(s, true, true);
  if (!s.empty() && s.front() == '"') {
    size_t i = 1;
    while (i < s.size() && s[i] != '"')
      i += s[i] == '\\' ? 2 : 1;
    s.remove_prefix(std::min(s.size(), i + 1));
  } else {
    takeWord(s);
  }
  s = skipBlanks(s, true, true);
  return !s.empty() && s.front() == '{';
}

// Key-value pairs ("Creator", "Version", ...) at the top, one of them "graph [".
bool looksLikeGml(std::string_view text) {
  std::string_view s = skipBlanks(head(text), false, true);
  for (int pairs = 0; pairs < 64 && !s.empty(); ++pairs) {
    std::string_view key = takeWord(s);
    if (key.empty() || !std::isalpha((unsigned char)key.front())) return false;
    s = skipBlanks(s, false, true);
    if (s.empty()) return false;
    if (s.front() == '[') return key == "graph";
    if (s.front() == '"') {
      const size_t end = s.find('"', 1);
      if (end == std::string_view::npos) return false;
      s.remove_prefix(end + 1);
    } else {
      const std::string_view value = takeWord(s);
      if (value.empty() && !s.empty() && (s.front() == '-' || s.front() == '+')) {
        s.remove_prefix(1);
        if (takeWord(s).empty()) return false;
      } else if (value.empty()) {
        return false;
      }
    }
    s = skipBlanks(s, false, true);
  }
  return false;
}

bool looksLikeJson(std::string_view text) {
  std::string_view s = skipBlanks(head(text), false, false);
  return !s.empty() && (s.front() == '{' || s.front() == '[');
}

bool looksLikeProject(std::string_view text) {
  return looksLikeJson(text) &&
         head(text).substr(0, 256).find("\"kestrinProject\"") != std::string_view::npos;
}

bool looksLikeDeb822(std::string_view text) {
  std::string_view s = skipBlanks(head(text), false, true);
  return s.substr(0, 8) == "Package:";
}

// Text: no NUL byte. Other control characters are text: quoted CSV fields may hold them.
bool looksLikeCsv(std::string_view text) {
  std::string_view s = head(text);
  if (skipBlanks(s, false, false).empty()) return false;
  return s.find('\0') == std::string_view::npos;
}

std::string recogniseOtherContent(std::string_view data) {
  struct Magic {
    std::string_view bytes;
    const char* what;
  };
  static const Magic magics[] = {
      {"\x89PNG\r\n\x1a\n", "a PNG image"},
      {"\x7f"
       "ELF",
       "an ELF executable or library"},
      {"\x04\x22\x4d\x18", "lz4-compressed data (not supported; decompress it first)"},
      {"PK\x03\x04", "a zip archive"},
      {"%PDF", "a PDF document"},
      {"\xff\xd8\xff", "a JPEG image"},
      {"GIF8", "a GIF image"},
      {"7z\xbc\xaf\x27\x1c", "a 7-Zip archive"},
      {"SQLite format 3", "an SQLite database"},
  };
  for (const Magic& m : magics)
    if (data.substr(0, m.bytes.size()) == m.bytes) return m.what;
  const std::string_view root = xmlRoot(head(data));
  if (!root.empty()) return "an XML document with root element <" + std::string(root) + ">";
  if (!looksLikeCsv(data)) return "binary data";
  return {};
}

} // namespace kst::io
