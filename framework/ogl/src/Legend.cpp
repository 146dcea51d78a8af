/*
 * Paints a colour legend in the top right corner of a picture: a near-white panel with a title
 * above either a colour bar or a column of named swatches. The panel is measured in full before
 * anything is drawn, since its width decides where its left edge falls. The measuring and drawing
 * halves must therefore agree on fonts, gaps and shortened texts.
 */
#include <kestrin/Legend.h>
#include <kestrin/QtColor.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace kst {

namespace {

// Pixel sizes of the legend's parts for a picture: larger pictures get a larger legend,
// never smaller than legible.
struct Metrics {
  double text, title, swatch, gap, pad;
  explicit Metrics(QSize picture) {
    // The shorter side decides: 1600 by 1200 gives a scale of 1.5, so 18 pixel text, a 19 pixel
    // title and a 7.2 pixel gap. From 600 pixels down the scale stays at 0.75, which gives 9 pixel
    // text.
    const double scale = std::clamp(std::min(picture.width(), picture.height()) / 800.0, 0.75, 2.0);
    text = std::max(9.0, 12 * scale);
    title = text + 1;
    swatch = text;
    gap = text * 0.4;
    pad = text * 0.7;
  }
};

QFont sized(double pixels, bool bold) {
  QFont font = QGuiApplication::font();
  // Pixel sizes are whole numbers; adding a half rounds to the nearest, so 9.6 becomes 10.
  font.setPixelSize(int(pixels + 0.5));
  font.setBold(bold);
  return font;
}

} // namespace

void paintLegend(QPainter& painter, QSize picture, const ColorLegend& legend) {
  // The test for entries also keeps the front() and back() calls below valid.
  if (legend.entries.empty() || picture.width() < 32 || picture.height() < 32) return;
  const Metrics m(picture);
  const QFont textFont = sized(m.text, false), titleFont = sized(m.title, true);
  const QFontMetricsF text(textFont), title(titleFont);
  const double maxText = picture.width() / 3.0;
  auto elided = [&](const std::string& s) {
    return text.elidedText(QString::fromStdString(s), Qt::ElideRight, maxText);
  };

  // The title may run as wide as the widest row: a swatch, its gap and a name of full length.
  const QString heading = title.elidedText(QString::fromStdString(legend.title), Qt::ElideRight,
                                           maxText + m.swatch + m.gap);
  const double row = std::max(m.swatch, text.height()) + m.gap;
  double inner = title.horizontalAdvance(heading);
  double height = title.height() + m.gap;
  const double barWidth = std::max(8 * m.text, 100.0);
  if (legend.numeric) {
    const QString lo = QString::fromStdString(legend.entries.front().first);
    const QString hi = QString::fromStdString(legend.entries.back().first);
    // The two end labels share one line under the bar, so the panel must hold both with a gap
    // between them.
    inner = std::max(
        inner, std::max(barWidth, text.horizontalAdvance(lo) + text.horizontalAdvance(hi) + m.gap));
    height += m.swatch + m.gap + text.height();
  } else {
    for (const auto& [name, color] : legend.entries)
      inner = std::max(inner, m.swatch + m.gap + text.horizontalAdvance(elided(name)));
    // Each row includes the gap after it; the last one needs none, so three entries take three
    // rows less one gap.
    height += row * double(legend.entries.size()) - m.gap;
  }
  const double margin = m.pad;
  const QRectF panel(picture.width() - margin - inner - 2 * m.pad, margin, inner + 2 * m.pad,
                     height + 2 * m.pad);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(120, 120, 120), 1));
  painter.setBrush(QColor(255, 255, 255, 235));
  painter.drawRoundedRect(panel, m.gap, m.gap);

  const double left = panel.left() + m.pad;
  double y = panel.top() + m.pad;
  painter.setPen(QColor(20, 20, 20));
  painter.setFont(titleFont);
  // Text is drawn from its baseline, hence the ascent added to the top of the line.
  painter.drawText(QPointF(left, y + title.ascent()), heading);
  y += title.height() + m.gap;
  painter.setFont(textFont);
  if (legend.numeric) {
    const QRectF bar(left, y, inner, m.swatch);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    constexpr int Stops = 16;
    // The gradient blends linearly between stops, so 17 samples from 0 to 1 keep it close to the
    // colour scale. The entries' own colours are not used here.
    for (int k = 0; k <= Stops; ++k)
      gradient.setColorAt(double(k) / Stops, toQColor(viridis(double(k) / Stops)));
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(gradient);
    painter.drawRect(bar);
    y += m.swatch + m.gap;
    painter.setPen(QColor(20, 20, 20));
    const QString lo = QString::fromStdString(legend.entries.front().first);
    const QString hi = QString::fromStdString(legend.entries.back().first);
    painter.drawText(QPointF(left, y + text.ascent()), lo);
    painter.drawText(QPointF(left + inner - text.horizontalAdvance(hi), y + text.ascent()), hi);
  } else {
    for (const auto& [name, color] : legend.entries) {
      // Swatch and name are both centred on this line, whichever of them is taller.
      const double middle = y + (row - m.gap) / 2;
      painter.setPen(QPen(QColor(90, 90, 90), 1));
      painter.setBrush(toQColor(color));
      painter.drawRect(QRectF(left, middle - m.swatch / 2, m.swatch, m.swatch));
      painter.setPen(QColor(20, 20, 20));
      painter.drawText(QPointF(left + m.swatch + m.gap, middle - text.height() / 2 + text.ascent()),
                       elided(name));
      y += row;
    }
  }
  painter.restore();
}

} // namespace kst
