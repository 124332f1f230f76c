// The terminal dialogue: prompts, answers typed several to a line, macro files.
#pragma once
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "files/units.hpp"

namespace vesk {

// Every question of both programs goes through one Dialogue, owned by the
// program's main. It holds the pending typed line, the input unit (keyboard or
// a macro file being replayed) and the macro being recorded.
//
// Fixed-length answers follow the Fortran convention: a std::string's size()
// is its declared length, and answers are blank-padded or cut to it.
class Dialogue {
 public:
  Dialogue(std::istream& keyboard, std::ostream& console, UnitTable& units);
  ~Dialogue();

  std::ostream& console() { return out_; }
  UnitTable& units() { return units_; }

  // Shows the prompt, reads one line (cut to line.size(), 255 when empty) and
  // returns it with the comment after '!' blanked. Handles the '@' commands.
  void TERMREAD(std::string_view prompt, std::string& line);

  // Line modes: 0 always prompt; 1 next word, prompting when none is left;
  // 2 next word or blank / default without prompting; -1 (numbers) as 1 but a
  // '/' taken earlier does not stop the reading.
  void ASKTEXT(std::string_view prompt, int mode, std::string& answer);
  void ASKINT(std::string_view prompt, int mode, int& value);
  void ASKREAL(std::string_view prompt, int mode, float& value);

  // Forget the rest of the typed line (what a question in line mode 0 does).
  void discard_pending() { pos_ = 0; }

 private:
  bool read_input_line(std::string& line);
  void macro_command(std::string& line);
  void help_block();
  void show_prompt(std::string_view prompt);
  // Takes the next word of the pending line; returns false when a new line must be read.
  bool next_pending_word();
  // The dialogue shared by the two number questions; convert reads the word.
  template <class T, class Convert>
  void ask_number(std::string_view prompt, int mode, T& value, Convert convert);

  std::istream& keyboard_;
  std::ostream& out_;
  UnitTable& units_;

  std::string pending_ = std::string(255, ' ');
  std::size_t pos_ = 0;  // 1-based position of the next unread character; 0: no line pending
  std::string word_ = std::string(255, ' ');
  std::size_t word_len_ = 0;

  std::unique_ptr<std::ifstream> replay_;  // macro being read, or none
  int replay_unit_ = 0;
  std::string replay_name_;
  std::unique_ptr<std::ofstream> record_;  // macro being written, or none
  int record_unit_ = 0;
  std::string record_name_ = std::string(80, ' ');
};

// Scans one word of line from 1-based position pos: skips blanks and tabs,
// then takes characters up to a blank, tab or comma. word receives them with
// the delimiter; word_len excludes it; pos moves past the delimiter.
void NEXTTOKEN(std::string_view line, std::size_t& pos, std::string& word, std::size_t& word_len);

// Reads a number typed by the user (decimal, exponent, fraction a/b, S/C/T of
// degrees). No digits give the default without error. A plain decimal gives the
// float nearest to it, so points typed on grid nodes land on them.
struct NumParse {
  float value;
  bool error;
};
NumParse NUMPARSE(std::string_view word, int implied_decimals, float default_value);

// Letters a-z become A-Z, in place.
void UPCASE(std::string& text);

}  // namespace vesk
