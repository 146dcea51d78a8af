// Parsing a JSON document into nlohmann::json or nlohmann::ordered_json through the parser's
// event interface, for two bounds the plain parse lacks:
//  - nesting: arrays and objects nest no deeper than a limit the caller gives, checked as the
//    text is read, so that a small compressed file of brackets is refused before it costs
//    gigabytes;
//  - ordered objects: their members are appended, with an index of the keys kept for large
//    objects while they are read, instead of a linear search per member (quadratic in the
//    member count).
// A key repeated in one object keeps its first place and takes its last value, as the plain
// parse does.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kst::io {

// How deep a graph's JSON may nest: a nested tree of a million levels takes two per level.
inline constexpr size_t maxGraphJsonDepth = (size_t(1) << 21) + 16;
// How deep projects and view states may nest (their DataSets nest 64 levels at most).
inline constexpr size_t maxSettingsJsonDepth = 512;

template <typename Json> class JsonDocumentBuilder {
public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  JsonDocumentBuilder(Json& root, size_t maxDepth) : root_(root), maxDepth_(maxDepth) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool v) { return place(Json(v)); }
  bool number_integer(number_integer_t v) { return place(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return place(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return place(Json(v)); }
  bool string(string_t& v) { return place(Json(std::move(v))); }
  bool binary(binary_t& v) { return place(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    Frame& f = frames_.back();
    f.key = k;
    auto& members = f.value->template get_ref<typename Json::object_t&>();
    if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
      if (f.index) {
        auto [it, inserted] = f.index->try_emplace(k, members.size());
        if (!inserted) {
          slot_ = &members.begin()[std::ptrdiff_t(it->second)].second;
          return true;
        }
      } else {
        for (auto& member : members)
          if (member.first == k) {
            slot_ = &member.second;
            return true;
          }
      }
      members.emplace_back(std::move(k), nullptr);
      slot_ = &members.back().second;
      if (!f.index && members.size() >= indexFrom) {
        f.index = std::make_unique<std::unordered_map<std::string, size_t>>();
        for (size_t i = 0; i < members.size(); ++i)
          f.index->emplace(members.begin()[std::ptrdiff_t(i)].first, i);
      }
    } else {
      slot_ = &members[std::move(k)];
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    errorByte_ = position;
    syntax_ = dynamic_cast<const nlohmann::detail::parse_error*>(&e) != nullptr;
    error_ = e.what();
    return false;
  }

  // After a failed parse: the parser's message ("[json.exception...] ...") or the nesting
  // message, whether it is a syntax error, and the byte it was found at.
  const std::string& error() const { return error_; }
  bool syntaxError() const { return syntax_; }
  bool tooDeep() const { return tooDeep_; }
  size_t errorByte() const { return errorByte_; }

private:
  static constexpr size_t indexFrom = 32; // members searched one by one below this count

  struct Frame {
    Json* value;
    std::string key;                                                // objects: last key
    std::unique_ptr<std::unordered_map<std::string, size_t>> index; // large ordered objects
  };

  // Where a new value goes: the root, the end of the open array, or the open object's member.
  Json* slot() {
    if (frames_.empty()) return &root_;
    Json* top = frames_.back().value;
    if (top->is_array()) {
      top->push_back(nullptr);
      return &top->back();
    }
    return slot_;
  }

  bool place(Json&& v) {
    *slot() = std::move(v);
    return true;
  }

  bool open(Json&& v) {
    if (frames_.size() >= maxDepth_) {
      tooDeep_ = true;
      error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels at " + path();
      return false;
    }
    Json* s = slot();
    *s = std::move(v);
    frames_.push_back({s, {}, nullptr});
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  // The open values as a JSON pointer ("/graphs/0/attributes/..."), its middle left out when
  // it is long.
  std::string path() const {
    auto step = [this](size_t i) {
      const Frame& f = frames_[i];
      if (!f.value->is_array()) return "/" + f.key;
      // An open array's last element is the one open below it, else the one being read.
      const size_t last = i + 1 < frames_.size() ? f.value->size() - 1 : f.value->size();
      return "/" + std::to_string(last);
    };
    constexpr size_t shown = 8;
    std::string p;
    for (size_t i = 0; i < frames_.size(); ++i) {
      if (frames_.size() > 2 * shown && i == shown) {
        p += "/...(" + std::to_string(frames_.size() - 2 * shown) + " levels)...";
        i = frames_.size() - shown;
      }
      p += step(i);
    }
    return p.empty() ? "/" : p;
  }

  Json& root_;
  size_t maxDepth_;
  std::vector<Frame> frames_;
  Json* slot_ = nullptr;
  std::string error_;
  bool syntax_ = false, tooDeep_ = false;
  size_t errorByte_ = 0;
};

// Parses `data` into the builder's document; false with the builder's error state filled in.
template <typename Json> bool parseJson(std::string_view data, JsonDocumentBuilder<Json>& builder) {
  return Json::sax_parse(data.begin(), data.end(), &builder);
}

} // namespace kst::io
