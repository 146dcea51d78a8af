/*
 * Turns a run of bytes into edits of a DataSet. Input hands out the bytes in order and gives zeros
 * once they are used up, so a draw cannot fail and the same bytes lead to the same choices.
 * decodeState picks the starting state and lets Decoder edit it until the input ends; keysOf
 * gathers the keys of a DataSet at all levels.
 */
#include "StateDecoder.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kst::fuzz {
namespace {

// Nesting deeper than this is not decoded (the state a view saves is 3 levels deep).
constexpr int maxDepth = 8;

class Input {
public:
  // Keeps the pointer without copying, so the buffer must outlive this object.
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return done() ? 0 : data_[at_++]; }
  template <typename T> T raw() {
    T value{};
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& b : bytes)
      b = byte();
    // Copying bytes avoids any alignment demand on the input. T has to be trivially copyable, and
    // bytes past the end count as zero.
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

class Decoder {
public:
  Decoder(Input& in, const std::vector<std::string>& words, Graph* graph)
      : in_(in), words_(words), graph_(graph) {}

  // Applies edits until the input ends: each walks down some nested DataSets, then sets,
  // removes or replaces one entry there.
  void edit(DataSet& d, int depth) {
    // The remainder by 4 selects the edit: 0 goes down into a nested DataSet, 1 removes an entry,
    // 2 replaces one, 3 writes under a drawn key. When 0 or 1 finds nothing to work on, it also
    // writes under a drawn key.
    const uint8_t op = in_.byte();
    const auto& entries = d.getValues();
    if (op % 4 == 0 && depth < maxDepth) {
      std::vector<std::string> nested;
      for (const auto& [key, value] : entries)
        if (d.isA<DataSet>(key)) nested.push_back(key);
      if (!nested.empty()) {
        const std::string key = nested[in_.byte() % nested.size()];
        DataSet child;
        d.get(key, child);
        edit(child, depth + 1);
        // The child was edited as a separate object, so it has to be stored back under its key.
        d.set(key, child);
        return;
      }
    }
    if (op % 4 == 1 && !entries.empty()) {
      // The key is copied because entries may refer to storage that remove changes.
      const std::string key = entries[in_.byte() % entries.size()].first;
      d.remove(key);
      return;
    }
    setValue(d,
             op % 4 == 2 && !entries.empty() ? entries[in_.byte() % entries.size()].first : word(),
             depth);
  }

private:
  std::string word() {
    const uint8_t pick = in_.byte();
    // Picks from 200 up never choose a listed word, so strings of 0 to 15 arbitrary bytes stay
    // possible however long the list is.
    if (pick < words_.size() && pick < 200) return words_[pick];
    std::string s(in_.byte() % 16, '\0');
    for (char& c : s)
      c = char(in_.byte());
    return s;
  }

  int integer() {
    static const int special[] = {
        0, 1, -1, 2, 99, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    const uint8_t pick = in_.byte();
    // A pick of 3 gives 2; a pick of 7 or more reads the bytes of an arbitrary int. The two
    // functions below work the same way with their own tables.
    return pick < 7 ? special[pick] : in_.raw<int>();
  }

  double number() {
    static const double special[] = {0.0,
                                     -0.0,
                                     1.0,
                                     -1.0,
                                     std::nan(""),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     1e308,
                                     1e-308};
    const uint8_t pick = in_.byte();
    return pick < 9 ? special[pick] : in_.raw<double>();
  }

  float coordinate() {
    static const float special[] = {0.0f,
                                    -1.0f,
                                    1.0f,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::max()};
    const uint8_t pick = in_.byte();
    return pick < 6 ? special[pick] : in_.raw<float>();
  }

  void setValue(DataSet& d, const std::string& key, int depth) {
    switch (in_.byte() % 13) {
    case 0:
      d.set(key, word());
      break;
    case 1:
      d.set(key, integer());
      break;
    case 2:
      d.set(key, unsigned(integer()));
      break;
    case 3:
      d.set(key, bool(in_.byte() & 1));
      break;
    case 4:
      d.set(key, number());
      break;
    case 5: {
      const auto bytes = in_.raw<uint32_t>();
      // The lowest byte comes first: 0x04030201 gives Color(1, 2, 3, 4).
      d.set(key,
            Color(uint8_t(bytes), uint8_t(bytes >> 8), uint8_t(bytes >> 16), uint8_t(bytes >> 24)));
      break;
    }
    case 6: {
      // Drawn in separate declarations because the order in which function arguments are evaluated
      // is unspecified, and the same input must give the same point.
      const float x = coordinate(), y = coordinate(), z = coordinate();
      d.set(key, Coord(x, y, z));
      break;
    }
    case 7: {
      const float w = coordinate(), h = coordinate(), depthValue = coordinate();
      d.set(key, Size(w, h, depthValue));
      break;
    }
    case 8: { // a nested DataSet with a few entries of its own
      DataSet child;
      // At the depth limit the child stays empty but is still stored, which ends the recursion.
      if (depth < maxDepth)
        for (int n = in_.byte() % 4; n > 0 && !in_.done(); --n)
          setValue(child, word(), depth + 1);
      d.set(key, child);
      break;
    }
    case 9: { // a long list, as "selectedProperties" could be
      DataSet list;
      const std::string item = word();
      // Gives 1 to 10201 entries with the keys "0", "1" and so on, all holding the same word.
      for (int i = 0, n = 1 + in_.byte() * 40; i < n; ++i)
        list.set(std::to_string(i), item);
      d.set(key, list);
      break;
    }
    case 10:
      d.set(key, in_.byte() & 1 ? graph_ : static_cast<Graph*>(nullptr));
      break;
    case 11:
      d.set(key, static_cast<PropertyInterface*>(nullptr));
      break;
    default:
      // Remainder 12 lands here, with a string of 0 to 16320 characters.
      d.set(key, std::string(size_t(in_.byte()) * 64, 'x'));
    }
  }

  Input& in_;
  const std::vector<std::string>& words_;
  Graph* graph_;
};

} // namespace

DataSet decodeState(const uint8_t* data, size_t size, const DataSet& start,
                    const std::vector<std::string>& words, Graph* graph) {
  Input in(data, size);
  // A first byte divisible by 8 starts from nothing instead of `start`. Empty input reads as 0 and
  // so returns an empty DataSet.
  DataSet state = in.byte() % 8 == 0 ? DataSet() : start;
  Decoder decoder(in, words, graph);
  // Each edit reads at least one byte, so the loop ends.
  while (!in.done())
    decoder.edit(state, 0);
  return state;
}

std::vector<std::string> keysOf(const DataSet& dataSet) {
  std::vector<std::string> keys;
  std::vector<DataSet> pending{dataSet};
  while (!pending.empty()) {
    // Moved out before pop_back, which destroys the element. The explicit stack replaces
    // recursion, and a key found in several places is listed each time.
    const DataSet d = std::move(pending.back());
    pending.pop_back();
    for (const auto& [key, value] : d.getValues()) {
      keys.push_back(key);
      DataSet child;
      if (d.get(key, child)) pending.push_back(std::move(child));
    }
  }
  return keys;
}

} // namespace kst::fuzz
