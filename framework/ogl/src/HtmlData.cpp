/*
 * Turns a scene into the single JSON object that the explorer page reads. sceneDataJson fixes one
 * ViewTransform for the requested size, then passes it with the scene data to the put functions,
 * which append their columns to a shared Columns writer. Geometry is therefore written in page
 * pixels of that first framing. Columns of one group run in parallel, so entry i of each describes
 * the same node, edge or label, with several values per entry for boxes and colours. Lists of
 * varying length are flattened into one point array plus a column of start offsets.
 */
#include "HtmlData.h"

#include "LabelPainter.h"
#include "SceneData.h"
#include "TextureCache.h"
#include "ViewTransform.h"

#include <kestrin/ColorMapping.h>
#include <kestrin/DrawnTree.h>
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Style.h>

#include <QBuffer>
#include <QImage>
#include <QString>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace kst {

// Columns::array writes the vectors' memory as it lies, without swapping bytes.
static_assert(std::endian::native == std::endian::little,
              "the page's typed arrays are read as little-endian");

namespace {

// Glyph codes of the page's script.
enum PageShape : uint8_t { PageSquare = 0, PageCircle = 1, PageWindow = 2, PagePolygon = 3 };

// These numbers are a contract with the page's script. A polygon without an outline index is sent
// as a square, and so is any shape without a case of its own.
uint8_t pageShape(const NodeItem& item) {
  switch (item.shape) {
  case CircleGlyphId:
    return PageCircle;
  case WindowGlyphId:
    return PageWindow;
  case PolygonGlyphId:
    return item.polygon >= 0 ? PagePolygon : PageSquare;
  default:
    return PageSquare;
  }
}

// Columns of one JSON object, written in order.
class Columns {
public:
  Columns() { json_ += '{'; }
  // The raw view does not copy the vector; toBase64 makes the lasting copy within the same
  // statement. T must be a plain numeric type, as its bytes are written directly. An empty vector
  // becomes an empty string.
  template <typename T> void array(const char* name, const std::vector<T>& values) {
    key(name);
    json_ += '"';
    json_ += QByteArray::fromRawData(reinterpret_cast<const char*>(values.data()),
                                     int(values.size() * sizeof(T)))
                 .toBase64();
    json_ += '"';
  }
  void number(const char* name, double value) {
    key(name);
    // JSON has no NaN or infinity, so these become null. 17 significant digits bring a double back
    // exactly, and a bool passed in arrives as 1 or 0.
    json_ += std::isfinite(value) ? QByteArray::number(value, 'g', 17) : QByteArray("null");
  }
  void text(const char* name, const QByteArray& value) {
    key(name);
    json_ += jsonString(value);
  }
  void texts(const char* name, const std::vector<QByteArray>& values) {
    key(name);
    json_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) json_ += ',';
      json_ += jsonString(values[i]);
    }
    json_ += ']';
  }
  // Closes the object, so it has to be the last call, made once.
  QByteArray done() {
    json_ += '}';
    return json_;
  }

private:
  // Anything longer than the opening brace means a member came before, so a comma is due. Names
  // are written without escaping and must be plain literals.
  void key(const char* name) {
    if (json_.size() > 1) json_ += ',';
    json_ += '"';
    json_ += name;
    json_ += "\":";
  }
  QByteArray json_;
};

