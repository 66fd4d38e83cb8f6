#pragma once
// A state text with every value moved from where it was, to load before a preset and see that
// nothing of it stays behind: every number of a "name value" line changes (0 and 1 swap, as
// switches do; others shrink by a third). The clock's host sync stays as it was: once asked for,
// it lasts whatever a preset says.

#include <sstream>
#include <string>

#include "modular/parameter_text.h"

inline std::string state_text_every_value_moved(const std::string& state) {
  std::istringstream lines(state);
  std::string out, line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, value, rest;
    double number = 0;
    if (words >> name >> value && !(words >> rest) && name != "sync_on_off" &&
        parameter_parse_number(value, &number)) {
      number = number == 0 ? 1 : number == 1 ? 0 : number * 0.67;
      line = "     " + name + " " + format_general(number, 9);
    }
    out += line + "\n";
  }
  return out;
}
