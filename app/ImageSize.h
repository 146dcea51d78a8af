// Image sizes given on the command line.
#pragma once

#include <string>

namespace kst::app {

// Reads "WIDTHxHEIGHT", each side from 1 to 16384 pixels; the error message, or "" when
// `text` is a size.
std::string parseImageSize(const std::string& text, int& width, int& height);

// A side of a picture sized from its drawing: `pixels` rounded up, from 64 to 16384.
int automaticPictureSide(double pixels);

} // namespace kst::app