// Four bytes per colour, so entry i of a colour column starts at byte 4 * i.
void putColor(std::vector<uint8_t>& out, const Color& c) {
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

QByteArray pngDataUri(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + png.toBase64();
}

// Parents of the drawn nodes, by index into d.nodes (-1: top), and the leaves' measures.
void treeColumns(const SceneData& d, const DrawnTree* tree, std::vector<int32_t>& parent,
                 std::vector<double>& measure) {
  parent.assign(d.nodes.size(), -1);
  // NaN marks a node without a measure. It survives here because the column is stored as raw
  // doubles, whereas Columns::number would turn it into null.
  measure.assign(d.nodes.size(), std::nan(""));
  if (!tree) return;
  // Translates a node's id into its position in d.nodes, giving -1 for an invalid node, an id
  // beyond the table or a node that has no entry there.
  auto indexOf = [&](node n) -> int32_t {
    if (!n.isValid() || n.id >= d.nodeIndexById.size()) return -1;
    const uint32_t i = d.nodeIndexById[n.id];
    return i == INVALID_ID ? -1 : int32_t(i);
  };
  for (size_t k = 0; k < tree->nodes.size(); ++k) {
    const int32_t i = indexOf(tree->nodes[k]);
    if (i < 0) continue;
    // The tree's three lists run in parallel. A parent that is not among the drawn nodes gives -1,
    // so its child appears as a top node.
    parent[size_t(i)] = indexOf(tree->parents[k]);
    measure[size_t(i)] = tree->measures[k];
  }
}

} // namespace

QByteArray jsonString(const QByteArray& text) {
  const QString s = QString::fromUtf8(text);
  QByteArray out;
  out.reserve(text.size() + 2);
  out += '"';
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u == '"' || u == '\\') {
      out += '\\';
      out += char(u);
    } else if (u < 0x20 || u == '<' || u == '>' || u == '&' || u == 0x2028 || u == 0x2029 ||
               c.isSurrogate() || u == 0x7f) {
      // Six characters and the terminating zero take 7 of the 8 bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
      out += escape;
    } else if (u < 0x80) {
      out += char(u);
    } else {
      out += QString(c).toUtf8();
    }
  }
  out += '"';
  return out;
}

