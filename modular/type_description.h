#pragma once
// Module type descriptions: a small line language that lays out a module's panel (its width,
// whether it takes dropped files, its sequencer kind, and one line per widget with the widget's
// kind, an optional sprite name, five integers and a list of text items). The scanner is
// re-entrant: every scan keeps all its state in its own call.
//
//   WIDTH 200
//   # a comment
//   KNOB cutoff 10, 20, 30, 40, 1, item, "quoted item", , +5
//   LABEL "Cutoff", item

#include <string>
#include <vector>

// Results of type_description_scan.
enum type_description_result {
  type_description_ok = 0,
  type_description_empty = 1,          // null text, no entry, or no positive width
  type_description_bad_character = 2,  // a character the language does not allow where it stands
  type_description_out_of_memory = 3,
};

struct t_type_description_entry {
  int widget_code = 0;
  int numbers[5] = {0, 0, 0, 0, 0};  // their meaning is the consumer's
  std::string name;  // the sprite name of KNOB, SPRITE, PUSH_BUTTON and SELECTOR lines
  std::vector<std::string> items;
};

// What a scan gives; a module type keeps a copy of it.
struct t_type_description {
  int width = 0;
  std::vector<t_type_description_entry> entries;
  int accepts_file_drop = 0;
  int file_drop_value = 0;
  int sequencer_kind = 0;  // 0 none, 1 dual gate, 2 single gate, 3 control voltage, 4 full blown
  bool with_songs = false;
};

// The scanner's working state: the result and the widget line being read.
struct t_type_description_parse : t_type_description {
  t_type_description_entry current;
};

// Where the scanner's input function reads from.
struct t_type_description_input {
  const char* text = nullptr;
  size_t remaining = 0;
};

// Scans the text into a fresh parse record; one of type_description_result.
int type_description_scan(t_type_description_parse* parse, const char* text);
// Copies up to maximum characters from the input's position on and advances it; 0 at the end.
int type_description_read_input(t_type_description_input* input, char* buffer, int maximum);
// Sets the sequencer kind and the with-songs flag from an IS_A_SEQUENCER_OF_TYPE word.
void type_description_set_port_kind(t_type_description* description, const std::string& word);
// The widget code of a keyword, 0 for a word that names no widget.
int type_description_widget_code(const std::string& keyword);
