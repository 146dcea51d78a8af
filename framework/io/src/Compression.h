// Compressed files, recognised by their first bytes and inflated through the system's
// libraries (zlib, libbz2, liblzma, libzstd), with a bound on the inflated size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::io {

enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// The compression whose magic bytes start `data`.
Compression compressionOf(std::string_view data);
// "gzip", "bzip2", "xz", "zstd" ("" for None).
const char* compressionName(Compression c);

// Inflates `in` into `out`. False with a message when the data is corrupt or truncated, or
// would inflate beyond `limit` bytes.
bool decompress(std::string_view in, Compression c, uint64_t limit, std::string& out,
                std::string& error);

} // namespace kst::io
