#pragma once
// Reads an exchange file from disk, plain or gzip-compressed alike.

#include <cstddef>
#include <string>

#include "library/vek_exchange_format.h"

enum class VekExchangeRead { kRead, kCannotRead, kTooLarge, kDamaged };

// Reads the whole file at the path (UTF-8) into text. zlib tells the two forms apart by the gzip
// header, whatever the file's name. A file larger than max_bytes (after decompression) is
// refused as soon as that is known, so neither a huge file nor a decompression bomb fills the
// memory; so is compressed data that is corrupt or cut short. A file that cannot be opened or
// read gives kCannotRead. The text is empty unless the file was read.
VekExchangeRead vek_read_exchange_file(const std::string& path, std::string& text,
                                       size_t max_bytes = kVekExchangeMaxBytes);

// Opens the file for zlib's reading functions (the platform decides how a UTF-8 path is given);
// null when it cannot be opened.
void* vek_gzopen_for_reading(const std::string& path);
