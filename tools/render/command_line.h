#pragma once
// What the command-line tools share: their arguments in UTF-8, and whole numbers within a range.

#include <string>
#include <vector>

// The program's arguments after its name, in UTF-8 (Windows hands them over in UTF-16).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// A whole decimal number within low..high and nothing else.
bool parse_whole_number(const std::string& text, long long low, long long high, long long* value);

// Walks a command line one argument at a time; an option's value is the argument after it.
class CommandLineWalker {
 public:
  explicit CommandLineWalker(const std::vector<std::string>& args) : args_(args) {}

  // Moves to the next argument; false after the last.
  bool Next();
  const std::string& Current() const { return args_[index_]; }
  // The current option's value; false with "<option> needs a value" in error.
  bool Value(std::string* into, std::string* error);
  // The current option's value as a whole number within low..high; false with the reason.
  bool Number(long long low, long long high, long long* into, std::string* error);

 private:
  const std::vector<std::string>& args_;
  size_t index_ = 0;
  bool started_ = false;
};