namespace {

void putNodes(Columns& out, const SceneData& d, const ViewTransform& v) {
  // Nodes, in drawing order; boxes in page pixels at the first framing: x, y of the top-left
  // corner, width, height.
  const size_t n = d.nodes.size();
  std::vector<float> box;
  std::vector<uint8_t> shape, fill, border;
  std::vector<float> borderWidth;
  std::vector<int32_t> polygon, texture;
  box.reserve(4 * n);
  for (const NodeItem& item : d.nodes) {
    // The item stores its centre and full size in scene units, the page wants the top-left corner
    // in pixels. A centre mapped to (100, 50) with size 10 by 4 at zoom 2 gives the box 90, 46,
    // 20, 8.
    const QPointF c = v.map(item.center);
    const double w = item.w * v.zoom, h = item.h * v.zoom;
    box.insert(box.end(), {float(c.x() - w / 2), float(c.y() - h / 2), float(w), float(h)});
    shape.push_back(pageShape(item));
    putColor(fill, item.fill);
    float width = 0;
    Color color;
    nodeBorder(item, d, v.zoom, width, color);
    putColor(border, color);
    borderWidth.push_back(width);
    // Only polygons keep their index, which counts outlines in the order putPolygonsAndTextures
    // writes them; other shapes get -1.
    polygon.push_back(item.shape == PolygonGlyphId ? item.polygon : -1);
    texture.push_back(item.texture);
  }
  out.number("nodeCount", double(n));
  out.array("box", box);
  out.array("shape", shape);
  out.array("fill", fill);
  out.array("border", border);
  out.array("borderWidth", borderWidth);
  out.array("polygon", polygon);
  out.array("texture", texture);
}

void putPolygonsAndTextures(Columns& out, const SceneData& d, const ViewTransform& v) {
  // Starts with 0 and gains one end per outline, so outline k covers the points from entry k up
  // to, but not including, entry k + 1. A triangle and a square give 0, 3, 7. The division by 2
  // turns a count of floats into a count of points.
  std::vector<uint32_t> polygonStart{0};
  std::vector<float> polygonPoints;
  for (const PolygonItem& p : d.polygons) {
    for (const Coord& c : p.outline) {
      const QPointF q = v.map(c);
      polygonPoints.insert(polygonPoints.end(), {float(q.x()), float(q.y())});
    }
    polygonStart.push_back(uint32_t(polygonPoints.size() / 2));
  }
  out.array("polygonStart", polygonStart);
  out.array("polygonPoints", polygonPoints);

  std::vector<QByteArray> textures;
  for (const std::string& path : d.texturePaths) {
    const QImage& image = textureImage(path);
    // An image that did not load still takes a slot as an empty string, so later entries keep the
    // positions of their paths.
    textures.push_back(image.isNull() ? QByteArray() : pngDataUri(image));
  }
  out.texts("textures", textures);
}

void putEdges(Columns& out, const SceneData& d, const ViewTransform& v, bool edgesShown) {
  const size_t n = d.nodes.size();
  // Edges in the order they are drawn, each with the index of the first node drawn after it:
  // edges and nodes share one z order, and at equal z a node covers an edge.
  std::vector<uint32_t> order;
  if (edgesShown) {
    order.resize(d.edges.size());
    std::iota(order.begin(), order.end(), 0u);
    // The stable sort leaves edges of equal z in their stored order. With edges hidden the order
    // stays empty, and the columns are still written, edgeStart holding just its 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return d.edges[a].z < d.edges[b].z; });
  }
  std::vector<uint32_t> edgeStart{0}, edgeBefore;
  std::vector<float> edgePoints, edgeWidth;
  std::vector<uint8_t> edgeColor;
  size_t nextNode = 0;
  for (uint32_t k : order) {
    const EdgeItem& e = d.edges[k];
    // A line needs two points. Skipped edges leave no entry in any column, so positions here can
    // differ from those in d.edges.
    if (e.pointCount < 2) continue;
    // Merges two lists that both rise in z, which is why nextNode never goes back; it relies on
    // d.nodes being sorted by z. With nodes at z 0, 1 and 2, an edge at z 1 gets 1 and is drawn
    // before the second node, while an edge at z 5 gets 3, after them all.
    while (nextNode < n && !(e.z <= d.nodes[nextNode].center.z))
      ++nextNode;
    edgeBefore.push_back(uint32_t(nextNode));
    for (uint32_t i = 0; i < e.pointCount; ++i) {
      const QPointF q = v.map(d.edgePoints[e.firstPoint + i]);
      edgePoints.insert(edgePoints.end(), {float(q.x()), float(q.y())});
    }
    edgeStart.push_back(uint32_t(edgePoints.size() / 2));
    putColor(edgeColor, e.color);
    edgeWidth.push_back(float(e.width * v.zoom));
  }
  out.array("edgeStart", edgeStart);
  out.array("edgePoints", edgePoints);
  out.array("edgeColor", edgeColor);
  out.array("edgeWidth", edgeWidth);
  out.array("edgeBefore", edgeBefore);
}

void putLabels(Columns& out, const SceneData& d, const ViewTransform& v, const Color& background) {
  // Labels in placement order, rooms in page pixels, each in the colour the picture gives it.
  const Color ground = style::over(background, style::White);
  std::vector<QByteArray> labelText;
  std::vector<uint32_t> labelNode;
  std::vector<uint8_t> labelColor, labelSize, labelFitted;
  std::vector<float> labelBand, labelPathHeight, labelPathLength;
  std::vector<int32_t> labelPath;
  for (const LabelItem& l : d.labels) {
    labelText.push_back(l.text.toUtf8());
    labelNode.push_back(l.nodeIndex);
    putColor(labelColor, labelColour(l, d, v.zoom, ground));
    // The column holds bytes, so without the clamp a size of 300 would wrap to 44. The size is not
    // multiplied by the zoom, unlike the band and path measures below.
    labelSize.push_back(uint8_t(std::clamp(l.fontSize, 1, 255)));
    labelFitted.push_back(l.fitted);
    labelBand.push_back(float(l.band * v.zoom));
    labelPath.push_back(l.path);
    labelPathHeight.push_back(float(l.pathHeight * v.zoom));
    labelPathLength.push_back(float(l.pathLength * v.zoom));
  }
  out.texts("labelText", labelText);
  out.array("labelNode", labelNode);
  out.array("labelColor", labelColor);
  out.array("labelSize", labelSize);
  out.array("labelFitted", labelFitted);
  out.array("labelBand", labelBand);
  out.array("labelPath", labelPath);
  out.array("labelPathHeight", labelPathHeight);
  out.array("labelPathLength", labelPathLength);
  // Same offset scheme as polygonStart, here for the curves that labels run along.
  std::vector<uint32_t> pathStart{0};
  std::vector<float> pathPoints;
  for (const std::vector<Coord>& path : d.labelPaths) {
    for (const Coord& c : path) {
      const QPointF q = v.map(c);
      pathPoints.insert(pathPoints.end(), {float(q.x()), float(q.y())});
    }
    pathStart.push_back(uint32_t(pathPoints.size() / 2));
  }
  out.array("labelPathStart", pathStart);
  out.array("labelPathPoints", pathPoints);
}

void putLegend(Columns& out, const ColorLegend* legend) {
  std::vector<QByteArray> legendNames;
  std::vector<uint8_t> legendColors;
  // Without a legend the loop runs over an empty list, and the calls below write empty or zero
  // values, so the page finds the same keys either way.
  for (const auto& [name, color] : legend ? legend->entries : decltype(legend->entries){}) {
    legendNames.push_back(QByteArray::fromStdString(name));
    putColor(legendColors, color);
  }
  out.text("legendTitle", legend ? QByteArray::fromStdString(legend->title) : QByteArray());
  out.number("legendNumeric", legend && legend->numeric);
  out.number("legendMin", legend ? legend->min : 0);
  out.number("legendMax", legend ? legend->max : 0);
  out.texts("legendNames", legendNames);
  out.array("legendColors", legendColors);
}

} // namespace

