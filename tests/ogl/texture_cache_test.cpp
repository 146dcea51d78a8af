// Faults of the texture cache that a probe found: a layer per texture path, even a missing
// one, in the OpenGL renderer (20,000 paths took 5.2 GB), and no bound on what the decoded
// images take together.
#include "TestScenes.h"
#include "TextureCache.h"

#include <QDir>
#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kst::test {
namespace {

std::string textureDir() {
  const std::string dir = std::string(KESTRIN_SCREENSHOT_DIR) + "/../textures";
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

// A PNG of `side` pixels; returns its path.
std::string writeTexture(const std::string& name, int side, QColor color) {
  const std::string path = textureDir() + "/" + name;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(color);
  EXPECT_TRUE(image.save(QString::fromStdString(path)));
  return path;
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The cache is the process's: each test starts and ends with none.
struct FreshTextures {
  FreshTextures() { releaseTextures(); }
  ~FreshTextures() { releaseTextures(); }
};

// Paths naming one file share its image and its layer; a missing path takes no layer.
TEST(Reliability, TexturesAreLoadedOncePerFileAndMissingOnesCostNothing) {
  const FreshTextures fresh;
  const std::string file = writeTexture("one.png", 32, Qt::red);
  const std::string dir = textureDir();
  std::vector<std::string> paths{file, dir + "/./one.png", dir + "//one.png"};
  for (int i = 0; i < 20000; ++i)
    paths.push_back(dir + "/missing-" + std::to_string(i) + ".png");
  testing::internal::CaptureStderr();
  const TextureLayers layers = textureLayers(paths, 256 * 256 * 4, 2048);
  const std::string warnings = testing::internal::GetCapturedStderr();
  ASSERT_EQ(layers.images.size(), 1u);
  EXPECT_EQ(layers.layerOfPath[0], 0);
  EXPECT_EQ(layers.layerOfPath[1], 0);
  EXPECT_EQ(layers.layerOfPath[2], 0);
  EXPECT_EQ(std::count(layers.layerOfPath.begin(), layers.layerOfPath.end(), -1), 20000);
  EXPECT_EQ(&textureImage(dir + "/one.png"), layers.images[0]);
  // The first few by name, then one line for the rest.
  EXPECT_LT(std::count(warnings.begin(), warnings.end(), '\n'), 20) << warnings;
}

// The decoded images stay within the budget, and the renderer's layers within theirs: past
// either, textures are skipped with one warning.
TEST(Reliability, TexturesPastTheBudgetAreSkippedWithOneWarning) {
  const FreshTextures fresh;
  // Hard links are distinct files to the cache, and cost one image on disk.
  const std::string file = writeTexture("large.png", 1024, Qt::blue);
  const size_t fit = TextureBudgetBytes / (size_t(1024) * 1024 * 4);
  std::vector<std::string> links;
  for (size_t i = 0; i < fit + 3; ++i) {
    links.push_back(textureDir() + "/link-" + std::to_string(i) + ".png");
    ::unlink(links.back().c_str());
    ASSERT_EQ(::link(file.c_str(), links.back().c_str()), 0);
  }
  testing::internal::CaptureStderr();
  size_t loaded = 0;
  for (const std::string& link : links)
    loaded += textureImage(link).isNull() ? 0 : 1;
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded, fit);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;

  testing::internal::CaptureStderr();
  const TextureLayers byBudget = textureLayers(links, TextureBudgetBytes / 4, 100);
  const TextureLayers byLimit = textureLayers(links, 1, 3);
  const std::string layerWarnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(byBudget.images.size(), 4u);
  EXPECT_EQ(byBudget.layerOfPath[4], -1);
  EXPECT_EQ(byLimit.images.size(), 3u);
  EXPECT_EQ(std::count(layerWarnings.begin(), layerWarnings.end(), '\n'), 1) << layerWarnings;
  for (const std::string& link : links)
    ::unlink(link.c_str());
}

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string bigEndian(uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG file that says it holds `width` x `height` pixels: its header and an empty stream of
// pixel data, all a reader needs to learn what decoding it would cost.
std::string writePngHeader(const std::string& name, uint32_t width, uint32_t height) {
  auto chunk = [](const std::string& type, const std::string& data) {
    return bigEndian(uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
  };
  const std::string header =
      bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
  const std::string path = textureDir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) +
             chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
  return path;
}

// A texture whose decoding would take gigabytes is not decoded; a large one is scaled down to
// what is drawn as it is read.
TEST(Reliability, ATextureIsCappedInDecodedSize) {
  const FreshTextures fresh;
  const long before = peakResidentKiB();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(textureImage(writePngHeader("huge.png", 20000, 20000)).isNull());
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("too large (20000x20000 pixels)"), std::string::npos) << warning;
  EXPECT_LT(peakResidentKiB() - before, 256 * 1024) << "KiB more at the peak";
  const QImage& scaled = textureImage(writeTexture("big.png", 2048, Qt::green));
  EXPECT_LE(std::max(scaled.width(), scaled.height()), 1024);
}

class TextureScene : public BackendTest {};

// 20,000 nodes with distinct missing textures and a few real ones: drawn, the real textures
// shown, without memory growing with the paths.
TEST_P(TextureScene, ManyDistinctTexturePathsCostOnlyTheFilesThatExist) {
  const FreshTextures fresh;
  const std::string red = writeTexture("red.png", 16, Qt::red);
  SceneFixture f(200, 200);
  StringProperty* texture = f.graph->getProperty<StringProperty>("viewTexture");
  const node textured = f.addBox(Coord(0, 0, 1), Size(20, 20, 0), Color(255, 255, 255));
  texture->setNodeValue(textured, red);
  for (int i = 0; i < 20000; ++i) {
    const node n = f.addBox(Coord(30 + (i % 100) * 0.3f, (i / 100) * 0.3f, 0), Size(0.2f, 0.2f, 0),
                            Color(0, 0, 255));
    texture->setNodeValue(n, textureDir() + "/absent-" + std::to_string(i) + ".png");
  }
  f.scene.centerScene();
  const long before = peakResidentKiB();
  testing::internal::CaptureStderr();
  const QImage image = f.render(GetParam(), "many-textures");
  testing::internal::GetCapturedStderr();
  EXPECT_LT(peakResidentKiB() - before, 512 * 1024) << "KiB more at the peak";
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(0, 0, 0)), 255, 0, 0, 40))
      << str(pixelAt(image, f.scene, Coord(0, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Reliability, TextureScene,
                         testing::Values(RenderBackend::Painter, RenderBackend::OpenGL),
                         backendName);

} // namespace
} // namespace kst::test
