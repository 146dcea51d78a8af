#include "LabelPainter.h"

#include "SceneData.h"
#include "ViewTransform.h"

#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/QtColor.h>
#include <kestrin/Style.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kst {

namespace {

// QRectF::intersects, inline: the overlap tests of a large scene run it millions of times.
bool intersect(const QRectF& a, const QRectF& b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
         b.top() < a.bottom();
}

// Rectangles of the labels already drawn, bucketed in a grid of `cell`-pixel cells over
// the picture for overlap tests. Parts of rectangles beyond the picture fall into its
// border cells, where the exact test still decides.
class OccupancyGrid {
public:
  OccupancyGrid(double cell, int width, int height)
      : cell_(cell), columns_(std::max(1, int(std::ceil(width / cell)))),
        rows_(std::max(1, int(std::ceil(height / cell)))), cells_(size_t(columns_) * rows_) {}
  bool overlaps(const QRectF& r) const {
    bool hit = false;
    forCells(r, [&](const std::vector<uint32_t>& cell) {
      for (uint32_t i : cell)
        if (!hit && intersect(rects_[i], r)) hit = true;
    });
    return hit;
  }
  bool covers(const QPointF& p) const {
    for (uint32_t i : cells_[size_t(row(p.y())) * columns_ + column(p.x())])
      if (rects_[i].contains(p)) return true;
    return false;
  }
  void add(const QRectF& r) {
    uint32_t index = uint32_t(rects_.size());
    rects_.push_back(r);
    forCells(r, [&](std::vector<uint32_t>& cell) { cell.push_back(index); });
  }

private:
  int column(double x) const { return int(std::clamp(std::floor(x / cell_), 0.0, columns_ - 1.0)); }
  int row(double y) const { return int(std::clamp(std::floor(y / cell_), 0.0, rows_ - 1.0)); }
  template <typename F> void forCells(const QRectF& r, F&& f) const {
    for (int y = row(r.top()); y <= row(r.bottom()); ++y)
      for (int x = column(r.left()); x <= column(r.right()); ++x)
        f(cells_[size_t(y) * columns_ + x]);
  }
  template <typename F> void forCells(const QRectF& r, F&& f) {
    for (int y = row(r.top()); y <= row(r.bottom()); ++y)
      for (int x = column(r.left()); x <= column(r.right()); ++x)
        f(cells_[size_t(y) * columns_ + x]);
  }
  double cell_;
  int columns_, rows_;
  std::vector<QRectF> rects_;
  std::vector<std::vector<uint32_t>> cells_;
};

// The rectangle a label claims for the overlap test: shrunk by a positive density (100:
// nothing), grown by a negative one.
QRectF claimed(const QRectF& r, int density) {
  double f = density >= 0 ? 1.0 - density / 100.0 : 1.0 + (-density) / 100.0;
  QPointF c = r.center();
  return QRectF(c.x() - r.width() * f / 2, c.y() - r.height() * f / 2, r.width() * f,
                r.height() * f);
}

// The label's colour on what is under it: its own where that stands out, black or white
// otherwise.
Color colourOn(const LabelItem& label, const Color& under) {
  return label.ownColor ? style::legibleOn(label.color, under) : style::labelColorOn(under);
}

// No text of n characters is narrower than MinEmsPerChar * n ems.
constexpr double MinEmsPerChar = 0.2;
// No glyph is wider than this many ems, font height taken as the em (a generous bound).
constexpr double MaxEmsPerChar = 2.0;

// A label font with its line height and ascent, asked of the font once: each question to
// the metrics goes through the font engine's lock, and a large scene asks for every label.
struct Font {
  QFont font;
  QFontMetricsF metrics;
  double height, ascent;
  explicit Font(const QFont& f)
      : font(f), metrics(f), height(metrics.height()), ascent(metrics.ascent()) {}
};

// The label font at each pixel size used in one picture, made once.
class FontCache {
public:
  explicit FontCache(const QFont& base) : base_(base) {}
  const Font& at(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it == fonts_.end()) {
      QFont f = base_;
      f.setPixelSize(pixelSize);
      it = fonts_.emplace(pixelSize, std::make_unique<Font>(f)).first;
    }
    return *it->second;
  }

private:
  QFont base_;
  std::unordered_map<int, std::unique_ptr<Font>> fonts_;
};

struct PathPoint {
  QPointF p;
  double s; // arc length from the start
};

