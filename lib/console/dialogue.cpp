/*
 * Answers a program's questions from typed lines that may hold several answers at once. TERMREAD
 * gets a line from the keyboard or a replayed macro, carries out '@' commands and records the line
 * while a macro is being written; ASKTEXT, ASKINT and ASKREAL take words from it through
 * NEXTTOKEN. pending_, pos_ and word_ persist between questions, so what one question leaves
 * unread can answer the next, and the order of the questions matters. A number that cannot be read
 * is reported and asked for again.
 */
#include "console/dialogue.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/degrees.hpp"
#include "base/fixed_text.hpp"
#include "base/integer_field.hpp"
#include "console/ioerr.hpp"
#include "console/layout.hpp"

namespace vesk {

namespace impl {

constexpr std::string_view kBelText{"\a", 1};
constexpr std::size_t kPromptBuffer = 132;

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// What ends a typed line: trailing blanks, and the CR and NUL of a macro file
// written elsewhere.
constexpr std::string_view kLineEnd(" \r\0", 3);

std::string trim(std::string_view s) {
  std::string r = rtrim(s, kLineEnd);
  std::size_t b = 0;
  while (b < r.size() && is_blank_or_tab(r[b])) ++b;
  return r.substr(b);
}

// A Fortran I edit of a word in a field of its own length. An answer of a
// sign alone is 0, as a blank one is; the value must fit a default integer.
bool read_integer(std::string_view text, int& value) {
  // read_integer_field refuses a lone sign, so that case is settled first. "+-" has signs at two
  // places and goes on to be refused.
  if (!text.empty() && text.find_first_not_of(" +-") == std::string_view::npos &&
      text.find_first_of("+-") == text.find_last_of("+-")) {
    value = 0;
    return true;
  }
  const std::optional<long long> v = read_integer_field(text);
  if (!v || *v < -2147483647LL || *v > 2147483647LL) return false;
  value = static_cast<int>(*v);
  return true;
}

}  // namespace impl

void UPCASE(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void NEXTTOKEN(std::string_view line, std::size_t& pos, std::string& word, std::size_t& word_len) {
  const std::size_t L = line.size();
  std::fill(word.begin(), word.end(), ' ');
  word_len = 0;
  std::size_t p = pos == 0 ? 1 : pos;
  while (p <= L && impl::is_blank_or_tab(line[p - 1])) ++p;
  if (p > L) {
    // word stays all blank here, whereas an empty field leaves its comma in word[0]; callers tell
    // the two apart by that.
    pos = p;
    return;
  }
  // In "ab,cd" the first call has s = 1 and e = 3, giving length 2 and pos 4; the second has s = 4
  // and e = 5, giving length 2 and pos 6.
  const std::size_t s = p;
  std::size_t e = s;
  auto delimiter = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (e < L && !delimiter(line[e - 1])) ++e;
  // A word that runs to the very end of a full line keeps its last character.
  std::size_t len = (e == L && !delimiter(line[e - 1])) ? e - s + 1 : e - s;
  std::string_view taken = line.substr(s - 1, e - s + 1);
  if (word.size() < taken.size()) word.resize(taken.size(), ' ');
  std::copy(taken.begin(), taken.end(), word.begin());
  word_len = len;
  pos = e + 1;
}

// Collects the mantissa digits as text without the point and folds the point, the implied decimals
// and the exponent into one power of ten. In 1.5-3 the digits are 15, decimals is 1 and the
// exponent is -3, so strtof reads 15e-4, which is 0.0015.
NumParse NUMPARSE(std::string_view word, int implied_decimals, float default_value) {
  NumParse bad{default_value, true};
  std::string digits;  // mantissa digits, in order
  int decimals = 0;
  bool point = false, exp_started = false, exp_signed = false, slash = false;
  int exp_sign = 1;
  long long exponent = 0;
  long long divisor = 0;
  bool divisor_digits = false;
  int sign = 1;
  bool sign_given = false;
  char func = 0;
  for (std::size_t k = 0; k < word.size(); ++k) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(word[k])));
    if (c >= '0' && c <= '9') {
      if (exp_started) {
        if (exponent < 100000) exponent = exponent * 10 + (c - '0');
      } else if (slash) {
        divisor_digits = true;
        if (divisor < 100000000000LL) divisor = divisor * 10 + (c - '0');
      } else {
        digits += c;
        if (point) ++decimals;
      }
    } else if (c == ' ') {
      if (!digits.empty()) break;
    } else if (c == ',') {
      break;
    } else if (c == '.') {
      if (exp_started || point || slash) return bad;
      point = true;
    } else if (c == 'E') {
      if (exp_started || slash || digits.empty()) return bad;
      exp_started = true;
    } else if (c == '+' || c == '-') {
      if (digits.empty()) {
        if (sign_given) return bad;
        sign_given = true;
        sign = c == '-' ? -1 : 1;
      } else {
        if (exp_signed) return bad;
        exp_started = true;
        exp_signed = true;
        exp_sign = c == '-' ? -1 : 1;
      }
    } else if (c == '/') {
      if (exp_started || point || slash) return bad;
      slash = true;
    } else if (c == 'S' || c == 'C' || c == 'T') {
      if (k > 1 || func != 0) return bad;
      func = c;
    } else {
      return bad;
    }
  }
  if (func != 0 && digits.empty()) return bad;
  // A sign without digits gives the default as it stands; the sign is not applied to it.
  if (digits.empty()) return {default_value, false};
  if (slash && (!divisor_digits || divisor == 0)) return bad;
  // Implied decimals are only for plain digit strings: with two of them 12345 is 123.45, but 123.
  // stays 123.
  if (!point && !exp_started && !slash) decimals = implied_decimals;
  // The decimal value is converted once, so that it is the float nearest to
  // what was typed, as a compiler reads the same literal.
  long long power = exp_sign * exponent - decimals;
  std::string text = digits + "e" + std::to_string(power);
  errno = 0;
  float value = std::strtof(text.c_str(), nullptr);
  if (slash) value /= static_cast<float>(divisor);
  if (func == 'S') value = std::sin(value * kDegree);
  if (func == 'C') value = std::cos(value * kDegree);
  if (func == 'T') value = std::tan(value * kDegree);
  // A number too large for a float, such as 1e50, became infinite in strtof and is refused here.
  if (!std::isfinite(value)) return bad;
  // The sign applies to the function's result and not to its angle: -C60 is -0.5.
  return {sign * value, false};
}

