// Stand-in for libFuzzer in ordinary builds: replays every seed of a corpus folder, then a
// fixed number of deterministic mutations of the seeds (bit flips, byte changes, insertions,
// deletions, truncations, splices), so the test suite runs each reader on the same broken
// inputs on every machine. Usage: fuzz_FORMAT CORPUS_DIR [MUTATIONS [RANDOM_SEED [SECONDS]]];
// seeds in sub-folders count too. Every mutation runs; a run that takes longer than SECONDS
// (default 120, a cap far above the test suite's needs) stops and fails, saying how far it got.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS [RANDOM_SEED [SECONDS]]]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> seeds;
  for (const auto& e : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 2;
  }
  auto run = [](const std::string& s) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  for (const std::string& s : seeds)
    run(s);
  const long mutations = argc > 2 ? std::stol(argv[2]) : 3000;
  const char interesting[] = "<>\"'[]{},:;|&#\\\n\r\0-=/ 0123456789.eE";
  std::mt19937_64 rng(argc > 3 ? std::stoull(argv[3]) : 20240601);
  const std::chrono::seconds limit(argc > 4 ? std::stol(argv[4]) : 120);
  auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < mutations; ++done) {
    if (std::chrono::steady_clock::now() - start > limit) {
      std::fprintf(stderr, "time cap of %llds reached after %ld of %ld mutations\n",
                   static_cast<long long>(limit.count()), done, mutations);
      return 1;
    }
    std::string s = seeds[rng() % seeds.size()];
    int edits = 1 + int(rng() % 4);
    for (int k = 0; k < edits; ++k) {
      size_t at = s.empty() ? 0 : rng() % s.size();
      switch (rng() % 6) {
      case 0:
        if (!s.empty()) s[at] = char(s[at] ^ (1 << (rng() % 8)));
        break;
      case 1:
        if (!s.empty()) s[at] = interesting[rng() % (sizeof interesting - 1)];
        break;
      case 2:
        s.insert(at, 1 + rng() % 8, interesting[rng() % (sizeof interesting - 1)]);
        break;
      case 3:
        if (!s.empty()) s.erase(at, 1 + rng() % 16);
        break;
      case 4:
        s.resize(at);
        break;
      default: {
        const std::string& other = seeds[rng() % seeds.size()];
        size_t from = other.empty() ? 0 : rng() % other.size();
        s.insert(at, other.substr(from, rng() % 64));
      }
      }
    }
    run(s);
  }
  std::printf("%zu seeds, %ld mutations\n", seeds.size(), done);
  return 0;
}
