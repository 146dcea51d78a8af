/*
 * Recognises compressed data by its first bytes and inflates it in memory under a bound on the
 * output size. The caller gets a kind from compressionOf and passes it to decompress, which hands
 * the data to one decoder per library. Each decoder fills a 64 KiB buffer again and again and
 * passes it to appendBounded, so the bound is checked as the output grows and not after it. The xz
 * and zstd decoders also bound the memory that a header can ask for, through windowLimit.
 */
#include "Compression.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <memory>

namespace kst::io {
namespace {

constexpr size_t bufferSize = 1 << 16;
// Gzip and bzip2 input is handed over in pieces of at most 1 GiB, so a 3 GiB input takes three
// feeds.
constexpr size_t maxFeed = 1u << 30; // the libraries count input in 32-bit sizes

bool startsWith(std::string_view data, std::string_view magic) {
  return data.substr(0, magic.size()) == magic;
}

// Appends `produced` bytes, failing once the output would pass `limit`.
bool appendBounded(std::string& out, const char* bytes, size_t produced, uint64_t limit,
                   std::string& error) {
  // Reaching the limit exactly is allowed: with a limit of 100 and 90 bytes held, 10 more fit,
  // while 11 fail and none of them is appended.
  if (out.size() + produced > limit) {
    error = "inflates to more than " + std::to_string(limit) +
            " bytes, the limit for compressed files (raise it with KESTRIN_MAX_INFLATED_MB)";
    return false;
  }
  out.append(bytes, produced);
  return true;
}

bool inflateGzip(std::string_view in, uint64_t limit, std::string& out, std::string& error) {
  z_stream zs{};
  // 15 is zlib's largest window, and adding 32 makes it detect a gzip or zlib header by itself.
  if (inflateInit2(&zs, 15 + 32) != Z_OK) {
    error = "cannot start the gzip decoder";
    return false;
  }
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  char buffer[bufferSize];
  size_t used = 0;
  for (;;) {
    if (zs.avail_in == 0 && used < in.size()) {
      const size_t feed = std::min(in.size() - used, maxFeed);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + used));
      zs.avail_in = uInt(feed);
      used += feed;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    const int ret = inflate(&zs, Z_NO_FLUSH);
    // Z_BUF_ERROR only means that this call could make no progress. Whether the data is truncated
    // is decided below, from the input left and the room in the buffer.
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
      error = std::string("corrupt gzip data") + (zs.msg ? std::string(": ") + zs.msg : "");
      return false;
    }
    if (!appendBounded(out, buffer, sizeof buffer - zs.avail_out, limit, error)) return false;
    // Counts the bytes the decoder has not read plus those not yet fed to it. If a member ends at
    // byte 60 of 100 and all were fed, avail_in is 40, left is 40 and the next member is looked
    // for at offset 60. Trailing bytes that do not start a gzip member are ignored.
    const size_t left = zs.avail_in + (in.size() - used);
    if (ret == Z_STREAM_END) {
      // Concatenated members (cat a.gz b.gz) read as one stream.
      if (left < 2 || compressionOf(in.substr(in.size() - left)) != Compression::Gzip) return true;
      // The reset keeps next_in and avail_in, so decoding goes on right behind the finished
      // member.
      inflateReset(&zs);
    } else if (left == 0 && zs.avail_out != 0) {
      error = "truncated gzip data";
      return false;
    }
  }
}

