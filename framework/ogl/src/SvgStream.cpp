/*
 * Writes SVG markup piece by piece into a buffer that is handed to a byte sink whenever it is full
 * enough. An element is begun with open, takes its attributes, and then ends either with close or
 * with content, its inner text or elements, and end. Nothing checks this order, so callers must
 * keep it. A sink failure is remembered and reported by finish, which also hands over the last
 * partial buffer.
 */
#include "SvgStream.h"

#include <kestrin/Types.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace kst {
namespace {

// A threshold, not a limit: a long piece is appended whole before the buffer is flushed.
constexpr size_t ChunkBytes = 64 * 1024;

// Length of the well-formed UTF-8 sequence at s[i] that XML 1.0 allows, 0 when there is none.
size_t xmlCharLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return uint8_t(s[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) return b0 >= 0x20 || b0 == '\t' || b0 == '\n' || b0 == '\r' ? 1 : 0;
  size_t length = 0;
  uint32_t code = 0, least = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF)
    length = 2, code = b0 & 0x1F, least = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF)
    length = 3, code = b0 & 0x0F, least = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4)
    length = 4, code = b0 & 0x07, least = 0x10000;
  else
    return 0;
  // A sequence cut off by the end of the string is rejected before its missing bytes are read.
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // `least` rejects overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes
  // must reach.
  if (code < least || code > 0x10FFFF || surrogate || code == 0xFFFE || code == 0xFFFF) return 0;
  return length;
}

} // namespace

std::string xmlCharacters(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = xmlCharLength(utf8, i);
    if (n == 0) {
      // Only one byte is skipped, so a good character after a broken start survives: C3 41 still
      // yields "A".
      ++i;
      continue;
    }
    out.append(utf8.substr(i, n));
    i += n;
  }
  return out;
}

SvgStream::SvgStream(ByteSink sink) : sink_(std::move(sink)) {
  buffer_.reserve(ChunkBytes + 1024);
}

void SvgStream::flush() {
  // After one failure the sink is not called again, yet the buffer is still cleared, so memory
  // stays bounded while the caller goes on writing.
  if (!failed_ && !buffer_.empty() && !sink_(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
}

void SvgStream::put(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= ChunkBytes) flush();
}

void SvgStream::number(double value) {
  // Far beyond any picture; keeps every number a few dozen characters at most.
  constexpr double far = 1e15;
  // NaN and infinities become 0, since neither is a valid SVG number.
  value = std::isfinite(value) ? std::clamp(value, -far, far) : 0;
  value = std::round(value * 100) / 100;
  if (value == 0) value = 0; // no "-0"
  char digits[64];
  auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    put("0");
    return;
  }
  // "12.50" -> "12.5", "3.00" -> "3"
  while (end > digits && end[-1] == '0')
    --end;
  // The loop above stops at the point, so "100.00" loses its decimals but keeps the zeros before
  // them.
  if (end > digits && end[-1] == '.') --end;
  put(std::string_view(digits, size_t(end - digits)));
}

// Copies unchanged stretches whole and breaks them only where a character must be replaced or, if
// XML does not allow it, dropped. For "a<b" it puts "a", "&lt;" and then "b".
void SvgStream::putEscaped(std::string_view utf8, bool inAttribute) {
  size_t plain = 0; // start of the run of characters written as they are
  auto substitute = [&](size_t i, std::string_view replacement) {
    put(utf8.substr(plain, i - plain));
    put(replacement);
  };
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = xmlCharLength(utf8, i);
    const char c = utf8[i];
    if (n == 0)
      substitute(i, "");
    else if (c == '<')
      substitute(i, "&lt;");
    else if (c == '>')
      substitute(i, "&gt;");
    else if (c == '&')
      substitute(i, "&amp;");
    else if (inAttribute && c == '"')
      substitute(i, "&quot;");
    else if (inAttribute && (c == '\n' || c == '\r' || c == '\t'))
      substitute(i, c == '\n' ? "&#10;" : c == '\r' ? "&#13;" : "&#9;");
    else {
      i += n;
      continue;
    }
    i += n == 0 ? 1 : n;
    plain = i;
  }
  put(utf8.substr(plain));
}

// Leaves the start tag unfinished for attributes to follow. Names are written unescaped, here and
// in the other methods.
SvgStream& SvgStream::open(std::string_view name) {
  put("<");
  put(name);
  return *this;
}

SvgStream& SvgStream::attribute(std::string_view name, double value) {
  put(" ");
  put(name);
  put("=\"");
  number(value);
  put("\"");
  return *this;
}

SvgStream& SvgStream::attribute(std::string_view name, std::string_view text) {
  put(" ");
  put(name);
  put("=\"");
  putEscaped(text, true);
  put("\"");
  return *this;
}

// The hex form carries no alpha, so a translucent colour gets a second attribute: "fill" with
// (255, 128, 0, 128) writes fill="#ff8000" fill-opacity="0.5".
SvgStream& SvgStream::paint(std::string_view name, const Color& color) {
  static const char hex[] = "0123456789abcdef";
  const char value[] = {'#',
                        hex[color.r >> 4],
                        hex[color.r & 15],
                        hex[color.g >> 4],
                        hex[color.g & 15],
                        hex[color.b >> 4],
                        hex[color.b & 15]};
  put(" ");
  put(name);
  put("=\"");
  put(std::string_view(value, sizeof value));
  put("\"");
  if (color.a != 255) {
    put(" ");
    put(name);
    put("-opacity=\"");
    number(color.a / 255.0);
    put("\"");
  }
  return *this;
}

void SvgStream::close() {
  put("/>\n");
}

void SvgStream::content() {
  put(">");
}

// The name must be that of the innermost element still open; no stack of names is kept.
void SvgStream::end(std::string_view name) {
  put("</");
  put(name);
  put(">\n");
}

void SvgStream::text(std::string_view utf8) {
  putEscaped(utf8, false);
}

// Goes out unescaped, so the caller answers for its being well formed.
void SvgStream::markup(std::string_view bytes) {
  put(bytes);
}

// Needed before the result can be judged, as a failure may show only in this last flush. An error
// text already present is kept.
bool SvgStream::finish(std::string& error) {
  flush();
  if (failed_ && error.empty()) error = "cannot write the SVG picture";
  return !failed_;
}

} // namespace kst
