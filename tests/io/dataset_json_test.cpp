// DataSets as JSON: every value type reads back with its type, the order of keys is kept,
// and malformed input is an error that names the place.
#include <kestrin/DataSetJson.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using kst::DataSet;

namespace {

TEST(DataSetJson, EveryValueReadsBackWithItsTypeAndOrder) {
  // This set has the very keys that a typed value uses in the JSON, "type" and "value". It must
  // come back as a nested DataSet with two entries and not be taken for a typed value.
  DataSet inner;
  inner.set("type", std::string("looks typed"));
  inner.set("value", 3);
  DataSet nested;
  // "z" goes in before "a" so that a reader or writer that sorts keys is caught.
  nested.set("z", true);
  nested.set("a", std::string("caf\xc3\xa9"));
  DataSet d;
  d.set("text", std::string("x"));
  d.set("int", -7);
  d.set("flag", false);
  // JSON has a single number type, so the unsigned 7 needs its type written beside it to come back
  // as unsigned and not as int. NaN below has no JSON number at all.
  d.set("count", 7u);
  d.set("ratio", 0.25);
  d.set("nan", std::nan(""));
  d.set("colour", kst::Color(1, 2, 3, 4));
  d.set("at", kst::Coord(1.5f, -2, 0));
  d.set("size", kst::Size(3, 4, 5));
  d.set("nested", nested);
  d.set("inner", inner);

  const std::string text = kst::dataSetToJsonText(d);
  EXPECT_NE(text.find("\"int\": -7"), std::string::npos) << text;
  EXPECT_NE(text.find("\"nested\": {\n    \"z\": true"), std::string::npos) << text;
  const DataSet back = kst::dataSetFromJsonText(text);
  // Must hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(back.getValues().size(), d.getValues().size());
  for (size_t i = 0; i < d.getValues().size(); ++i) {
    const std::string& key = d.getValues()[i].first;
    EXPECT_EQ(back.getValues()[i].first, key);
    EXPECT_EQ(back.typeName(key), d.typeName(key)) << key;
  }
  double ratio = 0, nan = 0;
  unsigned count = 0;
  kst::Color colour;
  DataSet nestedBack, innerBack;
  ASSERT_TRUE(back.get("ratio", ratio) && back.get("nan", nan) && back.get("count", count) &&
              back.get("colour", colour) && back.get("nested", nestedBack) &&
              back.get("inner", innerBack));
  EXPECT_EQ(ratio, 0.25);
  // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct value.
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(colour, kst::Color(1, 2, 3, 4));
  std::string a;
  EXPECT_TRUE(nestedBack.get("a", a) && a == "caf\xc3\xa9");
  EXPECT_EQ(innerBack.getValues().size(), 2u);
}

TEST(DataSetJson, MalformedInputNamesThePlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Nested keys are joined with dots, as in a.b. The numbers lie just outside what their type
  // holds: 1e400 is beyond a double, 3000000000 is above the int maximum of 2147483647, and 300
  // exceeds a colour component's 255.
  const Case cases[] = {
      {"{\"data\": ", "not JSON"},
      {"{\"n\": 1e400}", "not JSON"},
      {"[1, 2]", "top level: needs an object"},
      {"{\"a\": {\"b\": null}}", "a.b: null is no value"},
      {"{\"a\": [1]}", "a: a list is no value"},
      {"{\"n\": 3000000000}", "n: an integer out of range"},
      {"{\"c\": {\"type\": \"Color\", \"value\": [1, 2, 300, 4]}}", "c: needs colour components"},
      {"{\"u\": {\"type\": \"unsigned\", \"value\": -1}}", "u: needs an unsigned"},
      {"{\"t\": {\"type\": \"Bogus\", \"value\": 1}}", "t: unknown type \"Bogus\""},
  };
  for (const Case& c : cases) {
    try {
      kst::dataSetFromJsonText(c.text);
      // Reached only when the call did not throw.
      ADD_FAILURE() << c.text;
    } catch (const kst::DataSetJsonError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(DataSetJson, DeepNestingIsAnErrorNotACrash) {
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += "{\"d\":";
  // The text is well-formed, with as many closing braces as opening ones, so depth is the only
  // reason to refuse it. Unlimited recursion could overflow the stack and end the whole test
  // process.
  text += "1" + std::string(100000, '}');
  EXPECT_THROW(kst::dataSetFromJsonText(text), kst::DataSetJsonError);
}

} // namespace
