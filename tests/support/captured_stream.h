#pragma once
// A stream that a command writes into in place of standard output or error, read back as text.
// Its file lies in a folder of its own: the names std::tmpfile picks can collide between test
// programs running side by side, and Wine's C runtime then answers no file at all.

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

class CapturedStream {
 public:
  CapturedStream() : file_(std::fopen(folder_.File("stream").c_str(), "w+b")) {}
  ~CapturedStream() {
    if (file_) std::fclose(file_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  // The stream to write into; null only when the file could not be made.
  std::FILE* get() const { return file_; }

  // Everything written so far.
  std::string Text() const {
    std::string text;
    if (!file_) return text;
    std::fflush(file_);
    std::rewind(file_);
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, count);
    return text;
  }

 private:
  TempFolder folder_;  // made before the file, removed after it is closed
  std::FILE* file_;
};