QByteArray sceneDataJson(const GlScene& scene, QSize size, const QByteArray& title,
                         const ColorLegend* legend) {
  const ViewTransform v = ViewTransform::of(scene, size);
  Columns out;
  out.number("version", 1);
  out.text("title", title);
  out.number("width", v.width);
  out.number("height", v.height);
  const Color bg = scene.getBackgroundColor();
  std::vector<uint8_t> background;
  putColor(background, bg);
  out.array("background", background);

  const GlGraphComposite* composite = scene.getGlGraphComposite();
  // Stands in when the scene has no composite, so the code below runs unchanged and writes empty
  // columns. It is static because d is a reference and needs an object that outlives this
  // statement.
  static const SceneData empty;
  const SceneData& d = composite ? sceneDataOf(*composite) : empty;
  const GlGraphRenderingParameters params =
      composite ? composite->getRenderingParameters() : GlGraphRenderingParameters();
  out.number("showNodes", params.isDisplayNodes());
  out.number("showEdges", params.isDisplayEdges());
  out.number("showLabels", params.isDisplayLabels());
  out.number("labelScaled", params.isLabelScaled());
  out.number("labelDensity", params.getLabelsDensity());
  // Label sizes below 8 are raised to 8 here; the maximum is passed on as it is.
  out.number("labelMin", std::max(8, params.getMinSizeOfLabel()));
  out.number("labelMax", params.getMaxSizeOfLabel());

  putNodes(out, d, v);
  putPolygonsAndTextures(out, d, v);
  std::vector<int32_t> parent;
  std::vector<double> measure;
  const DrawnTree* tree = composite ? composite->drawnTree() : nullptr;
  // Called even without a tree: both columns then still have one entry per node, filled with -1
  // and NaN.
  treeColumns(d, tree, parent, measure);
  out.array("parent", parent);
  out.array("measure", measure);
  out.text("measureName", tree ? QByteArray::fromStdString(tree->measureName) : QByteArray());
  out.text("rootLabel", tree ? QByteArray::fromStdString(tree->rootLabel) : QByteArray());

  // Hidden edges are left out of the data altogether, whereas nodes and labels are written
  // whatever their show flags say.
  putEdges(out, d, v, params.isDisplayEdges());
  putLabels(out, d, v, bg);
  putLegend(out, legend);
  return out.done();
}

} // namespace kst
