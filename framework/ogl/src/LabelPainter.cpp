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
#include <unordered_map>
#include <vector>

namespace kst {

namespace {

// Rectangles of the labels already drawn, bucketed in a coarse grid for overlap tests.
class OccupancyGrid {
public:
  explicit OccupancyGrid(double cell) : cell_(cell) {}
  bool overlaps(const QRectF& r) const {
    bool hit = false;
    forCells(r, [&](long long key) {
      auto it = cells_.find(key);
      if (it == cells_.end()) return;
      for (uint32_t i : it->second)
        if (rects_[i].intersects(r)) hit = true;
    });
    return hit;
  }
  bool covers(const QPointF& p) const {
    auto it = cells_.find(keyOf(cellX(p.x()), cellY(p.y())));
    if (it == cells_.end()) return false;
    for (uint32_t i : it->second)
      if (rects_[i].contains(p)) return true;
    return false;
  }
  void add(const QRectF& r) {
    uint32_t index = uint32_t(rects_.size());
    rects_.push_back(r);
    forCells(r, [&](long long key) { cells_[key].push_back(index); });
  }

private:
  long long cellX(double x) const { return (long long)std::floor(x / cell_); }
  long long cellY(double y) const { return (long long)std::floor(y / cell_); }
  static long long keyOf(long long x, long long y) { return (x << 32) ^ (y & 0xffffffffLL); }
  template <typename F> void forCells(const QRectF& r, F&& f) const {
    for (long long x = cellX(r.left()); x <= cellX(r.right()); ++x)
      for (long long y = cellY(r.top()); y <= cellY(r.bottom()); ++y)
        f(keyOf(x, y));
  }
  double cell_;
  std::vector<QRectF> rects_;
  std::unordered_map<long long, std::vector<uint32_t>> cells_;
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
  OccupancyGrid placed(32);
  QFont font = painter.font();
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setPixelSize(100);
  QFontMetricsF reference(font);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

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
      double fitted = path.back().s * 100 / std::max(1.0, reference.horizontalAdvance(label.text));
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
      ++drawn;
      continue;
    }

    // Windows carry their label in the title band.
    QRectF box(anchor.x() - w / 2, anchor.y() - h / 2, w, h);
    if (item.shape == GlyphShape::Window) box.setHeight(std::max(h * kWindowTitle, 1.0));
    if (density <= 0 && placed.covers(box.center())) continue;
    double px = label.fontSize;
    if (scaled) {
      double textWidth = std::max(1.0, reference.horizontalAdvance(label.text));
      px = std::min(box.height() * 0.8 / (reference.height() / 100),
                    box.width() * 0.9 * 100 / textWidth);
      if (px < minSize) continue;
      px = std::min(px, maxSize);
    }
    QFont f = font;
    f.setPixelSize(std::max(1, int(std::lround(px))));
    QFontMetricsF fm(f);
    double tw = fm.horizontalAdvance(label.text), th = fm.height();
    QRectF rect(box.center().x() - tw / 2, box.center().y() - th / 2, tw, th);
    if (!rect.intersects(screen)) continue;
    if (density < 100 && placed.overlaps(claimed(rect, density))) continue;
    if (density < 100) placed.add(claimed(rect, density));
    painter.setFont(f);
    Color colour =
        item.shape == GlyphShape::Window ? legibleOn(label.color, item.border) : label.color;
    painter.setPen(qcolor(colour));
    painter.drawText(QPointF(rect.left(), rect.top() + fm.ascent()), label.text);
    ++drawn;
  }
  return drawn;
}

} // namespace kst