bool inflateBzip2(std::string_view in, uint64_t limit, std::string& out, std::string& error) {
  char buffer[bufferSize];
  size_t used = 0;
  while (used < in.size()) { // one round per stream (parallel compressors write several)
    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) {
      error = "cannot start the bzip2 decoder";
      return false;
    }
    std::unique_ptr<bz_stream, int (*)(bz_stream*)> guard(&bz, BZ2_bzDecompressEnd);
    int ret = BZ_OK;
    while (ret != BZ_STREAM_END) {
      if (bz.avail_in == 0 && used < in.size()) {
        const size_t feed = std::min(in.size() - used, maxFeed);
        bz.next_in = const_cast<char*>(in.data() + used);
        bz.avail_in = unsigned(feed);
        used += feed;
      }
      bz.next_out = buffer;
      bz.avail_out = sizeof buffer;
      ret = BZ2_bzDecompress(&bz);
      if (ret != BZ_OK && ret != BZ_STREAM_END) {
        error = "corrupt bzip2 data";
        return false;
      }
      if (!appendBounded(out, buffer, sizeof buffer - bz.avail_out, limit, error)) return false;
      if (ret == BZ_OK && bz.avail_in == 0 && used == in.size() && bz.avail_out != 0) {
        error = "truncated bzip2 data";
        return false;
      }
    }
    // Gives back what was fed but not read, so that used points just behind the finished stream.
    // Bytes there that do not start another bzip2 stream are ignored.
    used -= bz.avail_in;
    if (compressionOf(in.substr(used)) != Compression::Bzip2) return true;
  }
  return true;
}

// What a decoder's window may take: a window never needs more than the whole output, so one
// declared past the limit only costs memory (a few header bytes can declare gigabytes). The
// floor keeps the small windows that tiny files still declare.
uint64_t windowLimit(uint64_t limit) {
  // A limit of 1 MiB still gives 8 MiB here, while a limit of 512 MiB is returned unchanged.
  return std::max<uint64_t>(limit, uint64_t(8) << 20);
}

bool inflateXz(std::string_view in, uint64_t limit, std::string& out, std::string& error) {
  lzma_stream xz = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&xz, windowLimit(limit), LZMA_CONCATENATED) != LZMA_OK) {
    error = "cannot start the xz decoder";
    return false;
  }
  std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&xz, lzma_end);
  xz.next_in = reinterpret_cast<const uint8_t*>(in.data());
  xz.avail_in = in.size();
  uint8_t buffer[bufferSize];
  for (;;) {
    xz.next_out = buffer;
    xz.avail_out = sizeof buffer;
    // With LZMA_CONCATENATED the decoder reports LZMA_STREAM_END only after LZMA_FINISH, since
    // until then another stream could follow.
    const lzma_ret ret = lzma_code(&xz, xz.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    // The output is kept before ret is examined, because the call that ends the stream can also
    // deliver its last bytes.
    if (!appendBounded(out, reinterpret_cast<const char*>(buffer), sizeof buffer - xz.avail_out,
                       limit, error))
      return false;
    if (ret == LZMA_STREAM_END) return true;
    // Each call gets an empty output buffer, so only missing input can stall the decoder.
    if (ret == LZMA_BUF_ERROR) {
      error = "truncated xz data";
      return false;
    }
    if (ret != LZMA_OK) {
      error = ret == LZMA_MEMLIMIT_ERROR
                  ? "xz data asks for more memory than " + std::to_string(windowLimit(limit)) +
                        " bytes, the limit for compressed files (raise "
                        "it with KESTRIN_MAX_INFLATED_MB)"
                  : "corrupt xz data";
      return false;
    }
  }
}

// Frames of zstd's formats before 1.0 (magic bytes 0x1E..0x27, B5 2F FD). The library decodes
// them without the window limit that it applies to current frames, so a few bytes can make it
// allocate 128 MiB; files in those formats are not taken.
bool isLegacyZstdFrame(std::string_view frame) {
  return frame.size() >= 4 && uint8_t(frame[0]) >= 0x1E && uint8_t(frame[0]) <= 0x27 &&
         frame.substr(1, 3) == "\xB5\x2F\xFD";
}

