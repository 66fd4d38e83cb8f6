/*
 * Turns a plain or gzip file into an input stream with a cap on its decompressed size. Reads reach
 * underflow, which refills one fixed buffer; Stop closes the file and records the outcome, after
 * which further refills give end of file.
 */
#include "library/vek_exchange_file.h"

#include <zlib.h>

VekExchangeFileStream::VekExchangeFileStream(const std::string& path, size_t max_bytes)
    : std::istream(this),
      file_(vek_gzopen_for_reading(path)),
      max_bytes_(max_bytes),
      status_(file_ ? VekExchangeRead::kRead : VekExchangeRead::kCannotRead) {}

VekExchangeFileStream::~VekExchangeFileStream() {
  if (file_) gzclose(static_cast<gzFile>(file_));
}

void VekExchangeFileStream::Stop(VekExchangeRead why) {
  status_ = why;
  gzclose(static_cast<gzFile>(file_));
  file_ = nullptr;
}

std::streambuf::int_type VekExchangeFileStream::underflow() {
  if (!file_) return std::streambuf::traits_type::eof();
  const auto file = static_cast<gzFile>(file_);
  const int count = gzread(file, piece_, static_cast<unsigned>(kPiece));
  int error = Z_OK;
  if (count < 0) {
    // Asked before Stop, because gzclose frees the state that gzerror reads.
    gzerror(file, &error);
    Stop(error == Z_ERRNO ? VekExchangeRead::kCannotRead : VekExchangeRead::kDamaged);
    return std::streambuf::traits_type::eof();
  }
  if (count == 0) {
    // A compressed stream cut short reads as far as it goes and leaves an error behind.
    gzerror(file, &error);
    Stop(error == Z_OK ? VekExchangeRead::kRead : VekExchangeRead::kDamaged);
    return std::streambuf::traits_type::eof();
  }
  // With max_bytes 20000, pieces of 16384 and 3616 bytes pass; one byte more and the whole second
  // piece is withheld.
  if (read_ + static_cast<size_t>(count) > max_bytes_) {
    Stop(VekExchangeRead::kTooLarge);
    return std::streambuf::traits_type::eof();
  }
  read_ += static_cast<size_t>(count);
  setg(piece_, piece_, piece_ + count);
  // The conversion keeps a 0xFF byte from being taken for end of file.
  return std::streambuf::traits_type::to_int_type(piece_[0]);
}

VekExchangeRead vek_read_exchange_file(const std::string& path, std::string& text,
                                       size_t max_bytes) {
  text.clear();
  VekExchangeFileStream in(path, max_bytes);
  char piece[16 << 10];
  // A short last read fails yet leaves bytes in piece; gcount keeps them from being lost.
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    text.append(piece, static_cast<size_t>(in.gcount()));
  }
  if (in.Status() != VekExchangeRead::kRead) std::string().swap(text);  // gives the memory back
  return in.Status();
}
