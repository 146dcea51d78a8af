/*
 * Every entry point here reports failure without looking at its content: readers pass a format tag
 * and the input's name to failure(), while writers set the error text, leave the output string
 * untouched and return false.
 */
#include "Formats.h"
#include "IoCommon.h"
namespace kst::io {
ImportResult readGml(std::string_view, const std::string& name, PluginProgress*) { return failure("gml", name + ": not yet"); }
ImportResult readJson(std::string_view, const std::string& name, PluginProgress*) { return failure("json", name + ": not yet"); }
ImportResult readDeb822(std::string_view, const std::string& name, PluginProgress*) { return failure("deb822", name + ": not yet"); }
ImportResult readDirectory(const std::string& name, PluginProgress*) { return failure("directory", name + ": not yet"); }
bool writeDot(const Graph&, std::string&, std::string& e) { e = "not yet"; return false; }
bool writeJson(const Graph&, std::string&, std::string& e) { e = "not yet"; return false; }
}
