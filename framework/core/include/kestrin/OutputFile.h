// A file written in full or not at all: the bytes go to a new file beside the target, which
// replaces the target only once every byte is written and the file is closed without error.
// A symbolic link is followed (the file it names is replaced, the link kept); a target that is
// not a regular file (a device, a pipe) is written in place. Every file the project writes
// whole goes through here (compressed ones through a compressing stream on top).
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace kst {

class OutputFile {
public:
  explicit OutputFile(const std::string& path);
  ~OutputFile(); // removes the new file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with a message when the file cannot be created.
  bool open(std::string& error);
  std::ostream& stream();
  // Records a failure of what feeds the stream (the system's error number), so that commit
  // fails with it unless a write failed first.
  void fail(int errorNumber);
  // Flushes, closes and puts the file in place; false with a message on any failure.
  bool commit(std::string& error);
  // The system's error number of the failure that open or commit reported (EIO when the
  // system gave none), 0 while there was none.
  int errorNumber() const { return errorNumber_; }

private:
  class Buffer;
  std::string path_, target_, written_; // as given, resolved, and the file written
  bool inPlace_ = false, committed_ = false;
  int errorNumber_ = 0;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

} // namespace kst
