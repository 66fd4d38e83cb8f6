// The type description scanner: a hand-written scanner over the description language, with all
// its state (input position, buffer, parse record) in the call, so scans may run on any threads
// at once.

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "modular/type_description.h"

namespace {

// Codes must not be 0, which the lookup uses for "no widget". ReadWidgetLine tests 116, 117 and
// 121 to 126 as plain numbers to choose a line's layout, so renumbering those rows means changing
// it as well.
struct WidgetKeyword {
  const char* keyword;
  int code;
};

// The widget keywords and their codes (98 to 105 have none).
constexpr WidgetKeyword kWidgetKeywords[] = {
    {"KEYBOARD", 1},
    {"BIG_BLACK_KNOB", 2},
    {"MEDIUM_BLUE_KNOB", 3},
    {"MEDIUM_BLUE_KNOB_2004", 4},
    {"SMALL_BLACK_KNOB", 5},
    {"SMALL_BLACK_KNOB_2004", 6},
    {"MINI_BLACK_KNOB", 7},
    {"DIGITAL_TRANSPARENT_KNOB", 8},
    {"DIGITAL_PATTERN_KNOB", 9},
    {"DIGITAL_PATTERN_KNOB_INACTIVE", 10},
    {"DIGITAL_PLAY_MODE_KNOB", 11},
    {"DIGITAL_DIGIT_KNOB", 12},
    {"DIGITAL_LOOP_KNOB", 13},
    {"DIGITAL_RESTART_KNOB", 14},
    {"BAR_VERTICAL_BOTTOM_KNOB", 15},
    {"BAR_VERTICAL_BOTTOM_SLIDE", 16},
    {"BAR_VERTICAL_CENTER_KNOB", 17},
    {"BAR_VERTICAL_CENTER_SLIDE", 18},
    {"PITCH_KNOB", 19},
    {"SMALL_LCD_TEXT_KNOB", 20},
    {"SMALL_LCD_TEXT_SELECTOR", 21},
    {"SMALL_LCD_TEXT_DISPLAY", 22},
    {"PITCH_SLIDE", 23},
    {"CHICKEN_HEAD", 24},
    {"MINI_CHICKEN_HEAD", 25},
    {"SLIDER", 26},
    {"LED", 27},
    {"GREEN_SQUARE_2004", 28},
    {"HEART_LED", 29},
    {"BAR_LED", 30},
    {"SWITCH", 31},
    {"DIGIT", 32},
    {"MINI_ROUNDED_BUTTON", 33},
    {"REC_ROUNDED_BUTTON", 34},
    {"PLAY_ROUNDED_BUTTON", 35},
    {"STOP_ROUNDED_BUTTON", 36},
    {"LOOP_ROUNDED_BUTTON", 37},
    {"EJECT_ROUNDED_BUTTON", 38},
    {"PLAY_LIGHTED_2004", 39},
    {"STOP_LIGHTED_2004", 40},
    {"RECORD_LIGHTED_2004", 41},
    {"EJECT_LIGHTED_2004", 42},
    {"MINI_LIGHTED_BUTTON_2004", 43},
    {"LOW_PLAY_BUTTON", 44},
    {"LOW_STOP_BUTTON", 45},
    {"LOW_PLUS_BUTTON", 46},
    {"LOW_MINUS_BUTTON", 47},
    {"LOW_UP_BUTTON", 48},
    {"LOW_DOWN_BUTTON", 49},
    {"LOW_SLIDE_BUTTON", 50},
    {"LOW_LOOP_BUTTON", 51},
    {"TEXT", 52},
    {"TEXT_DIGITAL", 53},
    {"TEXT_LCD_MED", 54},
    {"TEXT_LCD_MED_FAT", 55},
    {"TEXT_LCD_SMALL", 56},
    {"SMALL_LCD_DECO3", 57},
    {"SMALL_LCD_DECO4", 58},
    {"SMALL_LCD_DECO_TEMPO", 59},
    {"SEQ_SONG_INFO_DECO", 60},
    {"SEQ_SONG_EDIT_DECO", 61},
    {"SEQ_PATTERNS_DECO", 62},
    {"SEQ_SONGS_DECO", 63},
    {"SEQ_PLAY_STOP_DECO", 64},
    {"SEQ_ADD_REM_EVENT_DECO", 65},
    {"SEQ_SCROLL_DECO", 66},
    {"SEQ_LOOP_DECO", 67},
    {"SEQ_CV_DECO", 68},
    {"SEQ_VERTICAL_SEPARATOR", 69},
    {"BIG_DOT", 70},
    {"DOT", 71},
    {"LIGHT_TICK", 72},
    {"DARK_TICK", 73},
    {"MINI_DIGIT", 74},
    {"DIGITAL_DIGIT", 75},
    {"DIGITAL_SPACER", 76},
    {"DIGITAL_COLON", 77},
    {"SMALL_LCD_DIGIT", 78},
    {"SELECTOR2", 79},
    {"SELECTOR3", 80},
    {"SELECTOR4", 81},
    {"SELECTOR5", 82},
    {"BLUE_SELECTOR4_2004", 83},
    {"VU_METER", 84},
    {"VU_METER_2004", 85},
    {"VU_METER_PEAK_2004", 86},
    {"WHITE_SQUARE_BUTTON", 87},
    {"BROWN_SQUARE_BUTTON", 88},
    {"BLACK_SQUARE_BUTTON", 89},
    {"CLEAR_SQUARE_BUTTON", 90},
    {"LUMINOUS_SQUARE_BUTTON", 91},
    {"LOW_SQUARE_BUTTON", 92},
    {"CLEAR_RECTANGULAR_BUTTON", 93},
    {"SEQ_GATE_BUTTON", 94},
    {"BAR_LOOP_BUTTON", 95},
    {"WORD", 96},
    {"SEQ_SONG_EDIT_SCROLL", 97},
    {"PINK_AREA", 106},
    {"INTELLIGENT_EJECT_BUTTON", 107},
    {"GROUP_PATTERN", 108},
    {"GROUP_SONG", 109},
    {"GROUP_LEDS_REDUCTION", 110},
    {"GROUP_LEDS_LEVEL", 111},
    {"GUITAR_CHORD_FRET_POS", 112},
    {"GUITAR_CHORD_START", 113},
    {"GUITAR_CHORD_MIDDLE", 114},
    {"GUITAR_CHORD_END", 115},
    {"LABEL", 116},
    {"DYNAMIC_LABEL", 117},
    {"TEXT_DROP_DOWN", 118},
    {"FILE_CHOOSER", 119},
    {"PLOTTER", 120},
    {"STYLED_LABEL", 121},
    {"DYNAMIC_STYLED_LABEL", 122},
    {"KNOB", 123},
    {"SPRITE", 124},
    {"PUSH_BUTTON", 125},
    {"SELECTOR", 126},
};

// Peek gives bytes as 0 to 255, so -1 cannot be confused with a character, not even with byte 255.
constexpr int kEnd = -1;
// Serves as both the buffer's size and the most that one Fill may copy; the copy would overrun the
// buffer if the second were larger.
constexpr int kReadPiece = 8192;

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
// A CR LF pair counts as two line breaks; the second one is then skipped as an empty line.
bool IsLineBreak(int c) { return c == '\n' || c == '\r'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// Plain ASCII ranges, independent of the locale. Bytes above 127 are therefore accepted only
// inside comments and quoted strings.
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsKeywordChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// Names, style words, label words and word items.
bool IsWordChar(int c) { return IsKeywordChar(c) || c == '-'; }
// The test for 0 is needed because strchr also finds the terminating zero of its string.
bool IsSingleCharItem(int c) { return c != 0 && std::strchr("!#$&()*/^~", c) != nullptr; }

// How one part of a line went: on, the end of the text, or a character out of place.
enum class Step { kOn, kEnd, kError };

// The characters of one scan, read through type_description_read_input in pieces.
class Reader {
 public:
  // The text is not copied: it must be non-null, end with a zero and outlive the reader.
  explicit Reader(const char* text) : buffer_(kReadPiece) {
    input_.text = text;
    input_.remaining = std::strlen(text);
  }
  int Peek() {
    // Refills only once the whole piece is used, since Fill overwrites the buffer. At the end of
    // the text Fill gets 0 characters, so every further Peek gives kEnd again.
    if (position_ == filled_) Fill();
    return position_ < filled_ ? static_cast<unsigned char>(buffer_[position_]) : kEnd;
  }
  int Get() {
    const int c = Peek();
    // Reading at the end changes nothing, so last_ still tells which character really came last.
    if (c != kEnd) {
      ++position_;
      last_ = c;
    }
    return c;
  }
  // Nothing read yet, or a line break just read.
  bool AtLineStart() const { return last_ == kEnd || IsLineBreak(last_); }

 private:
  void Fill() {
    filled_ = type_description_read_input(&input_, buffer_.data(), kReadPiece);
    position_ = 0;
  }
  t_type_description_input input_;
  std::vector<char> buffer_;
  int filled_ = 0;
  int position_ = 0;
  int last_ = kEnd;
};

// One pass with a single character of lookahead, writing into the caller's record as it goes.
// Entries completed before a bad character therefore stay in the record.
class Scanner {
 public:
  Scanner(t_type_description_parse* parse, const char* text) : parse_(parse), in_(text) {}

  // 0 at the end of the text, 2 at a character out of place.
  int Run() {
    for (;;) {
      // Asked before the blanks are skipped, because reading a blank changes the answer. An
      // indented "# note" is thus still a comment, while in "WIDTH 200 # note" the number has
      // already taken the blank behind it and the # is a character out of place.
      const bool line_start = in_.AtLineStart();
      SkipBlanks();
      const int c = in_.Peek();
      if (c == kEnd) return type_description_ok;
      if (IsLineBreak(c)) {
        in_.Get();
        continue;
      }
      Step step = Step::kError;
      // Comments only open a line.
      if (line_start && (c == '#' || c == '%')) {
        step = SkipComment();
      } else if (line_start && c == '/') {
        in_.Get();
        // A single slash leaves step at kError, so only a double slash opens a comment.
        if (in_.Peek() == '/') step = SkipComment();
      } else if (IsKeywordChar(c)) {
        step = ReadLine();
      }
      if (step == Step::kError) return type_description_bad_character;
      // A line cut off by the end of the text is no error in itself; what was stored up to there
      // stands.
      if (step == Step::kEnd) return type_description_ok;
    }
  }

 private:
  void SkipBlanks() {
    while (IsBlank(in_.Peek())) in_.Get();
  }
  // Where the line still expects a token, line breaks are skipped too.
  void SkipSpace() {
    while (IsBlank(in_.Peek()) || IsLineBreak(in_.Peek())) in_.Get();
  }
  // A character other than the end of the text means a character out of place.
  Step Missing() { return in_.Peek() == kEnd ? Step::kEnd : Step::kError; }

  Step SkipComment() {
    for (int c = in_.Get(); c != kEnd; c = in_.Get()) {
      // The line break is consumed with the comment, so the next character counts as the start of
      // a line.
      if (IsLineBreak(c)) return Step::kOn;
    }
    return Step::kEnd;
  }

  // A keyword, at least one blank or tab, and the rest of its line.
  Step ReadLine() {
    std::string keyword;
    while (IsKeywordChar(in_.Peek())) keyword += static_cast<char>(in_.Get());
    // A line break or the end of the text right behind the keyword is an error here, so "KNOB"
    // alone fails, while "KNOB " gets past this test and then merely runs into the end.
    if (!IsBlank(in_.Peek())) return Step::kError;
    SkipBlanks();
    if (keyword == "WIDTH") return ReadLineInteger(&parse_->width);
    if (keyword == "ACCEPT_FILE_DROP") {
      int value = 0;
      const Step step = ReadLineInteger(&value);
      // Both fields are set together, and only after a complete number, so a broken line does not
      // turn file drops on.
      if (step == Step::kOn) {
        parse_->accepts_file_drop = 1;
        parse_->file_drop_value = value;
      }
      return step;
    }
    if (keyword == "IS_A_SEQUENCER_OF_TYPE") return ReadSequencerWord();
    const int code = type_description_widget_code(keyword);
    return code != 0 ? ReadWidgetLine(code) : Step::kError;
  }

  // An optional sign and digits; the value saturates at the ends of the integer range.
  Step ReadNumber(int* value) {
    const bool negative = in_.Peek() == '-';
    if (in_.Peek() == '-' || in_.Peek() == '+') in_.Get();
    if (!IsDigit(in_.Peek())) return Missing();
    int64_t magnitude = 0;
    while (IsDigit(in_.Peek())) {
      magnitude = magnitude * 10 + (in_.Get() - '0');
      // Clamping at each digit keeps the product far inside 64 bits however long the number is.
      // The limit is one above INT32_MAX so that the lowest integer can be reached: 99999999999
      // gives 2147483647 and -99999999999 gives -2147483648.
      if (magnitude > int64_t{INT32_MAX} + 1) magnitude = int64_t{INT32_MAX} + 1;
    }
    const int64_t signed_value = negative ? -magnitude : magnitude;
    *value = static_cast<int>(signed_value > INT32_MAX ? INT32_MAX : signed_value);
    return Step::kOn;
  }

  // A number closed by a blank, a tab or a line break.
  Step ReadLineInteger(int* target) {
    SkipSpace();
    int value = 0;
    const Step step = ReadNumber(&value);
    if (step != Step::kOn) return step;
    // The closing character is consumed and must be there: "200," is an error, and a number that
    // runs into the end of the text is not stored.
    const int c = in_.Get();
    if (!IsBlank(c) && !IsLineBreak(c)) return c == kEnd ? Step::kEnd : Step::kError;
    *target = value;
    return Step::kOn;
  }

  Step ReadWord(std::string* word) {
    if (!IsWordChar(in_.Peek())) return Missing();
    while (IsWordChar(in_.Peek())) *word += static_cast<char>(in_.Get());
    return Step::kOn;
  }

  // The word keeps the blanks and tabs behind it, so a word with a blank behind it names no
  // kind; line breaks behind it are dropped.
  Step ReadSequencerWord() {
    SkipSpace();
    std::string word;
    const Step step = ReadWord(&word);
    if (step != Step::kOn) return step;
    // A word directly followed by the end of the text sets no kind. With a line break behind it,
    // "dual_gate" gives kind 1; with a blank and then the line break, the word becomes "dual_gate
    // " and gives kind 0.
    if (!IsBlank(in_.Peek()) && !IsLineBreak(in_.Peek())) return Missing();
    while (IsBlank(in_.Peek()) || IsLineBreak(in_.Peek())) word += static_cast<char>(in_.Get());
    while (!word.empty() && IsLineBreak(word.back())) word.pop_back();
    type_description_set_port_kind(parse_, word);
    return Step::kOn;
  }

  // A word or a quoted string on one line, without its quotes.
  Step ReadText(std::string* text) {
    if (in_.Peek() != '"') return ReadWord(text);
    in_.Get();
    // There is no escape character: the next quote ends the string, and "" gives an empty text.
    // Commas and blanks inside are kept.
    for (int c = in_.Get();; c = in_.Get()) {
      if (c == kEnd) return Step::kEnd;
      if (IsLineBreak(c)) return Step::kError;
      if (c == '"') return Step::kOn;
      *text += static_cast<char>(c);
    }
  }

  Step ReadCommaNumber(int* value) {
    // Line breaks are skipped on both sides of the comma, so the five numbers may spread over
    // several lines.
    SkipSpace();
    if (in_.Peek() != ',') return Missing();
    in_.Get();
    SkipSpace();
    return ReadNumber(value);
  }

  // Semicolons may stand before the first number.
  Step ReadFiveNumbers() {
    SkipSpace();
    while (in_.Peek() == ';') {
      in_.Get();
      SkipSpace();
    }
    int* numbers = parse_->current.numbers;
    Step step = ReadNumber(&numbers[0]);
    // Stops at the first number that fails. If the text ends after "10, 20", both values remain in
    // the current entry, but ReadItemList is not reached and the entry is never added.
    for (int i = 1; i < 5 && step == Step::kOn; ++i) step = ReadCommaNumber(&numbers[i]);
    return step;
  }

  Step ReadWidgetLine(int code) {
    t_type_description_entry& entry = parse_->current;
    entry.widget_code = code;
    const bool named = code == 123 || code == 124 || code == 125 || code == 126;
    const bool label = code == 116 || code == 121;          // LABEL, STYLED_LABEL
    const bool dynamic_label = code == 117 || code == 122;  // DYNAMIC_LABEL, DYNAMIC_STYLED_LABEL
    const bool styled = code == 121 || code == 122;
    Step step = Step::kOn;
    if (label || dynamic_label) {
      // The style word becomes items[0] and moves the label's text to items[1]; without a style
      // the text is items[0]. Listed items follow after these.
      if (styled) step = ReadItemWord();
      if (step == Step::kOn) {
        SkipSpace();
        entry.items.emplace_back();
        step = ReadText(&entry.items.back());
      }
      if (step == Step::kOn) {
        // A label that is not dynamic has no number in its line, so the slot where a dynamic label
        // keeps its own number is set to -1.
        if (label) entry.numbers[4] = -1;
        if (dynamic_label) step = ReadCommaNumber(&entry.numbers[4]);
      }
    } else {
      if (named) {
        SkipSpace();
        step = ReadWord(&entry.name);
      }
      if (step == Step::kOn) step = ReadFiveNumbers();
    }
    return step == Step::kOn ? ReadItemList() : step;
  }

  Step ReadItemWord() {
    SkipSpace();
    parse_->current.items.emplace_back();
    return ReadWord(&parse_->current.items.back());
  }

  // Items, each after a comma; the line break (or the end of the text) completes the entry.
  Step ReadItemList() {
    for (;;) {
      SkipBlanks();
      const int c = in_.Peek();
      if (c == kEnd) {
        CompleteEntry();
        return Step::kEnd;
      }
      if (IsLineBreak(c)) {
        in_.Get();
        CompleteEntry();
        return Step::kOn;
      }
      if (c != ',') return Step::kError;
      in_.Get();
      // Only blanks are skipped here, not line breaks: a comma at the end of a line adds an empty
      // item and does not continue the list on the next line.
      SkipBlanks();
      const Step step = ReadItem();
      if (step == Step::kError) return step;
      // The entry is kept without the item that was cut off. If the text ends inside the quotes of
      // x, "abc the entry holds only x.
      if (step == Step::kEnd) {
        CompleteEntry();
        return step;
      }
    }
  }

  Step ReadItem() {
    std::vector<std::string>& items = parse_->current.items;
    const int c = in_.Peek();
    // The character is left for ReadItemList to judge. In "a, , b" the second comma yields an
    // empty item, so the list has three items.
    if (c == kEnd || c == ',' || IsLineBreak(c)) {
      items.emplace_back();  // an empty item
      return Step::kOn;
    }
    std::string item;
    Step step = Step::kOn;
    if (IsWordChar(c)) {
      step = ReadWord(&item);
    } else if (c == '+') {  // a number with its sign: the digits are kept
      in_.Get();
      // The plus is dropped, so +5 becomes "5". A minus is a word character, so -5 is read as a
      // word and keeps its sign.
      if (!IsDigit(in_.Peek())) return Missing();
      while (IsDigit(in_.Peek())) item += static_cast<char>(in_.Get());
    } else if (IsSingleCharItem(c)) {
      item = static_cast<char>(in_.Get());
    } else if (c == '"') {
      step = ReadText(&item);
    } else {
      return Step::kError;
    }
    if (step == Step::kOn) items.push_back(item);
    return step;
  }

  // Numbers 3 and 4 carry over into the next entry.
  void CompleteEntry() {
    t_type_description_entry& entry = parse_->current;
    // The list gets a copy, so the current entry can be cleared and used for the next line.
    parse_->entries.push_back(entry);
    entry.widget_code = 0;
    // Indexes 2 and 3 are left out on purpose of this reset. After a KNOB with 10, 20, 30, 40, 1,
    // a LABEL line ends up with 0, 0, 30, 40, -1.
    entry.numbers[0] = entry.numbers[1] = entry.numbers[4] = 0;
    entry.name.clear();
    entry.items.clear();
  }

  t_type_description_parse* parse_;
  Reader in_;
};

}  // namespace

int type_description_read_input(t_type_description_input* input, char* buffer, int maximum) {
  if (!input || !input->text || maximum <= 0) return 0;
  // A text of 10000 characters read with a maximum of 8192 comes as 8192, then 1808, then 0.
  const size_t count =
      input->remaining < static_cast<size_t>(maximum) ? input->remaining : maximum;
  std::memcpy(buffer, input->text, count);
  input->text += count;
  input->remaining -= count;
  return static_cast<int>(count);
}

void type_description_set_port_kind(t_type_description* description, const std::string& word) {
  struct Kind {
    const char* word;
    int kind;
    bool with_songs;
  };
  static const Kind kKinds[] = {
      {"single_gate_with_songs", 2, true},
      {"dual_gate_with_songs", 1, true},
      {"control_voltage_with_songs", 3, true},
      {"full_blown_single_gate_control_voltage_with_songs", 4, true},
      {"single_gate", 2, false},
      {"dual_gate", 1, false},
      {"control_voltage", 3, false},
  };
  // Cleared first, so an unknown word leaves no kind, and a later sequencer line fully replaces an
  // earlier one. Words must match exactly; kind 4 exists only in its form with songs.
  description->sequencer_kind = 0;
  description->with_songs = false;
  for (const Kind& kind : kKinds) {
    if (word == kind.word) {
      description->sequencer_kind = kind.kind;
      description->with_songs = kind.with_songs;
    }
  }
}

int type_description_widget_code(const std::string& keyword) {
  for (const WidgetKeyword& widget : kWidgetKeywords) {
    // The whole keyword must match, including case, so "KNOB" does not hit "PITCH_KNOB". ReadLine
    // turns the 0 for an unknown word into a bad character.
    if (keyword == widget.keyword) return widget.code;
  }
  return 0;
}

int type_description_scan(t_type_description_parse* parse, const char* text) {
  if (!parse) return type_description_empty;
  try {
    *parse = t_type_description_parse{};
    // The record was cleared just before, so a null text leaves it empty and not with the result
    // of an earlier scan.
    if (!text) return type_description_empty;
    const int result = Scanner(parse, text).Run();
    // Only a scan that went through is turned into "empty"; a bad character is reported as such
    // even if no entry was read.
    if (result == type_description_ok && (parse->entries.empty() || parse->width <= 0)) {
      return type_description_empty;
    }
    return result;
  } catch (const std::bad_alloc&) {
    // The try block also covers the clearing of the record and the reader's buffer, so no
    // std::bad_alloc reaches the caller. The record may then hold part of the description.
    return type_description_out_of_memory;
  }
}
