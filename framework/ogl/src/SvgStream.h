// A small XML writer for SVG pictures that streams: markup goes out through a sink in chunks
// of a few tens of kilobytes as it is made, so a picture of any size costs the memory of one
// chunk, not of the document. Text and attribute values are escaped; characters that XML
// cannot hold (control characters, broken UTF-8) are dropped. Numbers are written without
// the locale, with at most two decimals. A failed write is kept: later output is dropped and
// finish() reports it.
#pragma once

#include <kestrin/SceneImage.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kst {

struct Color;

class SvgStream {
public:
  explicit SvgStream(ByteSink sink);
  SvgStream(const SvgStream&) = delete;
  SvgStream& operator=(const SvgStream&) = delete;

  // "<name": attributes follow, then close() or content and end(name).
  SvgStream& open(std::string_view name);
  SvgStream& attribute(std::string_view name, double value);
  SvgStream& attribute(std::string_view name, std::string_view text);
  // name="#rrggbb", and name-opacity="a" when not opaque ("fill", "stroke").
  SvgStream& paint(std::string_view name, const Color& color);
  // "/>": an element without content.
  void close();
  // ">": the element's content follows.
  void content();
  void end(std::string_view name);
  void text(std::string_view utf8);
  // Markup of the caller's own, written as it is (it must be well-formed).
  void markup(std::string_view bytes);
  // A number as attributes have it, for values of the caller's own markup (path data).
  void number(double value);

  // Writes what is buffered; false with the sink's message when any write failed.
  bool finish(std::string& error);

private:
  void put(std::string_view bytes);
  void putEscaped(std::string_view utf8, bool inAttribute);
  void flush();

  ByteSink sink_;
  std::string buffer_;
  bool failed_ = false;
};

// `utf8` with what XML cannot hold removed: control characters other than tab, line feed and
// carriage return, and bytes that are not part of well-formed UTF-8.
std::string xmlCharacters(std::string_view utf8);

} // namespace kst
