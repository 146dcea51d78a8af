/*
 * Writes go to a ".part-" file beside the target, which commit() renames over the target, so
 * readers see the old file or the complete new one. A target that exists but is not a regular
 * file, such as a device, is written in place. open() must succeed before stream(), fail() or
 * commit(), which use the objects it creates. Without a successful commit the destructor removes
 * the part file.
 */
#include "kestrin/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace kst {

// Collects bytes and hands them to the file descriptor in large writes; remembers the first
// failure.
class OutputFile::Buffer : public std::streambuf {
public:
  explicit Buffer(int fd) : fd_(fd) { setp(space_, space_ + sizeof space_); }
  ~Buffer() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Writes what is left and closes the file.
  bool finish() {
    drain();
    const int fd = fd_;
    // Cleared before the close, so the destructor does not close the descriptor a second time.
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    return error_ == 0;
  }
  void fail(int code) {
    if (error_ == 0) error_ = code ? code : EIO;
  }
  int error() const { return error_; }

protected:
  // Called when the buffer is full: draining empties it, so the pending character has room. An eof
  // argument only drains.
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

private:
  bool drain() {
    const size_t n = size_t(pptr() - pbase());
    // The count is taken first because this resets pptr(). The buffer is emptied even if the write
    // then fails, so those bytes are dropped and error_ records the loss.
    setp(space_, space_ + sizeof space_);
    writeAll(space_, n);
    return error_ == 0;
  }

  void writeAll(const char* bytes, size_t n) {
    while (n > 0 && !error_) {
      const ssize_t w = ::write(fd_, bytes, n);
      if (w < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as a full disk, or the loop would never end. A short write
      // continues: 40000 of 65536 bytes written leaves 25536 for the next round.
      if (w <= 0) return fail(w < 0 ? errno : ENOSPC);
      bytes += w;
      n -= size_t(w);
    }
  }

  int fd_;
  int error_ = 0;
  char space_[1 << 16];
};

OutputFile::OutputFile(const std::string& path) : path_(path) {}

OutputFile::~OutputFile() {
  stream_.reset();
  buffer_.reset();
  if (!committed_ && !inPlace_ && !written_.empty()) std::remove(written_.c_str());
}

bool OutputFile::open(std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A link is followed, so that the file it names is replaced and the link kept.
  fs::path target = path_;
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  const fs::file_status status = fs::status(target, ec);
  inPlace_ = fs::exists(status) && !fs::is_regular_file(status);
  int fd = -1;
  if (inPlace_) {
    written_ = target.string();
    fd = ::open(written_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      written_ =
          target.string() + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
      // 0666 under the process's umask, as a file made in place would be.
      fd = ::open(written_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      // Only a name already taken is worth another try with the next counter value; other errors
      // would recur.
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0 && fs::is_regular_file(status)) {
      struct stat old;
      if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    }
  }
  if (fd < 0) {
    errorNumber_ = errno ? errno : EIO;
    error = path_ + ": cannot create file: " + std::strerror(errorNumber_);
    written_.clear();
    return false;
  }
  target_ = target.string();
  buffer_ = std::make_unique<Buffer>(fd);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
  return true;
}

std::ostream& OutputFile::stream() {
  return *stream_;
}

// An error recorded here stops further writes and makes commit() fail, leaving the old target
// untouched unless it is written in place.
void OutputFile::fail(int errorNumber) {
  buffer_->fail(errorNumber);
}

bool OutputFile::commit(std::string& error) {
  stream_->flush();
  const bool streamOk = bool(*stream_);
  const bool closed = buffer_->finish();
  if (!streamOk || !closed) {
    const int code = buffer_->error();
    // The stream can be in a failed state without the buffer having seen an error; EIO stands in
    // then.
    errorNumber_ = code ? code : EIO;
    error = path_ + ": write error: " + std::strerror(errorNumber_);
    return false;
  }
  if (!inPlace_ && std::rename(written_.c_str(), target_.c_str()) != 0) {
    errorNumber_ = errno ? errno : EIO;
    error = path_ + ": cannot replace the file: " + std::strerror(errorNumber_);
    return false;
  }
  committed_ = true;
  return true;
}

} // namespace kst
