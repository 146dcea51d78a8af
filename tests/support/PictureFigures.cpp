#include "PictureFigures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTransform>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace kst::test {

namespace {

constexpr double LegiblePixels = 8;
// Average advance of a character, in ems, of the sans fonts the pictures use.
constexpr double EmsPerChar = 0.55;

// An SVG transform list ("matrix(...)", "translate(...)", "scale(...)", "rotate(...)", applied
// right to left) as one transform.
QTransform transformOf(const QStringView text) {
  static const QRegularExpression step("(matrix|translate|scale|rotate)\\s*\\(([^)]*)\\)");
  static const QRegularExpression separator("[\\s,]+");
  QTransform all;
  for (QRegularExpressionMatchIterator it = step.globalMatch(text.toString()); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    std::vector<double> v;
    for (const QString& number : m.captured(2).split(separator, Qt::SkipEmptyParts))
      v.push_back(number.toDouble());
    const QString kind = m.captured(1);
    QTransform t;
    if (kind == "matrix" && v.size() == 6)
      t = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
    else if (kind == "translate" && !v.empty())
      t.translate(v[0], v.size() > 1 ? v[1] : 0);
    else if (kind == "scale" && !v.empty())
      t.scale(v[0], v.size() > 1 ? v[1] : v[0]);
    else if (kind == "rotate" && !v.empty())
      t.rotate(v[0]);
    all = t * all; // the later step applies first
  }
  return all;
}

// Pixels of an SVG length ("12", "12px", "9pt").
double lengthPixels(const QStringView text) {
  QString t = text.toString().trimmed();
  const double factor = t.endsWith("pt") ? 4.0 / 3.0 : 1.0;
  t.remove(QRegularExpression("[a-z%]+$"));
  return t.toDouble() * factor;
}

// The root element's mapping of its viewBox onto its width and height, in pixels.
QTransform viewBoxTransform(const QXmlStreamAttributes& a) {
  const QStringList box =
      a.value("viewBox").toString().split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
  if (box.size() != 4 || !a.hasAttribute("width") || !a.hasAttribute("height")) return {};
  // Lengths in print units (mm, in) have no fixed pixel size: the viewBox is taken as pixels.
  static const QRegularExpression screenLength("^[0-9.]+(px|pt)?$");
  if (!screenLength.match(a.value("width").toString().trimmed()).hasMatch()) return {};
  const double w = box[2].toDouble(), h = box[3].toDouble();
  if (!(w > 0 && h > 0)) return {};
  QTransform t;
  t.scale(lengthPixels(a.value("width")) / w, lengthPixels(a.value("height")) / h);
  t.translate(-box[0].toDouble(), -box[1].toDouble());
  return t;
}

double pixelsOf(const QStringView text) {
  return lengthPixels(text);
}

struct Glyph {
  QString text;
  double pixels;
  QString family;
  QPointF at;           // the anchor on the baseline, picture pixels
  double anchor = 0;    // share of the text's advance left of `at`: 0, 0.5 (middle), 1 (end)
  QTransform transform; // from the text's own coordinates to the picture's
  QPointF localAt;
  double localPixels = 0;
};

// The text's box from its baseline start: measured with the font where a Qt GUI application
// runs, estimated from the number of characters otherwise.
QRectF textBox(const Glyph& g) {
  const double px = g.localPixels, x = g.localAt.x(), y = g.localAt.y();
  QRectF local;
  if (QGuiApplication::instance()) {
    // Measured at the drawn size, in the text's own units.
    QFont font(g.family);
    const int drawn = std::max(1, int(std::lround(g.pixels)));
    font.setPixelSize(drawn);
    const QFontMetricsF metrics(font);
    const double k = px / drawn, advance = k * metrics.horizontalAdvance(g.text);
    local = QRectF(x - g.anchor * advance, y - k * metrics.ascent(), advance,
                   k * (metrics.ascent() + metrics.descent()));
  } else {
    const double advance = EmsPerChar * px * g.text.size();
    local = QRectF(x - g.anchor * advance, y - 0.76 * px, advance, px);
  }
  return g.transform.mapRect(local);
}

} // namespace

