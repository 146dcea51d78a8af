// A file written in full or not at all: the bytes go to a new file beside the target, which
// replaces the target only once every byte is written and the file is closed without error.
// A target that is not a regular file (a device, a pipe) is written in place. The bytes can
// be gzip-compressed on the way.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace kst::io {

class OutputFile {
public:
  OutputFile(const std::string& path, bool gzip);
  ~OutputFile(); // removes the new file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with a message when the file cannot be created.
  bool open(std::string& error);
  std::ostream& stream();
  // Flushes, closes and puts the file in place; false with a message on any failure.
  bool commit(std::string& error);

private:
  class Buffer;
  std::string path_, target_, written_; // as given, resolved, and the file written
  bool gzip_, inPlace_ = false, committed_ = false;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

} // namespace kst::io
