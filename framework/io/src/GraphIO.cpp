/*
 * Turns files, folders and memory buffers into graphs and writes graphs to files and streams,
 * leaving the syntax to the reader or writer found in the format table. Input bytes are inflated
 * first when compressed; then a format is chosen from content and file name, unless the caller
 * names one, and its reader runs. Standard exceptions thrown while contents are read or written
 * come back as error messages. Calls share one piece of state, the limit on inflated size, which
 * applies whenever compressed input is read.
 */
#include "kestrin/GraphIO.h"
#include "kestrin/OutputFile.h"

#include "Compression.h"
#include "Formats.h"
#include "GzipStream.h"
#include "IoCommon.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>

namespace kst {
namespace {

// 0 means that no limit was set; maxInflatedSize then works one out. Atomic, so that it can be set
// while another thread is importing.
std::atomic<uint64_t> inflatedLimit{0};

// The sibling "X.edges.csv" of a node table "X.nodes.csv"; empty when there is none.
std::string edgeTableOf(const std::string& path) {
  // The test ignores case, and 10 is the length of ".nodes.csv": Net.Nodes.CSV gives
  // Net.edges.csv. A name ending in .nodes.csv.gz does not match, so that table is read alone.
  if (!io::endsWith(toLowerAscii(path), ".nodes.csv")) return {};
  std::string edges = path.substr(0, path.size() - 10) + ".edges.csv";
  std::error_code ec;
  return std::filesystem::is_regular_file(edges, ec) ? edges : std::string();
}

std::string formatList() {
  std::string list;
  for (const io::FileFormat& f : io::fileFormats())
    if (f.read) list += std::string(list.empty() ? "" : ", ") + f.title;
  return list;
}

// Inflates compressed data in place of `data`; `compression` tells what it was.
bool inflateInput(std::string& data, const std::string& name, io::Compression& compression,
                  std::string& error) {
  compression = io::compressionOf(data);
  if (compression == io::Compression::None) return true;
  std::string inflated, message;
  // Inflates into a second string, so data still holds the compressed bytes when this fails. The
  // limit depends on the compressed size.
  if (!io::decompress(data, compression, maxInflatedSize(data.size()), inflated, message)) {
    error = name + ": " + message;
    return false;
  }
  data = std::move(inflated);
  return true;
}

// The format of `data` (inflated already): what its content says, else what its name says
// (`byName`), else CSV for any text. Bytes known to be something else (an image, a program,
// binary data) are that, whatever the name says; an empty file goes to the reader its name
// names. Null when no format fits, with `recognised` saying what the bytes look like.
const io::FileFormat* chooseFormat(std::string_view data, const io::FileFormat* byName,
                                   std::string& recognised) {
  if (const io::FileFormat* f = io::formatOfContent(data, recognised)) {
    // Projects are JSON whose version member older writers did not put first.
    if (byName && std::string(f->name) == "json" && std::string(byName->name) == "project")
      return byName;
    return f;
  }
  // recognised can be set for empty data as well, which readAs reports as "is empty"; the second
  // condition lets an empty file go on to the format of its name.
  if (!recognised.empty() && !data.empty()) return nullptr;
  if (byName) return byName;
  return io::looksLikeCsv(data) ? io::formatNamed("csv") : nullptr;
}

// Reads `data` (inflated already) as `format`; a null format is an unknown one.
ImportResult readAs(std::string_view data, const io::FileFormat* format,
                    const std::string& recognised, io::Compression compression,
                    const std::string& name, PluginProgress* progress) {
  // Builds a message such as "a.dot: unknown format: the file holds a PNG image (expected ...)".
  // what first carries the compression prefix and is then replaced by the whole phrase.
  if (!format) {
    std::string what = compression == io::Compression::None
                           ? std::string()
                           : std::string(io::compressionName(compression)) + "-compressed ";
    what = recognised == "empty"
               ? "is empty"
               : "holds " + what + (recognised.empty() ? "text of no graph format" : recognised);
    return io::failure("", name + ": unknown format: the file " + what + " (expected " +
                               formatList() + ")");
  }
  if (!format->read)
    return io::failure(format->name, name + ": " + format->title + " is read from a folder path");
  return format->read(data, name, progress);
}

ImportResult outOfMemory(const std::string& name) {
  return io::failure("", name + ": not enough memory to read the file");
}

// What a reader let through: reported as an error, never thrown at the caller.
ImportResult unexpected(const std::string& name, const std::exception& e) {
  return io::failure("", name + ": cannot read the file: " + e.what());
}

} // namespace

void setMaxInflatedSize(uint64_t bytes) {
  inflatedLimit = bytes;
}

// A limit from setMaxInflatedSize wins, then the environment variable, then a default that grows
// with the input: 10 MiB compressed gives 512 + 1000 = 1512 MiB.
uint64_t maxInflatedSize(uint64_t compressedSize) {
  uint64_t limit = inflatedLimit;
  if (limit == 0)
    if (const char* v = std::getenv("KESTRIN_MAX_INFLATED_MB")) {
      char* end = nullptr;
      const unsigned long long mb = std::strtoull(v, &end, 10);
      // The whole value has to be a number above 0: 64 gives 64 MiB, while 64M is ignored. Below
      // 2^44 the shift by 20 stays under 2^64; without that bound high bits would be lost and a
      // huge value could become a small limit.
      if (end != v && *end == '\0' && mb > 0 && mb < (uint64_t(1) << 44)) limit = mb << 20;
    }
  if (limit == 0) limit = (uint64_t(512) << 20) + 100 * compressedSize;
  return limit;
}

std::string formatOfPath(const std::string& path) {
  const io::FileFormat* f = io::formatOfFileName(path);
  return f ? f->name : std::string();
}

ImportResult importGraphData(std::string_view data, const std::string& format,
                             const std::string& sourceName, PluginProgress* progress) {
  const io::FileFormat* chosen = nullptr;
  // An unknown name is refused here, so a null chosen further down means that the caller named no
  // format.
  if (!format.empty() && !(chosen = io::formatNamed(format)))
    return io::failure(format, sourceName + ": unknown format \"" + format + "\"");
  try {
    io::Compression compression = io::compressionOf(data);
    std::string inflated, error;
    if (compression != io::Compression::None) {
      // The caller's bytes are copied only when they have to be inflated. inflated is declared
      // outside this block because data points into it until the reader returns.
      inflated.assign(data);
      if (!inflateInput(inflated, sourceName, compression, error))
        return io::failure(format, error);
      data = inflated;
    }
    std::string recognised;
    if (!chosen) chosen = chooseFormat(data, nullptr, recognised);
    return readAs(data, chosen, recognised, compression, sourceName, progress);
  } catch (const std::bad_alloc&) {
    return outOfMemory(sourceName);
  } catch (const std::exception& e) {
    return unexpected(sourceName, e);
  }
}

ImportResult importGraph(const std::string& path, PluginProgress* progress) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return io::readDirectory(path, progress);
  const io::FileFormat* byName = io::formatOfFileName(path);
  const std::string nameFormat = byName ? byName->name : "";
  try {
    std::string data, error;
    io::Compression compression;
    // inflateInput sets compression before anything else, so it has a value whenever readAs is
    // reached. When readFile fails, inflateInput is not called and error keeps the first message.
    if (!io::readFile(path, data, error) || !inflateInput(data, path, compression, error))
      return io::failure(nameFormat, error);
    std::string recognised;
    const io::FileFormat* format = chooseFormat(data, byName, recognised);
    // The sibling edge table matters only when CSV was chosen: an X.nodes.csv that holds JSON goes
    // to the JSON reader alone.
    if (format && std::string(format->name) == "csv") {
      const std::string edges = edgeTableOf(path);
      if (!edges.empty()) {
        std::string edgeData;
        io::Compression edgeCompression;
        // An edge table that exists but cannot be read fails the import; the nodes are not
        // returned without their edges.
        if (!io::readFile(edges, edgeData, error) ||
            !inflateInput(edgeData, edges, edgeCompression, error))
          return io::failure("csv", error);
        return io::readCsvTables(data, path, edgeData, edges, progress);
      }
    }
    return readAs(data, format, recognised, compression, path, progress);
  } catch (const std::bad_alloc&) {
    return outOfMemory(path);
  } catch (const std::exception& e) {
    return unexpected(path, e);
  }
}

