/*
 * Compresses whatever is written to a std::ostream into gzip form and passes it on to an
 * OutputFile. Characters gather in a fixed array; when it fills or the stream is flushed, drain()
 * hands them to deflateBytes(), which loops zlib over a local output block and writes each piece.
 * Destruction writes nothing out, so finish() must be called after the last write.
 */
#include "GzipStream.h"

#include <zlib.h>

#include <cerrno>
#include <streambuf>

namespace kst::io {

// Collects bytes and deflates them into the file's stream in large pieces; a failure of the
// file's stream, or of zlib (recorded in the file), stops it.
class GzipStream::Buffer : public std::streambuf {
public:
  explicit Buffer(OutputFile& file) : file_(file) {
    setp(space_, space_ + sizeof space_);
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own format.
    if (deflateInit2(&zs_, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      failed_ = true;
      file_.fail(ENOMEM);
    } else {
      initialised_ = true;
    }
  }
  ~Buffer() override {
    if (initialised_) deflateEnd(&zs_);
  }

  void finish() {
    drain(Z_NO_FLUSH);
    deflateBytes(nullptr, 0, Z_FINISH);
  }

protected:
  int_type overflow(int_type c) override {
    if (!drain(Z_NO_FLUSH)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain(Z_SYNC_FLUSH) ? 0 : -1; }

private:
  bool ok() const { return !failed_ && file_.stream(); }

  bool drain(int mode) {
    const size_t n = size_t(pptr() - pbase());
    // Only the pointers move here; the bytes stay in place until deflateBytes() has consumed them.
    setp(space_, space_ + sizeof space_);
    deflateBytes(space_, n, mode);
    return ok();
  }

  void deflateBytes(const char* bytes, size_t n, int mode) {
    if (!ok()) return;
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    zs_.avail_in = uInt(n);
    char out[1 << 16];
    int ret;
    do {
      zs_.next_out = reinterpret_cast<Bytef*>(out);
      zs_.avail_out = sizeof out;
      ret = deflate(&zs_, mode);
      if (ret == Z_STREAM_ERROR) {
        failed_ = true;
        return file_.fail(EIO);
      }
      // A full output block may mean zlib holds more, so it is called again. Z_FINISH repeats
      // until Z_STREAM_END, or the trailer could be missing.
      file_.stream().write(out, std::streamsize(sizeof out - zs_.avail_out));
    } while (ok() && (zs_.avail_out == 0 || (mode == Z_FINISH && ret != Z_STREAM_END)));
  }

  OutputFile& file_;
  z_stream zs_{};
  bool initialised_ = false, failed_ = false;
  char space_[1 << 16];
};

GzipStream::GzipStream(OutputFile& file)
    : buffer_(std::make_unique<Buffer>(file)),
      stream_(std::make_unique<std::ostream>(buffer_.get())) {}

GzipStream::~GzipStream() {
  stream_.reset();
}

std::ostream& GzipStream::stream() {
  return *stream_;
}

void GzipStream::finish() {
  stream_->flush();
  buffer_->finish();
}

} // namespace kst::io
