// Writes the cushion shading texture that treemap nodes are drawn with: the shading of a
// surface made of one parabolic ridge along each axis (the cushion of "Cushion Treemaps",
// 1999), lit from the upper left, as a grey image to be multiplied with a node's colour.
//
// usage: kestrin-cushion-texture OUTPUT.png [SIZE]
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE]\n", argv[0]);
    return 2;
  }
  int size = argc > 2 ? std::atoi(argv[2]) : 256;
  if (size < 2 || size > 4096) {
    std::fprintf(stderr, "size must be between 2 and 4096\n");
    return 2;
  }
  // Surface z = h * (4x(1-x) + 4y(1-y)) over the unit square; light from the upper left.
  const double height = 0.35, ambient = 0.4, diffuse = 0.6;
  double lx = -1, ly = 1, lz = 4, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= ll, ly /= ll, lz /= ll;
  QImage image(size, size, QImage::Format_RGB32);
  for (int j = 0; j < size; ++j) {
    double y = 1 - (j + 0.5) / size; // image rows go down, y goes up
    for (int i = 0; i < size; ++i) {
      double x = (i + 0.5) / size;
      double nx = -height * 4 * (1 - 2 * x), ny = -height * 4 * (1 - 2 * y), nz = 1;
      double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
      double cosine = std::max(0.0, (nx * lx + ny * ly + nz * lz) / nl);
      int v = std::clamp(int(std::lround(255 * (ambient + diffuse * cosine))), 0, 255);
      image.setPixel(i, j, qRgb(v, v, v));
    }
  }
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
