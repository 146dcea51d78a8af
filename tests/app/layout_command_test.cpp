// `kestrin layout` through the real binary: the algorithms' own parameters, options an
// algorithm ignores, weights it clamps, graphs that are not trees, figures that are true.
#include "Kestrin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kst::test {

namespace {

// Five nodes in three levels with the leaves b, c and d. Their weights are -2, nan and 3, so two
// of three are unusable as areas, and their labels are plain text. The tests below count on
// exactly these figures.
const char* tree = "id,parent,weight,label\nroot,,,r\na,root,,a\nb,root,-2,b\nc,a,nan,c\nd,a,3,d\n";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The value of a number field of the JSON line.
double field(const std::string& json, const std::string& name) {
  // Takes the first match, so where a name occurs twice the order in the JSON matters: "height"
  // must give the tree's height of 2, not the drawing's height of 5 that stands in the nested
  // object.
  const size_t at = json.find("\"" + name + "\":");
  // The value starts after two quotes and a colon, hence size + 3: for "height" that is 9
  // characters on. A missing field gives NAN, which compares false with everything, so the
  // EXPECT_EQ and EXPECT_GE checks on it fail instead of passing by chance. std::stod stops at the
  // comma or brace after the number.
  return at == std::string::npos ? NAN : std::stod(json.substr(at + name.size() + 3));
}

} // namespace

TEST(LayoutCommand, ParametersAreListedAndSet) {
  const Result help = kestrin({"help", "layout"});
  ASSERT_EQ(help.code, 0);
  EXPECT_TRUE(has(help.out, "orientation=top-down")) << help.out;
  EXPECT_TRUE(has(help.out, "top-down | left-right"));
  EXPECT_TRUE(has(help.out, "level_spacing=0"));
  // The help must show each parameter with its default, and for orientation the permitted values
  // as well.
  EXPECT_TRUE(has(help.out, "max_thread=0"));

  const QString in = QString::fromStdString(writeFile("tree.csv", tree));
  const Result down = kestrin({"layout", in, "-a", "Improved Walker", "-n", "1"});
  // Mixes --param and -p on one command line: both spellings must work and add up, since the
  // expected width of 21 needs the orientation and the spacing together.
  const Result right = kestrin({"layout", in, "-a", "Improved Walker", "-n", "1", "--param",
                                "orientation=left-right", "-p", "level_spacing=9"});
  ASSERT_EQ(down.code, 0) << down.err;
  ASSERT_EQ(right.code, 0) << right.err;
  // Three levels of unit boxes: 5 tall top-down; 1 + 2 x (1 + 9) wide left-right.
  EXPECT_EQ(field(down.out, "height"), 2);
  // The levels run along the height here and along the width in the other run, so the extent of 4
  // across the levels moves from width to height unchanged.
  EXPECT_TRUE(has(down.out, "\"drawing\":{\"width\":4,\"height\":5}")) << down.out;
  EXPECT_TRUE(has(right.out, "\"drawing\":{\"width\":21,\"height\":4}")) << right.out;
  EXPECT_EQ(field(right.out, "spacing_scale"), 1);

  // A faulty parameter and a fragment of the message it must cause: a misspelt name, a value
  // outside the choices, a number below the range, a fraction for an integer, and a name without a
  // value.
  struct Case {
    QStringList param;
    const char* says;
  };
  for (const Case& c :
       {Case{{"-p", "orientaton=left-right"}, "did you mean \"orientation\"?"},
        Case{{"-p", "orientation=sideways"}, "\"left-right\""},
        Case{{"-p", "level_spacing=-1"}, "from 0 to"}, Case{{"-p", "max_thread=1.5"}, "an integer"},
        Case{{"-p", "level_spacing"}, "give a value"}}) {
    const Result r = kestrin(QStringList{"layout", in, "-a", "Improved Walker"} + c.param);
    // Bad parameters are usage errors and exit with 2. A graph that cannot be laid out exits with
    // 1, as GraphsThatAreNotTrees checks.
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_TRUE(has(r.err, c.says)) << r.err;
  }
}

