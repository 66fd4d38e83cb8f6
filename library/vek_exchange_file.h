#pragma once
// Reads an exchange file from disk, plain or gzip-compressed alike.

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>

#include "library/vek_exchange_format.h"

enum class VekExchangeRead { kRead, kCannotRead, kTooLarge, kDamaged };

// The file at the path (UTF-8) as a stream, decompressed piece by piece as the reader asks for
// it: a reader that gives up early (a document refused part-way) never decompresses the rest.
// zlib tells the two forms apart by the gzip header, whatever the file's name. The stream ends
// early, and Status says why, when the file cannot be opened or read (kCannotRead), when it
// grows larger than max_bytes after decompression (kTooLarge: neither a huge file nor a
// decompression bomb fills the memory), or when compressed data is corrupt or cut short
// (kDamaged). Once the stream has ended, Status is kRead only when the whole file was read.
class VekExchangeFileStream : private std::streambuf, public std::istream {
 public:
  explicit VekExchangeFileStream(const std::string& path,
                                 size_t max_bytes = kVekExchangeMaxBytes);
  ~VekExchangeFileStream() override;
  VekExchangeFileStream(const VekExchangeFileStream&) = delete;
  VekExchangeFileStream& operator=(const VekExchangeFileStream&) = delete;

  VekExchangeRead Status() const { return status_; }
  // How many bytes the stream has decompressed so far.
  size_t BytesRead() const { return read_; }

 private:
  static constexpr size_t kPiece = 16 << 10;

  std::streambuf::int_type underflow() override;
  void Stop(VekExchangeRead why);

  void* file_;
  size_t max_bytes_;
  size_t read_ = 0;
  VekExchangeRead status_;
  char piece_[kPiece];
};

// Reads the whole file at the path (UTF-8) into text, as VekExchangeFileStream reads it. The
// text is empty unless the file was read.
VekExchangeRead vek_read_exchange_file(const std::string& path, std::string& text,
                                       size_t max_bytes = kVekExchangeMaxBytes);

// Opens the file for zlib's reading functions (the platform decides how a UTF-8 path is given);
// null when it cannot be opened.
void* vek_gzopen_for_reading(const std::string& path);
