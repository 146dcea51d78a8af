// DataSets as JSON, for view states and other settings that people may read and edit.
//
// A DataSet is an object whose keys keep the DataSet's order; a nested DataSet is a nested
// object; a string, a bool and an int are a JSON string, boolean and number. Every other type
// is an object {"type": NAME, "value": ...} that reads back with its type: "unsigned" and
// "double" (a number, or "nan", "inf", "-inf"), "Color" [r, g, b, a], "Coord" [x, y, z] and
// "Size" [w, h, d]. A nested DataSet whose keys are exactly "type" and "value" is written as
// {"type": "DataSet", "value": {...}} so that it is not taken for a typed value. Graph and
// property references mean nothing outside their process: they are written as
// {"type": NAME, "value": null} and skipped on reading.
#pragma once

#include <kestrin/DataSet.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace kst {

// Malformed input; the message names the place ("data.configuration.hierarchyType: ...").
struct DataSetJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// DataSets nest no deeper than this when read.
inline constexpr int maxDataSetJsonDepth = 64;

nlohmann::ordered_json dataSetToJson(const DataSet& dataSet);
// Throws DataSetJsonError.
DataSet dataSetFromJson(const nlohmann::ordered_json& json);

std::string dataSetToJsonText(const DataSet& dataSet);
// Throws DataSetJsonError, also for text that is not JSON (with its line and column).
DataSet dataSetFromJsonText(const std::string& text);

} // namespace kst
