// The scene's drawable data as the explorer page's data block: one JSON object of columns,
// numeric columns as little-endian typed arrays in base64, texts as JSON strings.
#pragma once

#include <QByteArray>
#include <QSize>

namespace kst {

class GlScene;
struct ColorLegend;

// The JSON text, safe to place inside a script element: '<', '>', '&', U+2028 and U+2029
// appear only as \u escapes.
QByteArray sceneDataJson(const GlScene& scene, QSize size, const QByteArray& title,
                         const ColorLegend* legend);

// `text` as a JSON string literal with the escapes above; invalid UTF-8 becomes U+FFFD.
QByteArray jsonString(const QByteArray& text);

} // namespace kst
