#include "library/vek_exchange_file.h"

#include <zlib.h>

namespace {

constexpr unsigned kReadPiece = 1024;

}  // namespace

VekExchangeRead vek_read_exchange_file(const std::string& path, std::string& text,
                                       size_t max_bytes) {
  text.clear();
  gzFile file = static_cast<gzFile>(vek_gzopen_for_reading(path));
  if (!file) return VekExchangeRead::kCannotRead;
  VekExchangeRead result = VekExchangeRead::kRead;
  char piece[kReadPiece];
  for (;;) {
    const int count = gzread(file, piece, kReadPiece);
    if (count < 0) {
      int error = Z_OK;
      gzerror(file, &error);
      result = error == Z_ERRNO ? VekExchangeRead::kCannotRead : VekExchangeRead::kDamaged;
      break;
    }
    if (count == 0) break;
    if (text.size() + static_cast<size_t>(count) > max_bytes) {
      result = VekExchangeRead::kTooLarge;
      break;
    }
    text.append(piece, static_cast<size_t>(count));
  }
  int error = Z_OK;
  gzerror(file, &error);
  // A compressed stream cut short reads as far as it goes and leaves this error behind.
  if (result == VekExchangeRead::kRead && error != Z_OK) result = VekExchangeRead::kDamaged;
  gzclose(file);
  if (result != VekExchangeRead::kRead) std::string().swap(text);  // gives the memory back
  return result;
}