std::vector<PictureText> svgTexts(const QByteArray& svg) {
  std::vector<Glyph> glyphs;
  QXmlStreamReader xml(svg);
  struct Group {
    QTransform transform;
    double pixels;
    QString family;
    double anchor;
  };
  std::vector<Group> groups{{QTransform(), 12, QString(), 0}};
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const QXmlStreamAttributes a = xml.attributes();
      Group g = groups.back();
      if (xml.name() == QLatin1String("svg") && groups.size() == 1)
        g.transform = viewBoxTransform(a);
      if (a.hasAttribute("transform"))
        g.transform = transformOf(a.value("transform")) * g.transform;
      if (a.hasAttribute("font-size")) g.pixels = pixelsOf(a.value("font-size"));
      if (a.hasAttribute("font-family")) g.family = a.value("font-family").toString();
      if (a.hasAttribute("text-anchor")) {
        const QStringView anchor = a.value("text-anchor");
        g.anchor = anchor == QLatin1String("middle") ? 0.5 : anchor == QLatin1String("end") ? 1 : 0;
      }
      if (xml.name() == QLatin1String("text")) {
        const QPointF at(a.value("x").toDouble(), a.value("y").toDouble());
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        // The font's size as drawn: scaled with the text's transform (a turn alone keeps it,
        // up to the rounding of the written matrix).
        double scale = std::sqrt(std::abs(g.transform.determinant()));
        if (std::abs(scale - 1) < 1e-3) scale = 1;
        if (!text.trimmed().isEmpty())
          glyphs.push_back({text, g.pixels * scale, g.family, g.transform.map(at), g.anchor,
                            g.transform, at, g.pixels});
        continue; // readElementText consumed the end element
      }
      groups.push_back(g);
    } else if (token == QXmlStreamReader::EndElement) {
      if (groups.size() > 1) groups.pop_back();
    }
  }
  std::vector<PictureText> texts;
  for (size_t i = 0; i < glyphs.size();) {
    const Glyph& g = glyphs[i];
    PictureText t{g.text, g.pixels, QRectF(), {}};
    if (g.text.size() > 1) {
      t.box = textBox(g);
      texts.push_back(t);
      ++i;
      continue;
    }
    // One glyph of a word along a path (a label drawn glyph by glyph, each turned its own
    // way): the next glyphs follow within a glyph's size. A glyph alone is a text of one
    // character.
    QRectF box = textBox(g);
    t.glyphs.push_back(box);
    QPointF last = box.center();
    size_t j = i + 1;
    while (j < glyphs.size() && glyphs[j].text.size() == 1 &&
           std::abs(glyphs[j].pixels - g.pixels) < 0.01 * g.pixels) {
      const QRectF next = textBox(glyphs[j]);
      if (QLineF(last, next.center()).length() >= 1.2 * g.pixels) break;
      t.text += glyphs[j].text;
      last = next.center();
      t.glyphs.push_back(next);
      box |= next;
      ++j;
    }
    if (t.glyphs.size() == 1) t.glyphs.clear();
    t.box = box;
    texts.push_back(t);
    i = j;
  }
  return texts;
}

namespace {

bool overlap(const PictureText& a, const PictureText& b) {
  const std::vector<QRectF> one = a.glyphs.empty() ? std::vector<QRectF>{a.box} : a.glyphs;
  const std::vector<QRectF> other = b.glyphs.empty() ? std::vector<QRectF>{b.box} : b.glyphs;
  for (const QRectF& x : one)
    for (const QRectF& y : other)
      if (x.adjusted(1, 1, -1, -1).intersects(y.adjusted(1, 1, -1, -1))) return true;
  return false;
}

} // namespace

int overlappingPairs(const std::vector<PictureText>& texts) {
  std::vector<size_t> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return texts[a].box.left() < texts[b].box.left(); });
  int pairs = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const QRectF a = texts[order[k]].box.adjusted(1, 1, -1, -1);
    for (size_t l = k + 1; l < order.size(); ++l) {
      const QRectF b = texts[order[l]].box.adjusted(1, 1, -1, -1);
      if (b.left() >= a.right()) break;
      if (a.intersects(b) && overlap(texts[order[k]], texts[order[l]])) ++pairs;
    }
  }
  return pairs;
}

void measureImage(const QImage& picture, PictureFigures& f) {
  if (picture.isNull()) return;
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb background = image.pixel(0, 0);
  int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
  long dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      if (0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p) < 100) ++dark;
      if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
              std::abs(qBlue(p) - qBlue(background)) >
          24) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
  }
  f.darkShare = double(dark) / (double(image.width()) * image.height());
  f.extentX = x1 >= x0 ? double(x1 - x0 + 1) / image.width() : 0;
  f.extentY = y1 >= y0 ? double(y1 - y0 + 1) / image.height() : 0;
}

PictureFigures measurePicture(const QByteArray& svg, const QImage& png) {
  PictureFigures f;
  const std::vector<PictureText> texts = svgTexts(svg);
  QSet<QString> legible;
  std::vector<PictureText> shown;
  for (const PictureText& t : texts) {
    if (t.pixels >= LegiblePixels)
      legible.insert(t.text);
    else
      ++f.smallTexts;
    shown.push_back(t);
  }
  f.legibleTexts = int(legible.size());
  f.overlappingPairs = overlappingPairs(shown);
  measureImage(png, f);
  return f;
}

} // namespace kst::test
