/*
 * Checks that trim and toLowerAscii act on ASCII characters only and pass the bytes of UTF-8
 * sequences through unchanged.
 */
#include <kestrin/Text.h>

#include <gtest/gtest.h>

#include <string_view>

using kst::toLowerAscii;
using kst::trim;

TEST(Text, TrimDropsEveryAsciiSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"a", "a"},
      {"  a b  ", "a b"},
      {"\r\n1.5\t", "1.5"},
      {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"}, // a UTF-8 no-break space is kept
  };
  for (const Case& c : cases)
    EXPECT_EQ(trim(c.in), c.out) << '"' << c.in << '"';
}

TEST(Text, ToLowerAsciiLeavesOtherBytesAlone) {
  EXPECT_EQ(toLowerAscii("GraphML.GZ"), "graphml.gz");
  // '@' and '[' are the neighbours of 'A' and 'Z', and '`' comes just before 'a', so a range that
  // is off by one fails here.
  EXPECT_EQ(toLowerAscii("Z@[`az"), "z@[`az");
  EXPECT_EQ(toLowerAscii("\xc3\x89T\xc3\x89"), "\xc3\x89t\xc3\x89"); // "ÉTÉ": only the T changes
}