Dialogue::Dialogue(std::istream& keyboard, std::ostream& console, UnitTable& units)
    : keyboard_(keyboard), out_(console), units_(units) {}

Dialogue::~Dialogue() {
  if (record_) units_.release(record_unit_);
  if (replay_) units_.release(replay_unit_);
}

// A vertical bar ends a console line and a grave accent ends the prompt. Each line keeps its first
// 132 characters; the rest are dropped.
void Dialogue::show_prompt(std::string_view prompt) {
  std::string part;
  for (char c : prompt) {
    if (c == '`') break;
    if (c == '|') {
      out_ << ' ' << part << '\n';
      part.clear();
    } else if (part.size() < impl::kPromptBuffer) {
      part += c;
    }
  }
  if (part.empty()) part = " ";
  out_ << ' ' << part << " >";
  out_.flush();
}

bool Dialogue::read_input_line(std::string& line) {
  // While a macro is replayed it supplies these lines, including a file name that follows an @M
  // inside it.
  std::istream& in = replay_ ? static_cast<std::istream&>(*replay_) : keyboard_;
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void Dialogue::help_block() {
  const std::string rule(80, '-');
  write_line(out_,
             "(/1X,A/' The commands for creating and reading a macro file are:'/'  @M - Create a macro file'/"
             "'       The name of a file to hold the macro will be requested'/'  @Q - Terminate the macro file'/"
             "'  @R - Open and read a Macro file'/"
             "'       The name of the file containing the macro will be requested'/1X,A/)",
             rule, rule);
}

// Switches recording on and off and starts a replay. A command that does not fit the current state
// gets a message, or the help block if its letter is unknown or it is an @R during a replay.
void Dialogue::macro_command(std::string& line) {
  std::string head = line.substr(0, 2);
  UPCASE(head);
  if (head == "@M" && !record_) {
    out_ << " Enter the name of your macro file: ";
    out_.flush();
    std::string name;
    if (!read_input_line(name)) name.clear();
    name = impl::trim(name.substr(0, std::min<std::size_t>(name.size(), 80)));
    // A macro is created as a new file: an existing file is never overwritten.
    std::error_code ec;
    if (name.empty() || std::filesystem::exists(name, ec)) {
      write_line(out_, "(' *** Macro file \"',A,'\" already exists or is not a valid name - not recording')", name);
      return;
    }
    // record_ is set last, so a file that cannot be created leaves no recording half started and
    // no unit claimed.
    auto file = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::trunc);
    if (!*file) {
      write_line(out_, "(' *** Macro file \"',A,'\" cannot be created - not recording')", name);
      return;
    }
    record_unit_ = 40;
    FREEUNIT(units_, record_unit_);
    units_.claim(record_unit_, name);
    assign_fixed(record_name_, name);
    record_ = std::move(file);
  } else if (head == "@M") {
    write_line(out_, "(' You are already writing a macro to',A)", record_name_);
  } else if (head == "@Q" && record_) {
    record_->close();
    record_.reset();
    units_.release(record_unit_);
  } else if (head == "@Q") {
    write_line(out_, "(' You are NOT writing to a macro file!',A1)", impl::kBelText);
  } else if (head == "@R" && !replay_) {
    while (true) {
      out_ << " Enter the name of your macro file: ";
      out_.flush();
      std::string name;
      // End of keyboard input here stays on the keyboard, whose next read fails.
      if (!std::getline(keyboard_, name)) break;
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (name.rfind("QUIT", 0) == 0) break;
      name = impl::trim(name.substr(0, std::min<std::size_t>(name.size(), 80)));
      std::error_code ec;
      // Replaying the macro being recorded would read back every line it
      // writes, without end.
      if (record_ && !name.empty() && std::filesystem::equivalent(name, units_.name(record_unit_), ec)) {
        write_line(out_, "(' *** Macro file \"',A,'\" is being written and cannot be read now')", name);
        continue;
      }
      auto file = std::make_unique<std::ifstream>(name);
      // On some systems a directory can be opened as a stream, so it is ruled out separately.
      if (!name.empty() && *file && !std::filesystem::is_directory(name, ec)) {
        replay_unit_ = 30;
        FREEUNIT(units_, replay_unit_);
        units_.claim(replay_unit_, name);
        replay_name_ = std::string(80, ' ');
        assign_fixed(replay_name_, name);
        replay_ = std::move(file);
        break;
      }
      write_line(out_, "(' File NOT found!!',A1,' Enter ','\"QUIT\" to resume terminal input')", impl::kBelText);
    }
    if (replay_)
      write_line(out_, "(' The commands will be read from ',A)", replay_name_);
    else
      write_line(out_, "(' Commands will be read from the terminal')");
  } else {
    help_block();
  }
}