bool inflateZstd(std::string_view in, uint64_t limit, std::string& out, std::string& error) {
  std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> zs(ZSTD_createDStream(),
                                                              ZSTD_freeDStream);
  if (!zs) {
    error = "cannot start the zstd decoder";
    return false;
  }
  // zstd's smallest window, and the largest it takes unless told otherwise.
  constexpr int minWindowLog = 10, defaultMaxWindowLog = 27;
  int windowLog = minWindowLog;
  // Finds the smallest power of two that covers windowLimit, capped at 2^27. A 20 MiB limit gives
  // 25 (32 MiB), and a 512 MiB limit stops at 27 (128 MiB).
  while (windowLog < defaultMaxWindowLog && (uint64_t(1) << windowLog) < windowLimit(limit))
    ++windowLog;
  ZSTD_DCtx_setParameter(zs.get(), ZSTD_d_windowLogMax, windowLog);
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  char buffer[bufferSize];
  size_t ret = 0; // 0 at a frame's start: the decoder stops at the end of every frame
  // A non-zero ret keeps the loop going after the input is used up, because the decoder may still
  // hold output. Bytes behind a finished frame are decoded as a further frame, so trailing junk is
  // an error here, unlike in gzip and bzip2.
  while (input.pos < input.size || ret != 0) {
    if (ret == 0 && isLegacyZstdFrame(in.substr(input.pos))) {
      error = "zstd data in a format older than zstd 1.0, which is not supported";
      return false;
    }
    ZSTD_outBuffer output{buffer, sizeof buffer, 0};
    const size_t before = input.pos;
    ret = ZSTD_decompressStream(zs.get(), &output, &input);
    // Tested before the general error check, which would report this case as corrupt data.
    if (ZSTD_getErrorCode(ret) == ZSTD_error_frameParameter_windowTooLarge) {
      error = "zstd data asks for a window of more than " +
              std::to_string(uint64_t(1) << windowLog) +
              " bytes, the limit for compressed files (raise it with KESTRIN_MAX_INFLATED_MB)";
      return false;
    }
    if (ZSTD_isError(ret)) {
      error = std::string("corrupt zstd data: ") + ZSTD_getErrorName(ret);
      return false;
    }
    if (!appendBounded(out, buffer, output.pos, limit, error)) return false;
    // Truncation needs a call that neither read nor wrote anything; a call that only flushes held
    // output is still progress.
    if (ret != 0 && input.pos == input.size && input.pos == before && output.pos == 0) {
      error = "truncated zstd data";
      return false;
    }
  }
  return true;
}

} // namespace

Compression compressionOf(std::string_view data) {
  if (startsWith(data, "\x1f\x8b")) return Compression::Gzip;
  // "BZh" alone could begin ordinary text, so the block size digit that follows it in bzip2 data
  // is required too.
  if (startsWith(data, "BZh") && data.size() > 3 && data[3] >= '1' && data[3] <= '9')
    return Compression::Bzip2;
  // The length is given because the magic ends in a NUL byte, at which a plain C string would stop
  // short. The literal is split so that the 7 is not read as part of the hex escape.
  if (startsWith(data, std::string_view("\xFD"
                                        "7zXZ\0",
                                        6)))
    return Compression::Xz;
  if (startsWith(data, "\x28\xB5\x2F\xFD")) return Compression::Zstd;
  return Compression::None;
}

const char* compressionName(Compression c) {
  switch (c) {
  case Compression::Gzip:
    return "gzip";
  case Compression::Bzip2:
    return "bzip2";
  case Compression::Xz:
    return "xz";
  case Compression::Zstd:
    return "zstd";
  case Compression::None:
    break;
  }
  return "";
}

bool decompress(std::string_view in, Compression c, uint64_t limit, std::string& out,
                std::string& error) {
  // Since out is emptied first, in must not be a view of it. After a failure out may hold the part
  // inflated before the error.
  out.clear();
  switch (c) {
  case Compression::Gzip:
    return inflateGzip(in, limit, out, error);
  case Compression::Bzip2:
    return inflateBzip2(in, limit, out, error);
  case Compression::Xz:
    return inflateXz(in, limit, out, error);
  case Compression::Zstd:
    return inflateZstd(in, limit, out, error);
  case Compression::None:
    break;
  }
  // Uncompressed data is copied as it is, and limit is not applied to it.
  out.assign(in);
  return true;
}

} // namespace kst::io