ImportResult io::readFileAs(const std::string& path, const std::string& format,
                            PluginProgress* progress) {
  // The caller's format is used without a look at the content or the file name, so readAs gets no
  // description of the bytes.
  const io::FileFormat* chosen = io::formatNamed(format);
  if (!chosen) return io::failure(format, path + ": unknown format \"" + format + "\"");
  try {
    std::string data, error;
    io::Compression compression;
    if (!io::readFile(path, data, error) || !inflateInput(data, path, compression, error))
      return io::failure(format, error);
    return readAs(data, chosen, "", compression, path, progress);
  } catch (const std::bad_alloc&) {
    return outOfMemory(path);
  } catch (const std::exception& e) {
    return unexpected(path, e);
  }
}

bool exportGraph(const Graph& graph, const std::string& path, std::string& error,
                 const std::vector<std::pair<std::string, DataSet>>& views) {
  bool gzip = false;
  const io::FileFormat* format = io::writerOfFileName(path, gzip);
  if (!format) {
    error = path + ": unknown output format (expected .graphml, .dot, .gv, .json or .kstp, "
                   "optionally followed by .gz)";
    return false;
  }
  try {
    OutputFile file(path);
    if (!file.open(error)) return false;
    // Writes into file, and is declared after it so that it is destroyed first.
    std::optional<io::GzipStream> compressed;
    if (gzip) compressed.emplace(file);
    std::string message;
    if (!format->write(graph, views, compressed ? compressed->stream() : file.stream(), message)) {
      error = path + ": " + message;
      return false;
    }
    // Has to come before commit, because the end of the gzip data must be in the file by then.
    // When the writer fails, the function returns without a commit.
    if (compressed) compressed->finish();
    return file.commit(error);
  } catch (const std::bad_alloc&) {
    error = path + ": not enough memory to write the file";
    return false;
  } catch (const std::exception& e) {
    error = path + ": cannot write the file: " + e.what();
    return false;
  }
}

bool exportGraph(const Graph& graph, std::ostream& out, const std::string& format,
                 std::string& error, const std::vector<std::pair<std::string, DataSet>>& views) {
  const io::FileFormat* chosen = io::formatNamed(format);
  // Accepts a file ending in place of a format name by trying it on a made-up file name: gv is
  // looked up as graph.gv.
  if (!chosen) chosen = io::formatOfFileName("graph." + format);
  if (!chosen || !chosen->write) {
    error = "unknown output format \"" + format + "\"";
    return false;
  }
  try {
    std::string message;
    if (!chosen->write(graph, views, out, message)) {
      error = message;
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = "not enough memory to write the graph";
    return false;
  } catch (const std::exception& e) {
    error = std::string("cannot write the graph: ") + e.what();
    return false;
  }
  // Buffered bytes may fail only when they are pushed out, so the stream is tested after the
  // flush; a test before it could report success for lost output.
  out.flush();
  if (!out) {
    error = "write error";
    return false;
  }
  return true;
}

} // namespace kst