void Dialogue::TERMREAD(std::string_view prompt, std::string& line) {
  if (line.empty()) line.assign(255, ' ');
  int keyboard_failures = 0;
  while (true) {
    show_prompt(prompt);
    std::string text;
    if (!read_input_line(text)) {
      if (replay_) {
        replay_.reset();
        units_.release(replay_unit_);
        write_line(out_, "(' The macro file is empty, reading from the terminal is resumed.')");
        continue;
      }
      // The count is local, so each question allows one failed keyboard read; the second reports
      // end of file on unit 5 and stops the run.
      if (++keyboard_failures >= 2) {
        out_ << '\n';
        IOERR(out_, kIoEndOfFile, 5);
      }
      continue;
    }
    if (!text.empty() && text[0] == '@') {
      macro_command(text);
      continue;
    }
    text = text.substr(0, std::min(text.size(), line.size()));
    // Recorded before the comment is cut off, so macros keep their comments. A blank line is
    // written as one blank, and lines from a replayed macro are recorded as well.
    if (record_) {
      std::string kept = rtrim(text, impl::kLineEnd);
      if (kept.empty()) kept = " ";
      *record_ << kept << '\n';
      record_->flush();
    }
    if (replay_) out_ << ' ' << rtrim(text, impl::kLineEnd) << '\n';
    std::size_t bang = text.find('!');
    if (bang != std::string::npos) text.resize(bang);
    assign_fixed(line, text);
    return;
  }
}

