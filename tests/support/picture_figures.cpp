// Prints the reading figures of pictures given as pairs of the same drawing, SVG and PNG:
// picture-figures A.svg A.png [B.svg B.png ...]; one tab-separated line each.
#include "PictureFigures.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  std::printf("picture\tlegible\tsmall\toverlaps\textentX\textentY\tdark\n");
  for (int i = 1; i + 1 < argc; i += 2) {
    QFile svg(argv[i]);
    if (!svg.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const kst::test::PictureFigures f =
        kst::test::measurePicture(svg.readAll(), QImage(QString::fromLocal8Bit(argv[i + 1])));
    std::printf("%s\t%d\t%d\t%d\t%.2f\t%.2f\t%.3f\n", argv[i], f.legibleTexts, f.smallTexts,
                f.overlappingPairs, f.extentX, f.extentY, f.darkShare);
  }
  return 0;
}