// The point at arc length `s` along the polyline.
QPointF pointAt(const std::vector<PathPoint>& path, double s) {
  size_t seg = 1;
  while (seg + 1 < path.size() && path[seg].s < s)
    ++seg;
  const PathPoint &a = path[seg - 1], &b = path[seg];
  const double len = b.s - a.s, t = len > 0 ? std::clamp((s - a.s) / len, 0.0, 1.0) : 0.0;
  return a.p + (b.p - a.p) * t;
}

// Draws `text` centred along the polyline, one glyph at a time, upright.
void drawAlongPath(QPainter& painter, const QFont& font, const QString& text,
                   std::vector<PathPoint>& path) {
  QFontMetricsF fm(font);
  double total = path.back().s, width = fm.horizontalAdvance(text);
  double s = std::max(0.0, (total - width) / 2);
  size_t seg = 1;
  painter.setFont(font);
  for (QChar ch : text) {
    double adv = fm.horizontalAdvance(ch);
    double mid = s + adv / 2;
    while (seg + 1 < path.size() && path[seg].s < mid)
      ++seg;
    const PathPoint &a = path[seg - 1], &b = path[seg];
    double len = b.s - a.s, t = len > 0 ? std::clamp((mid - a.s) / len, 0.0, 1.0) : 0.0;
    QPointF pos = a.p + (b.p - a.p) * t;
    double angle = std::atan2(b.p.y() - a.p.y(), b.p.x() - a.p.x()) * 180 / M_PI;
    painter.save();
    painter.translate(pos);
    painter.rotate(angle);
    painter.drawText(QPointF(-adv / 2, (fm.ascent() - fm.descent()) / 2), QString(ch));
    painter.restore();
    s += adv;
  }
}

// The label font at the 100-pixel reference size.
QFont referenceFont(QFont font) {
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setPixelSize(100);
  return font;
}

// One picture's label placement: what every label is placed against, and the two ways a
// label is placed (along its path, or in or beside its node's box).
struct LabelPass {
  const SceneData& data;
  LabelWidths& widths;
  const ViewTransform& view;
  QPainter& painter;
  const int density;
  const bool scaled;
  const double minSize, maxSize;
  const QRectF screen;
  OccupancyGrid placed;
  const QFont font;
  const QFontMetricsF reference;
  FontCache fonts;
  const Font* currentFont = nullptr;
  const Color ground;

  LabelPass(const SceneData& d, LabelWidths& w, const GlGraphRenderingParameters& parameters,
            const ViewTransform& v, const Color& background, QPainter& p)
      : data(d), widths(w), view(v), painter(p),
        // Labels never overprint one another: a positive density tolerates no overlap either.
        density(std::min(0, parameters.getLabelsDensity())), scaled(parameters.isLabelScaled()),
        minSize(std::max(style::MinLabelPixels, parameters.getMinSizeOfLabel())),
        maxSize(std::max(minSize, double(parameters.getMaxSizeOfLabel()))),
        screen(0, 0, v.width, v.height), placed(32, v.width, v.height),
        font(referenceFont(p.font())), reference(font), fonts(font),
        ground(style::over(background, style::White)) {}

  QRectF claim(const QRectF& r) const {
    return claimed(r.adjusted(-style::LabelGap / 2, -style::LabelGap / 2, style::LabelGap / 2,
                              style::LabelGap / 2),
                   density);
  }

  LabelWidths::Width& widthOf(const LabelItem& label) {
    return widths.of[size_t(&label - data.labels.data())];
  }

  // Each returns whether it drew the label.
  bool paintAlongPath(const LabelItem& label);
  bool paintInBox(const LabelItem& label, QPointF anchor, double w, double h);
  // The size of a label inside its box (h high, px asked for), which may move the box's
  // header band and centre; below minSize when it does not fit.
  double fittedPixels(const LabelItem& label, double h, double px, QRectF& box, QPointF& centre);
};