bool Dialogue::next_pending_word() {
  NEXTTOKEN(pending_, pos_, word_, word_len_);
  // A line scanned to its end without a word is no longer pending, so the
  // next question prompts for a new line instead of answering blank.
  if (word_len_ == 0 && word_[0] != ',') pos_ = 0;
  return true;
}

void Dialogue::ASKTEXT(std::string_view prompt, int mode, std::string& answer) {
  while (true) {
    if (pos_ == 0 && mode == 2) {
      std::fill(answer.begin(), answer.end(), ' ');
      return;
    }
    if (mode == 0 || pos_ == 0) {
      TERMREAD(prompt, pending_);
      pos_ = 1;
    }
    // A value of 1 means the scan starts a line: if that line is blank, blank is the answer,
    // whereas running out of words further along leads to a new prompt unless mode is 2.
    const std::size_t first = pos_;
    next_pending_word();
    if (word_len_ == 0) {
      if (first == 1 || mode == 2) {
        if (word_[0] != ',') std::fill(answer.begin(), answer.end(), ' ');
        return;
      }
      mode = 0;
      continue;
    }
    std::size_t len = word_len_;
    // A slash on its own is the answer itself. For Y/ followed by a blank, the scan left pos_ at
    // 4, and going back 2 points at the slash in position 2.
    if (len > 1 && word_[len - 1] == '/') {
      --len;
      pos_ -= 2;  // the slash is the next word of the pending line
      if (pos_ < 1) pos_ = 1;
    }
    assign_fixed(answer, std::string_view(word_).substr(0, len));
    return;
  }
}

template <class T, class Convert>
void Dialogue::ask_number(std::string_view prompt, int mode, T& value, Convert convert) {
  const T default_value = value;
  while (true) {
    if (pos_ == 0 && mode == 2) return;
    if (pos_ == 0 || mode == 0) {
      TERMREAD(prompt, pending_);
      pos_ = 1;
      // Clears a '/' held over from the previous line, which would otherwise answer this one.
      std::fill(word_.begin(), word_.end(), ' ');
      word_len_ = 0;
    }
    // A '/' stays in word_ after the question that read it, so later number questions on that line
    // return their defaults without scanning, until a new line is read, another word replaces it
    // or mode is -1.
    if (!(word_[0] == '/' && mode != -1)) {
      NEXTTOKEN(pending_, pos_, word_, word_len_);
      if (word_len_ == 0 && word_[0] != ',') pos_ = 0;
    }
    if (word_len_ == 0) {
      // A blank line, or the end of the pending one, asks again; an empty comma field, or mode 2,
      // keeps the value.
      if (word_[0] != ',' && mode != 2) {
        mode = 0;
        continue;
      }
      return;
    }
    if (word_[0] == '/') return;
    std::size_t len = word_len_;
    if (len > 1 && word_[len - 1] == '/') {
      --len;
      pos_ -= 2;
      if (pos_ < 1) pos_ = 1;
    }
    std::string_view text = std::string_view(word_).substr(0, len);
    if (convert(text, value)) return;
    value = default_value;
    mode = 0;
    write_line(out_, "(' Error in the string: ',A1/1X,A)", impl::kBelText, text);
  }
}

void Dialogue::ASKINT(std::string_view prompt, int mode, int& value) {
  ask_number(prompt, mode, value,
             [](std::string_view text, int& v) { return impl::read_integer(text, v); });
}

void Dialogue::ASKREAL(std::string_view prompt, int mode, float& value) {
  ask_number(prompt, mode, value,
             [&value](std::string_view text, float& v) {
               // value still holds the caller's default here, so a word without digits, such as +,
               // keeps it.
               NumParse r = NUMPARSE(text, 0, value);
               if (r.error) return false;
               v = r.value;
               return true;
             });
}

}  // namespace vesk
