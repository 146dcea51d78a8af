// Faults of reading and writing found by probing with inputs the other tests do not try:
// nesting that costs memory without bound, many keys that cost quadratic time, text that is
// not UTF-8 in a view state.
#include <kestrin/DataSetJson.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using kst::DataSet;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string nested(size_t depth, const std::string& open, const std::string& close,
                   const std::string& inside) {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inside.size());
  for (size_t i = 0; i < depth; ++i)
    text += open;
  text += inside;
  for (size_t i = 0; i < depth; ++i)
    text += close;
  return text;
}

// Nesting is refused as it is read, with the place it went too deep, in graph JSON, projects
// and view states; a deep but sane tree still reads.
TEST(Reliability, DeepJsonNestingIsRefusedWithItsPathBeforeItCostsMemory) {
  const auto graphJson = kst::importGraphData(nested(3'000'000, "[", "]", ""), "json", "deep");
  ASSERT_FALSE(graphJson);
  EXPECT_TRUE(has(graphJson.error, "deep: malformed JSON: nested deeper than")) << graphJson.error;
  EXPECT_TRUE(has(graphJson.error, " at /0/0/0/0/0/0/0/0/...(")) << graphJson.error;

  const auto project = kst::importGraphData(
      "{\"kestrinProject\": 1, \"graphs\": " + nested(1000, "[{\"a\": ", "}]", "1") + "}",
      "project", "deep.kstp");
  ASSERT_FALSE(project);
  EXPECT_TRUE(has(project.error, "nested deeper than 512 levels at /graphs/0/a/0/a/"))
      << project.error;

  try {
    kst::dataSetFromJsonText(nested(1000, "{\"d\": ", "}", "1"));
    ADD_FAILURE() << "a state nested 1000 deep was read";
  } catch (const kst::DataSetJsonError& e) {
    EXPECT_TRUE(has(e.what(), "nested deeper than 512 levels at /d/d/d")) << e.what();
  }

  const auto tree = kst::importGraphData(
      nested(20'000, "{\"name\": \"x\", \"children\": [", "]}", "{\"name\": \"leaf\"}"), "json",
      "tree");
  ASSERT_TRUE(tree) << tree.error;
  EXPECT_EQ(tree.graph->numberOfNodes(), 20'001u);
}

// Large sets keep their order, find every key, replace in place and remove; JSON objects
// with as many members read back in order, a repeated key keeping its first place and its
// last value.
TEST(Reliability, ManyKeysKeepTheirOrderInDataSetsAndJsonObjects) {
  const int n = 50'000;
  DataSet d;
  for (int i = n - 1; i >= 0; --i)
    d.set("k" + std::to_string(i), i);
  d.set("k7", -7);
  ASSERT_TRUE(d.remove("k100"));
  EXPECT_FALSE(d.remove("k100"));
  ASSERT_EQ(d.size(), size_t(n - 1));
  int v = 0;
  EXPECT_TRUE(d.get("k7", v) && v == -7);
  EXPECT_TRUE(d.get("k0", v) && v == 0);
  EXPECT_FALSE(d.exist("k100"));
  EXPECT_EQ(d.getValues().front().first, "k" + std::to_string(n - 1));
  EXPECT_EQ(d.getValues().back().first, "k0");

  const DataSet back = kst::dataSetFromJsonText(kst::dataSetToJsonText(d));
  EXPECT_TRUE(back == d);

  std::string text = "{";
  for (int i = 0; i < n; ++i)
    text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  text += "\"k3\": \"last\"}";
  const DataSet read = kst::dataSetFromJsonText(text);
  ASSERT_EQ(read.size(), size_t(n));
  EXPECT_EQ(read.getValues()[3].first, "k3");
  std::string last;
  EXPECT_TRUE(read.get("k3", last) && last == "last");
  EXPECT_EQ(read.getValues()[n - 1].first, "k" + std::to_string(n - 1));
}

// Text that is not UTF-8 in a state (a selected property's name) is written in the encoding
// that the project files use for such names and reads back byte for byte; a nested set that
// would read as that encoding stays a set.
TEST(Reliability, NonUtf8NamesRoundTripThroughStates) {
  DataSet properties;
  properties.set("prop0", std::string("bad\xff name"));
  DataSet lookalike;
  lookalike.set("base64", std::string("AAAA"));
  DataSet state;
  state.set("selectedProperties", properties);
  state.set("lookalike", lookalike);
  const std::string text = kst::dataSetToJsonText(state);
  EXPECT_TRUE(has(text, "\"base64\"")) << text;
  const DataSet back = kst::dataSetFromJsonText(text);
  EXPECT_TRUE(back == state) << text;

  DataSet badKey;
  badKey.set("key\xfe", 1);
  EXPECT_THROW(kst::dataSetToJsonText(badKey), kst::DataSetJsonError);
}

// Quoted CSV fields may hold control characters; only a NUL byte makes a file binary.
TEST(Reliability, CsvWithControlCharactersInQuotedFieldsReads) {
  for (const char c : {'\x01', '\x1b', '\x0b', '\x0c'}) {
    SCOPED_TRACE(int(c));
    const auto r = kst::importGraphData(
        std::string("id,parent,note\nr,,\"a") + c + "b\"\nx,r,\"y\"\n", "", "controls");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.graph->numberOfNodes(), 2u);
  }
  const auto nul = kst::importGraphData(std::string("id,parent\nr,\0\n", 13), "", "nul");
  EXPECT_FALSE(nul);
  EXPECT_TRUE(has(nul.error, "binary data")) << nul.error;
}

} // namespace