bool LabelPass::paintAlongPath(const LabelItem& label) {
  std::vector<PathPoint> path;
  const auto& pts = data.labelPaths[size_t(label.path)];
  // Read left to right: reverse a path that runs leftwards.
  bool reverse = pts.back().x < pts.front().x;
  for (size_t i = 0; i < pts.size(); ++i) {
    QPointF p = view.map(pts[reverse ? pts.size() - 1 - i : i]);
    double s = path.empty() ? 0
                            : path.back().s +
                                  std::hypot(p.x() - path.back().p.x(), p.y() - path.back().p.y());
    path.push_back({p, s});
  }
  if (path.back().s <= 0) return false;
  double px = label.pathHeight > 0 ? label.pathHeight * view.zoom * 0.8 : label.fontSize;
  if (widthOf(label).reference < 0)
    widthOf(label).reference = float(reference.horizontalAdvance(label.text));
  const double room = label.pathLength > 0
                          ? std::min(path.back().s, double(label.pathLength) * view.zoom)
                          : path.back().s;
  double fitted = room * 100 / std::max(1.0, double(widthOf(label).reference));
  px = std::min({px, fitted, maxSize, double(style::MaxFittedLabelPixels)});
  if (px < minSize) return false;
  // The text claims squares of its height along the stretch of the path it covers, so
  // that labels on neighbouring rings or sectors are not kept out by a curve's box.
  const double textLength = double(widthOf(label).reference) * px / 100;
  const double start = std::max(0.0, (path.back().s - textLength) / 2);
  std::vector<QRectF> squares;
  bool onScreen = false, free = true;
  for (double at = start; free; at = std::min(at + px / 2, start + textLength)) {
    const QRectF square(pointAt(path, at) - QPointF(px / 2, px / 2), QSizeF(px, px));
    onScreen = onScreen || square.intersects(screen);
    free = !placed.overlaps(claim(square));
    squares.push_back(square);
    if (at >= start + textLength) break;
  }
  if (!free || !onScreen) return false;
  for (const QRectF& square : squares)
    placed.add(claim(square));
  QFont f = font;
  f.setPixelSize(int(std::lround(px)));
  painter.setPen(toQColor(labelColour(label, data, view.zoom, ground)));
  drawAlongPath(painter, f, label.text, path);
  currentFont = nullptr;
  return true;
}

double LabelPass::fittedPixels(const LabelItem& label, double h, double px, QRectF& box,
                               QPointF& centre) {
  // The height bound first: most labels of a large scene stop here, unmeasured.
  const double emHeight = reference.height() / 100;
  double high = box.height() * 0.8 / emHeight;
  if (label.band > 0 && high < minSize && h >= 4 * minSize * emHeight) {
    // A band too thin for its title on a large container: the title goes along the
    // container's top, over its first children.
    box.setHeight(minSize * emHeight / 0.8);
    centre = box.center();
    high = minSize;
  }
  px = scaled ? high : std::min(px, high);
  if (px < minSize) return px;
  if (widthOf(label).reference < 0)
    widthOf(label).reference = float(reference.horizontalAdvance(label.text));
  double textWidth = std::max(1.0, double(widthOf(label).reference));
  return std::min(px, box.width() * 0.9 * 100 / textWidth);
}

