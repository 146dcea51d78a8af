// A stream that gzip-compresses what it is given into an output file.
#pragma once

#include <kestrin/OutputFile.h>

#include <memory>
#include <ostream>

namespace kst::io {

class GzipStream {
public:
  explicit GzipStream(OutputFile& file);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  std::ostream& stream();
  // Flushes what is pending and ends the gzip data; the file is committed after.
  void finish();

private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

} // namespace kst::io
