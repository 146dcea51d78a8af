// The streaming SVG writer: what it escapes and drops, how it writes numbers, and that a
// picture goes out in chunks as it is drawn, never as one document.
#include "SvgStream.h"
#include "TestScenes.h"

#include <gtest/gtest.h>

namespace kst::test {
namespace {

std::string written(const std::function<void(SvgStream&)>& write) {
  std::string out;
  SvgStream svg([&out](const char* data, size_t size) {
    out.append(data, size);
    return true;
  });
  write(svg);
  std::string error;
  EXPECT_TRUE(svg.finish(error)) << error;
  return out;
}

TEST(SvgStream, EscapesMarkupAndDropsWhatXmlCannotHold) {
  struct Case {
    std::string in, text, attribute;
  };
  const Case cases[] = {
      {"a<b>c", "a&lt;b&gt;c", "a&lt;b&gt;c"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      {"\"q\" 'x'", "\"q\" 'x'", "&quot;q&quot; 'x'"},
      {"line\nbreak\ttab", "line\nbreak\ttab", "line&#10;break&#9;tab"},
      {"x\x01y\x1b\x7fz", "xy\x7fz", "xy\x7fz"}, // C0 controls go, DEL is allowed
      {"caf\xc3\xa9 \xf0\x9f\x8c\xb3", "caf\xc3\xa9 \xf0\x9f\x8c\xb3",
       "caf\xc3\xa9 \xf0\x9f\x8c\xb3"},
      {"bad\xff\xfe", "bad", "bad"},           // not UTF-8
      {"\xc0\xaf/", "/", "/"},                 // overlong
      {"\xed\xa0\x80s", "s", "s"},             // a surrogate
      {"\xef\xbf\xbe\xef\xbf\xbf.", ".", "."}, // U+FFFE, U+FFFF
      {"cut\xe2\x82", "cut", "cut"},           // truncated at the end
      {std::string("nul\0l", 5), "null", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(written([&](SvgStream& s) { s.text(c.in); }), c.text);
    EXPECT_EQ(written([&](SvgStream& s) { s.open("t").attribute("a", c.in).close(); }),
              "<t a=\"" + c.attribute + "\"/>\n");
    EXPECT_EQ(xmlCharacters(c.in), written([&](SvgStream& s) { s.markup(xmlCharacters(c.in)); }));
  }
}

TEST(SvgStream, WritesNumbersWithoutTheLocaleAndWithinBounds) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {3, "3"},
      {12.5, "12.5"},
      {-0.001, "0"},
      {2.345678, "2.35"},
      {-7.1, "-7.1"},
      {1e300, "1000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(written([&](SvgStream& s) { s.number(value); }), text) << value;
  EXPECT_EQ(
      written([](SvgStream& s) { s.open("r").paint("fill", Color(0x12, 0xab, 0xef, 51)).close(); }),
      "<r fill=\"#12abef\" fill-opacity=\"0.2\"/>\n");
}

// The sink gets the picture in bounded chunks while it is drawn; one that fails stops it.
TEST(Reliability, SvgIsWrittenInChunksNotAsOneDocument) {
  SceneFixture f(800, 600);
  for (int i = 0; i < 20000; ++i)
    f.addBox(Coord(float(i % 200), float(i / 200), 0), Size(0.8f, 0.8f, 0), Color(200, 30, 30));
  f.scene.centerScene();
  size_t chunks = 0, largest = 0, total = 0;
  std::string error;
  ASSERT_TRUE(writeSceneImage(
      f.scene, "svg", QSize(800, 600),
      [&](const char*, size_t size) {
        ++chunks, largest = std::max(largest, size), total += size;
        return true;
      },
      error))
      << error;
  EXPECT_GT(chunks, 10u);
  EXPECT_LT(largest, size_t(128) << 10);
  EXPECT_GT(total, 20000u * 40);

  size_t calls = 0;
  EXPECT_FALSE(writeSceneImage(
      f.scene, "svg", QSize(800, 600), [&](const char*, size_t) { return ++calls, false; }, error));
  EXPECT_EQ(calls, 1u) << "writes go on after a failure";
  EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace kst::test