TEST(LayoutCommand, SaysWhatItIgnoresAndClamps) {
  const QString in = QString::fromStdString(writeFile("tree.csv", tree));
  // An option without effect is reported on standard error but does not fail the run, so both the
  // exit code and the message are checked.
  const Result ignored = kestrin({"layout", in, "-a", "Bubble Tree", "-m", "weight", "-n", "1"});
  ASSERT_EQ(ignored.code, 0) << ignored.err;
  EXPECT_TRUE(has(ignored.err, "Bubble Tree does not weigh leaves: --measure is ignored"));
  const Result clamped =
      kestrin({"layout", in, "-a", "Squarified Tree Map", "-m", "weight", "-n", "1"});
  ASSERT_EQ(clamped.code, 0) << clamped.err;
  // The two are b with -2 and c with nan. The root and a have empty weights but are not leaves, so
  // they must not be counted.
  EXPECT_TRUE(has(clamped.err, "2 leaf weights of \"weight\" are negative, infinite or NaN"))
      << clamped.err;
  const Result text = kestrin({"layout", in, "-a", "SunBurst", "-m", "label", "-n", "1"});
  ASSERT_EQ(text.code, 0) << text.err;
  // A column of text is accepted as the measure too: the run succeeds and says that none of the
  // leaves b, c and d gave a number.
  EXPECT_TRUE(has(text.err, "3 of 3 leaf values of \"label\" (string) are not numbers"))
      << text.err;
}

TEST(LayoutCommand, GraphsThatAreNotTrees) {
  // Nodes are numbered as they first appear: 0 root, 1 a, 2 c, 3 b; c -> a closes a cycle.
  const QString cyclic = QString::fromStdString(
      writeFile("cycle.dot", "digraph { root -> a; a -> c; c -> a; root -> b; b -> c; }"));
  const Result refused = kestrin({"layout", cyclic, "-a", "Tree Radial", "-n", "1"});
  EXPECT_EQ(refused.code, 1);
  // Node 1 is a, reached from root (0) and from c (2). Node 2 has two parents as well, a and b, so
  // the message is expected to name the lower number.
  EXPECT_TRUE(has(refused.err, "node 1 has 2 parents: nodes 0 and 2")) << refused.err;
  EXPECT_TRUE(has(refused.err, "--spanning-tree")) << refused.err;
  const QString ring =
      QString::fromStdString(writeFile("ring.dot", "digraph { x -> y; y -> z; z -> x; w; }"));
  const Result onCycle = kestrin({"layout", ring, "-a", "Tree Radial", "-n", "1"});
  // In the ring x, y and z have one parent each and w has none, so counting parents finds nothing
  // wrong and w even looks like a single root. Only a search for cycles can refuse this graph.
  EXPECT_TRUE(has(onCycle.err, "is on a cycle")) << onCycle.err;

  // The spanning tree from the node of highest degree (c: three edges), or from --root.
  const Result spanned = kestrin({"layout", cyclic, "-a", "Tree Radial", "--spanning-tree", "-n",
                                  "1", "-o", "-", "--format", "graphml"});
  ASSERT_EQ(spanned.code, 0) << spanned.err;
  // With "-o -" the GraphML takes standard output, so the figures are looked for on standard
  // error. The run below has no -o and prints them on standard output.
  EXPECT_TRUE(has(spanned.err, "\"nodes\":4,\"leaves\":2,\"height\":2")) << spanned.err;
  EXPECT_TRUE(has(spanned.out, "viewLayout"));
  const Result rooted = kestrin(
      {"layout", cyclic, "-a", "Improved Walker", "--spanning-tree", "--root", "root", "-n", "1"});
  ASSERT_EQ(rooted.code, 0) << rooted.err;
  // From root, a and b lie one level down and c hangs below one of them. Whichever it is, the
  // other stays a leaf, which gives two leaves and height 2.
  EXPECT_TRUE(has(rooted.out, "\"nodes\":4,\"leaves\":2,\"height\":2")) << rooted.out;
  const Result unknown =
      kestrin({"layout", cyclic, "-a", "Improved Walker", "--spanning-tree", "--root", "nope"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(has(unknown.err, "no node \"nope\"")) << unknown.err;
}

// The Geo Treemap's cells are polygons: measured as polygons, they neither overlap nor
// leave their parents (their bounding boxes do).
TEST(LayoutCommand, GeoTreemapFiguresComeFromItsPolygons) {
  // Builds one root, 6 groups and 12 leaves per group, 79 nodes in all. Each parent's row comes
  // before the rows of its children.
  std::string csv = "id,parent\nroot,\n";
  for (int g = 0; g < 6; ++g) {
    csv += "g" + std::to_string(g) + ",root\n";
    for (int k = 0; k < 12; ++k)
      csv += "g" + std::to_string(g) + "-" + std::to_string(k) + ",g" + std::to_string(g) + "\n";
  }
  const QString in = QString::fromStdString(writeFile("groups.csv", csv));
  const Result r = kestrin({"layout", in, "-a", "Geo Treemap", "-n", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  // A missing figure reads as NAN and fails here, so these zeros are values the command really
  // reported.
  EXPECT_EQ(field(r.out, "sibling_overlaps"), 0) << r.out;
  EXPECT_EQ(field(r.out, "outside_parent"), 0) << r.out;
  EXPECT_GE(field(r.out, "ar_mean"), 1.0);
}

} // namespace kst::test
