/*
 * Decides whether a byte string can stand in a text format as it is, and converts between bytes
 * and base64. xmlCanCarry() screens control bytes first, then relies on isUtf8(). The base64 pair
 * calls neither, so choosing the encoding is left to the caller.
 */
#include "TextEncoding.h"

#include <cstdint>

namespace kst::io {

bool isUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = (unsigned char)s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    uint32_t code, least;
    if ((c & 0xE0) == 0xC0)
      length = 2, code = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0)
      length = 3, code = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0)
      length = 4, code = c & 0x07, least = 0x10000;
    else
      return false;
    if (i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto d = (unsigned char)s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // The bit patterns alone admit forbidden values: C0 80 decodes to 0, below the two-byte least
    // of 0x80, so it is refused as overlong.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool xmlCanCarry(std::string_view s) {
  for (char c : s)
    if ((unsigned char)c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  return isUtf8(s);
}

namespace {
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = uint32_t((unsigned char)bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t((unsigned char)bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= uint32_t((unsigned char)bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    // A short last group is padded: the single byte "M" (0x4D) gives "TQ==".
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
  }
  return out;
}

// Clears `bytes` first and appends while scanning, so after a false return it may hold a decoded
// prefix.
bool base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  uint32_t v = 0;
  int bits = 0;
  size_t padding = 0;
  for (char c : text) {
    int d;
    if (c >= 'A' && c <= 'Z')
      d = c - 'A';
    else if (c >= 'a' && c <= 'z')
      d = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      d = c - '0' + 52;
    else if (c == '+')
      d = 62;
    else if (c == '/')
      d = 63;
    else if (c == '=') {
      ++padding;
      continue;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
      continue;
    else
      return false;
    if (padding) return false;
    // Old bits may shift out of the unsigned `v` harmlessly, since fewer than 8 are pending here;
    // "TQ" gathers 12, emits 0x4D and leaves 4 unused.
    v = (v << 6) | uint32_t(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += char((v >> bits) & 0xFF);
    }
  }
  return padding <= 2;
}

} // namespace kst::io
