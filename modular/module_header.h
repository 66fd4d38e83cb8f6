#pragma once
// Reading a module's header line ("44100 1024 2 1 Filter": the sample rate, the block size, the
// type's own numbers, the instance name). Fields are blank-separated and read in the "C" rules
// whatever the process locale, so a host that sets a comma locale changes nothing.
//
//   float rate; int block_size, voices; char name[64];
//   if (module_read_header(header, &rate, &block_size, &voices, name) != 4) return nullptr;
//
// A graph builder writes the numbers of a header as integers or with format_general
// (parameter_text.h): printf's %f and std::to_string of a float follow the locale.

#include <cstddef>
#include <string>

class ModuleHeaderReader {
 public:
  explicit ModuleHeaderReader(const char* text) : cursor_(text ? text : "") {}

  // Each reads the next field; false (the field unread) when it is missing or is not a whole
  // finite number of the kind asked for.
  bool Read(float* value);
  bool Read(int* value);
  // A name keeps at most size - 1 characters (63 for the usual char[64]); the rest of the field
  // is dropped.
  bool Read(char* name, size_t size);
  template <size_t N>
  bool Read(char (&name)[N]) {
    return Read(name, N);
  }
  bool Read(std::string* name);

 private:
  // The next field without its surrounding blanks; empty at the end of the text.
  std::string NextField();
  const char* cursor_;
};

// Reads the fields in order into the given destinations (float*, int*, a char array or
// std::string*) and returns how many were read, stopping at the first one that fails (as
// sscanf does).
template <class... Fields>
int module_read_header(const char* text, Fields&&... fields) {
  ModuleHeaderReader reader(text);
  int count = 0;
  (void)((reader.Read(fields) && ++count) && ...);
  return count;
}
