/*
 * Opens the path for binary reading, its bytes passed on unconverted.
 */
#include <zlib.h>

#include "library/vek_exchange_file.h"

void* vek_gzopen_for_reading(const std::string& path) { return gzopen(path.c_str(), "rb"); }
