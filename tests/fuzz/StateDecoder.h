// Turns fuzz input into a view state: edits of a starting DataSet (normally the state the view
// saves itself), so that every key can go missing, take another type, gain unknown siblings,
// hold extreme numbers, long strings or long lists, and nest DataSets in any place.
#pragma once

#include <kestrin/DataSet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kst::fuzz {

// `words` are strings worth trying as keys and values (the state's own keys, layout and
// property names); `graph` is the only graph a decoded value may point to.
DataSet decodeState(const uint8_t* data, size_t size, const DataSet& start,
                    const std::vector<std::string>& words, Graph* graph);

// Every key of a DataSet and of the DataSets nested in it.
std::vector<std::string> keysOf(const DataSet& dataSet);

} // namespace kst::fuzz
