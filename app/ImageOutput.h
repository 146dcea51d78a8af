// Where the image commands write their picture: a file, or standard output for "-".
#pragma once

#include <QByteArray>

#include <string>

namespace kst::app {

// The formats --format names.
inline const char* const imageFormatChoices = "png, svg or pdf";

// The format the picture for `output` is encoded in: `format` (--format) when given, else the
// file's extension; for "-" without --format, `streamDefault` (empty: --format is needed).
// Decided before any work, so that a wrong name costs nothing. Throws UsageError.
std::string imageFormatFor(const std::string& output, const std::string& format,
                           const std::string& streamDefault = "");

// Writes the encoded picture to the file (complete or not at all) or to standard output.
bool writeImage(const std::string& output, const QByteArray& bytes, std::string& error);

} // namespace kst::app
