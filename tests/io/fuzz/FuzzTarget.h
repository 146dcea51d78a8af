// One libFuzzer entry point per reader: FUZZ_FORMAT names the reader's format.
#include "HeapBound.h"

#include <kestrin/GraphIO.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kst::setMaxInflatedSize(kst::fuzz::maxInflatedInput);
  kst::fuzz::HeapWatch heap;
  kst::ImportResult r = kst::importGraphData(
      std::string_view(reinterpret_cast<const char*>(data), size), FUZZ_FORMAT, "fuzz");
  // A result is a graph or an error, never both and never neither.
  if (bool(r) == !r.error.empty()) __builtin_trap();
  heap.require(size, FUZZ_FORMAT);
  return 0;
}
