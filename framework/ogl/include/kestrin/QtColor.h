// Conversions between the framework's colours and Qt's.
#pragma once

#include <kestrin/Types.h>

#include <QColor>

namespace kst {

inline QColor toQColor(const Color& c) {
  return QColor(c.r, c.g, c.b, c.a);
}

inline Color fromQColor(const QColor& c) {
  return Color(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), uint8_t(c.alpha()));
}

} // namespace kst