bool LabelPass::paintInBox(const LabelItem& label, QPointF anchor, double w, double h) {
  // Containers carry their label in their header band; cells, centred inside; nodes of
  // node-link drawings, beside their glyph.
  const bool beside = !label.fitted;
  if (beside) w = std::max(w, style::MinNodePixels), h = std::max(h, style::MinNodePixels);
  QRectF box(anchor.x() - w / 2, anchor.y() - h / 2, w, h);
  if (label.band > 0) box.setHeight(std::min(h, std::max(label.band * view.zoom, 1.0)));
  QPointF centre = box.center();
  if (!beside && placed.covers(centre)) return false;
  double px = std::max(double(label.fontSize), minSize);
  if (beside) {
    if (scaled) px = std::clamp(box.height() * 0.8, minSize, std::max(minSize, px));
  } else {
    px = fittedPixels(label, h, px, box, centre);
    if (px < minSize) return false;
  }
  px = std::min({px, maxSize, label.fitted ? double(style::MaxFittedLabelPixels) : maxSize});
  const Font& f = fonts.at(std::max(1, int(std::lround(px))));
  const double th = f.height;
  // Before measuring the text (shaping is the costly part): its rectangle holds the
  // vertical line through its centre and lies within MaxEmsPerChar ems per character.
  const double widest = MaxEmsPerChar * f.height * label.text.size();
  if (!QRectF(centre.x() - widest / 2 - (beside ? w : 0), centre.y() - th / 2 - (beside ? h : 0),
              widest + (beside ? 2 * w : 0), th + (beside ? 2 * h : 0))
           .intersects(screen))
    return false;
  if (!beside && placed.overlaps(claim(QRectF(centre.x() - 5e-4, centre.y() - th / 2, 1e-3, th))))
    return false;
  const double gap = style::LabelGap;
  if (beside) {
    // Before measuring: every side is taken already even for the narrowest text of this
    // length (MinEmsPerChar ems per character), as most are in a crowded drawing.
    const double least = MinEmsPerChar * px * label.text.size();
    const QRectF sides[] = {QRectF(box.right() + gap, centre.y() - th / 2, least, th),
                            QRectF(box.left() - gap - least, centre.y() - th / 2, least, th),
                            QRectF(centre.x() - least / 2, box.top() - gap - th, least, th),
                            QRectF(centre.x() - least / 2, box.bottom() + gap, least, th)};
    if (std::all_of(std::begin(sides), std::end(sides),
                    [&](const QRectF& r) { return placed.overlaps(claim(r)); }))
      return false;
  }
  const int pixels = std::max(1, int(std::lround(px)));
  if (widthOf(label).width < 0 || widthOf(label).pixels != pixels) {
    widthOf(label).width = float(f.metrics.horizontalAdvance(label.text));
    widthOf(label).pixels = pixels;
  }
  const double tw = widthOf(label).width;
  QRectF rect(centre.x() - tw / 2, centre.y() - th / 2, tw, th);
  if (beside) {
    // Right of the glyph, else left, above or below it: the first place that is free.
    const QRectF candidates[] = {QRectF(box.right() + gap, centre.y() - th / 2, tw, th),
                                 QRectF(box.left() - gap - tw, centre.y() - th / 2, tw, th),
                                 QRectF(centre.x() - tw / 2, box.top() - gap - th, tw, th),
                                 QRectF(centre.x() - tw / 2, box.bottom() + gap, tw, th)};
    bool found = false;
    for (const QRectF& c : candidates)
      if (c.intersects(screen) && !placed.overlaps(claim(c))) {
        rect = c, found = true;
        break;
      }
    if (!found) return false;
  } else if (!rect.intersects(screen) || placed.overlaps(claim(rect))) {
    return false;
  }
  placed.add(claim(rect));
  if (currentFont != &f) {
    painter.setFont(f.font);
    currentFont = &f;
  }
  painter.setPen(toQColor(labelColour(label, data, view.zoom, ground)));
  painter.drawText(QPointF(rect.left(), rect.top() + f.ascent), label.text);
  return true;
}

} // namespace

Color labelColour(const LabelItem& label, const SceneData& data, double zoom, const Color& ground) {
  // What is under the text: the cell's own fill (a ring's too), the background beside a node,
  // or a window's title band, drawn in its border colour.
  const NodeItem& item = data.nodes[label.nodeIndex];
  Color under = style::over(item.fill, ground);
  if (label.path < 0 && !label.fitted) {
    under = ground;
  } else if (label.path < 0 && item.shape == WindowGlyphId && label.band > 0) {
    float width = 0;
    Color band;
    nodeBorder(item, data, zoom, width, band);
    under = style::over(band, ground);
  }
  return colourOn(label, under);
}

int paintLabels(const SceneData& data, LabelWidths& widths,
                const GlGraphRenderingParameters& parameters, const ViewTransform& view,
                const Color& background, QPainter& painter) {
  if (!parameters.isDisplayLabels() || data.labels.empty()) return 0;
  int drawn = 0;
  LabelPass pass(data, widths, parameters, view, background, painter);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  if (widths.font != pass.font.key() || widths.labelsVersion != data.labelsVersion ||
      widths.of.size() != data.labels.size()) {
    widths.of.assign(data.labels.size(), LabelWidths::Width{});
    widths.font = pass.font.key();
    widths.labelsVersion = data.labelsVersion;
  }

  for (const LabelItem& label : data.labels) {
    const NodeItem& item = data.nodes[label.nodeIndex];
    double w = item.w * view.zoom, h = item.h * view.zoom;
    QPointF anchor = view.map(item.center);
    if (item.polygon >= 0) {
      // A cell without a path: the middle half of its outline's box.
      const PolygonItem& poly = data.polygons[size_t(item.polygon)];
      anchor = view.map((poly.minX + poly.maxX) / 2, (poly.minY + poly.maxY) / 2);
      w = (double(poly.maxX) - poly.minX) * view.zoom * 0.5;
      h = (double(poly.maxY) - poly.minY) * view.zoom * 0.5;
    }
    const bool shown =
        label.path >= 0 ? pass.paintAlongPath(label) : pass.paintInBox(label, anchor, w, h);
    if (shown) ++drawn;
  }
  return drawn;
}
} // namespace kst
