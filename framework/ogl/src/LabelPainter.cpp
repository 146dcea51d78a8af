#include "LabelPainter.h"

#include "SceneData.h"
#include "ViewTransform.h"

#include <kestrin/GlGraphRenderingParameters.h>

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
        if (!hit && rects_[i].intersects(r)) hit = true;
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

QColor qcolor(const Color& c) {
  return QColor(c.r, c.g, c.b, c.a);
}

double luminance(const Color& c) {
  return (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255;
}

// A label drawn on a window's title band keeps its colour unless it would vanish into the
// band; then it is drawn in black or white, whichever stands out.
Color legibleOn(const Color& text, const Color& band) {
  if (std::abs(luminance(text) - luminance(band)) >= 0.35) return text;
  return luminance(band) > 0.5 ? Color(0, 0, 0, text.a) : Color(255, 255, 255, text.a);
}

// No glyph is wider than this many ems, font height taken as the em (a generous bound).
constexpr double MaxEmsPerChar = 2.0;

struct Font {
  QFont font;
  QFontMetricsF metrics;
  explicit Font(const QFont& f) : font(f), metrics(f) {}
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

} // namespace

int paintLabels(const SceneData& data, const GlGraphRenderingParameters& parameters,
                const ViewTransform& view, QPainter& painter) {
  if (!parameters.isDisplayLabels() || data.labels.empty()) return 0;
  int drawn = 0;
  const int density = parameters.getLabelsDensity();
  const bool scaled = parameters.isLabelScaled();
  const double minSize = std::max(1, parameters.getMinSizeOfLabel());
  const double maxSize = std::max(minSize, double(parameters.getMaxSizeOfLabel()));
  const QRectF screen(0, 0, view.width, view.height);
  OccupancyGrid placed(32, view.width, view.height);
  QFont font = painter.font();
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setPixelSize(100);
  QFontMetricsF reference(font);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  FontCache fonts(font);
  const Font* currentFont = nullptr;
  if (data.labelFont != font.key()) {
    for (const LabelItem& l : data.labels)
      l.referenceWidth = l.width = -1;
    data.labelFont = font.key();
  }

  for (const LabelItem& label : data.labels) {
    const NodeItem& item = data.nodes[label.nodeIndex];
    double w = item.w * view.zoom, h = item.h * view.zoom;
    QPointF anchor = view.map(item.center);

    if (label.path >= 0) {
      std::vector<PathPoint> path;
      const auto& pts = data.labelPaths[size_t(label.path)];
      // Read left to right: reverse a path that runs leftwards.
      bool reverse = pts.back().x < pts.front().x;
      for (size_t i = 0; i < pts.size(); ++i) {
        QPointF p = view.map(pts[reverse ? pts.size() - 1 - i : i]);
        double s = path.empty() ? 0
                                : path.back().s + std::hypot(p.x() - path.back().p.x(),
                                                             p.y() - path.back().p.y());
        path.push_back({p, s});
      }
      if (path.back().s <= 0) continue;
      QRectF bounds;
      for (const PathPoint& p : path)
        bounds |= QRectF(p.p, QSizeF(1, 1));
      double px = label.pathHeight > 0 ? label.pathHeight * view.zoom * 0.8 : label.fontSize;
      if (label.referenceWidth < 0)
        label.referenceWidth = float(reference.horizontalAdvance(label.text));
      const double room = label.pathLength > 0
                              ? std::min(path.back().s, double(label.pathLength) * view.zoom)
                              : path.back().s;
      double fitted = room * 100 / std::max(1.0, double(label.referenceWidth));
      px = std::min({px, fitted, maxSize});
      if (px < minSize) continue;
      bounds.adjust(-px / 2, -px / 2, px / 2, px / 2);
      if (!bounds.intersects(screen)) continue;
      if (density < 100 && placed.overlaps(claimed(bounds, density))) continue;
      if (density < 100) placed.add(claimed(bounds, density));
      QFont f = font;
      f.setPixelSize(int(std::lround(px)));
      painter.setPen(qcolor(label.color));
      drawAlongPath(painter, f, label.text, path);
      currentFont = nullptr;
      ++drawn;
      continue;
    }

    // Containers carry their label in their header band.
    QRectF box(anchor.x() - w / 2, anchor.y() - h / 2, w, h);
    if (label.band > 0) box.setHeight(std::min(h, std::max(label.band * view.zoom, 1.0)));
    const QPointF centre = box.center();
    if (density <= 0 && placed.covers(centre)) continue;
    double px = label.fontSize;
    if (scaled || label.fitted) {
      // The height bound first: most labels of a large scene stop here, unmeasured.
      const double high = box.height() * 0.8 / (reference.height() / 100);
      px = scaled ? high : std::min(px, high);
      if (px < minSize) continue;
      if (label.referenceWidth < 0)
        label.referenceWidth = float(reference.horizontalAdvance(label.text));
      double textWidth = std::max(1.0, double(label.referenceWidth));
      px = std::min(px, box.width() * 0.9 * 100 / textWidth);
      if (px < minSize) continue;
      px = std::min(px, maxSize);
    }
    const Font& f = fonts.at(std::max(1, int(std::lround(px))));
    const double th = f.metrics.height();
    // Before measuring the text (shaping is the costly part): its rectangle holds the
    // vertical line through its centre and lies within MaxEmsPerChar ems per character.
    const double widest = MaxEmsPerChar * f.metrics.height() * label.text.size();
    if (!QRectF(centre.x() - widest / 2, centre.y() - th / 2, widest, th).intersects(screen))
      continue;
    if (density < 100 &&
        placed.overlaps(claimed(QRectF(centre.x() - 5e-4, centre.y() - th / 2, 1e-3, th), density)))
      continue;
    const int pixels = std::max(1, int(std::lround(px)));
    if (label.width < 0 || label.widthPixels != pixels) {
      label.width = float(f.metrics.horizontalAdvance(label.text));
      label.widthPixels = pixels;
    }
    double tw = label.width;
    QRectF rect(centre.x() - tw / 2, centre.y() - th / 2, tw, th);
    if (!rect.intersects(screen)) continue;
    if (density < 100 && placed.overlaps(claimed(rect, density))) continue;
    if (density < 100) placed.add(claimed(rect, density));
    if (currentFont != &f) {
      painter.setFont(f.font);
      currentFont = &f;
    }
    Color colour = item.shape == WindowGlyphId ? legibleOn(label.color, item.border)
                   : label.fitted              ? legibleOn(label.color, item.fill)
                                               : label.color;
    painter.setPen(qcolor(colour));
    painter.drawText(QPointF(rect.left(), rect.top() + f.metrics.ascent()), label.text);
    ++drawn;
  }
  return drawn;
}

} // namespace kst
