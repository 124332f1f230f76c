// Fortran-style layouts: the parsed edit list, gfortran's output editing, and formatted input.
#include "console/layout.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "base/integer_field.hpp"
#include "base/run_stop.hpp"

namespace vesk {
namespace impl {

// ---------------------------------------------------------------------------
// The parsed layout

enum class Edit : std::uint8_t {
  Text,     // a quoted text (or nH Hollerith)
  Int,      // Iw, Iw.m
  Fixed,    // Fw.d
  Expo,     // Ew.d, Ew.dEe, Dw.d
  General,  // Gw.d, Gw.dEe
  Chars,    // A, Aw
  Right,    // nX, TRn
  Left,     // TLn
  Tab,      // Tn
  Slash,    // /
  Colon,    // :
  Scale,    // kP
  Sign,     // S, SS (n = 0) or SP (n = 1)
  Blanks,   // BN (n = 0) or BZ (n = 1)
  Group,    // n( ... )
};

struct EditItem {
  Edit edit = Edit::Text;
  int repeat = 1;
  int w = -1;         // field width; -1 for A without a width
  int d = -1;         // decimals (F, E, D, G) or minimum digits (I); -1 when not given
  int e = -1;         // exponent digits of Ew.dEe and Gw.dEe; -1 when not given
  char letter = 'E';  // exponent letter: E or D
  int n = 0;          // count of X, T, TL, TR; factor of P; switch of S and B
  std::string text;
  std::vector<EditItem> group;
};

// One step of a plain layout: a quoted text held in place, or (no text) an
// Iw.m field.
struct PlainStep {
  static constexpr std::size_t kText = 16;
  std::array<char, kText> text{};
  std::uint8_t length = 0;
  int w = 0, m = -1;
};

struct ParsedLayout {
  std::vector<EditItem> items;
  // Format reversion restarts at the last top-level group (with its repeat
  // count), or at the beginning when there is none.
  std::size_t reversion = 0;
  // Whether the part that reversion repeats holds any data edit; without one,
  // remaining values cannot be placed and the write simply ends.
  bool reversion_has_data = false;
  // A layout of short quoted texts and I fields only, none in a group (the
  // lines of a plot recording: "('n ',2I5,' m')"), also as a flat list of
  // steps, repeats spelled out, written without the walk; empty for any other.
  std::vector<PlainStep> plain;
  std::size_t plain_integers = 0;
};

// Numbers inside a layout: widths, counts and positions. Far above anything a
// record of this system needs, low enough that no arithmetic on them overflows.
constexpr int kMaxLayoutNumber = 32767;

bool has_data(const std::vector<EditItem>& items, std::size_t from) {
  for (std::size_t k = from; k < items.size(); ++k) {
    switch (items[k].edit) {
      case Edit::Int:
      case Edit::Fixed:
      case Edit::Expo:
      case Edit::General:
      case Edit::Chars:
        return true;
      case Edit::Group:
        if (has_data(items[k].group, 0)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The steps of a plain layout, or none when the items hold anything else, a
// text too long to hold in a step, or many repeats.
std::vector<PlainStep> plain_steps(const std::vector<EditItem>& items) {
  constexpr std::size_t kMaxSteps = 32;
  std::vector<PlainStep> steps;
  for (const EditItem& it : items) {
    if (it.edit == Edit::Text && !it.text.empty() && it.text.size() <= PlainStep::kText) {
      PlainStep step;
      std::copy(it.text.begin(), it.text.end(), step.text.begin());
      step.length = static_cast<std::uint8_t>(it.text.size());
      steps.push_back(step);
    } else if (it.edit == Edit::Int && it.repeat <= static_cast<int>(kMaxSteps)) {
      for (int r = 0; r < it.repeat; ++r) steps.push_back(PlainStep{{}, 0, it.w, it.d});
    } else {
      return {};
    }
    if (steps.size() > kMaxSteps) return {};
  }
  return steps;
}

class LayoutParser {
 public:
  explicit LayoutParser(std::string_view text) : s_(text) {}

  ParsedLayout parse() {
    skip_blanks();
    if (!eat('(')) fail("it does not begin with '('");
    ParsedLayout out;
    // A layout may end without its closing parentheses: the old compilers
    // closed them at the end of the text, and the warning about missing X-ray
    // scattering factors is written with such a layout.
    out.items = parse_list();
    skip_blanks();
    if (pos_ < s_.size()) fail("text follows the closing parenthesis");
    for (std::size_t k = 0; k < out.items.size(); ++k)
      if (out.items[k].edit == Edit::Group) out.reversion = k;
    out.reversion_has_data = has_data(out.items, out.reversion);
    out.plain = plain_steps(out.items);
    for (const PlainStep& step : out.plain)
      if (step.length == 0) ++out.plain_integers;
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    run_stop("Bad layout " + std::string(s_) + " : " + why);
  }

  void skip_blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    skip_blanks();
    return pos_ < s_.size() ? upper(s_[pos_]) : '\0';
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  bool number_follows() { return is_digit(peek()); }
  int number() {
    if (!number_follows()) fail("a number is missing");
    long value = 0;
    while (true) {
      skip_blanks();
      if (pos_ >= s_.size() || !is_digit(s_[pos_])) break;
      value = value * 10 + (s_[pos_++] - '0');
      if (value > kMaxLayoutNumber) fail("a number is too large");
    }
    return static_cast<int>(value);
  }

  std::vector<EditItem> parse_list() {
    std::vector<EditItem> items;
    while (true) {
      char c = peek();
      if (c == '\0') return items;
      ++pos_;
      if (c == ')') return items;
      if (c == ',') continue;
      --pos_;
      items.push_back(parse_item());
    }
  }

  EditItem parse_item() {
    EditItem it;
    char c = peek();
    if (c == '\'' || c == '"') {
      it.edit = Edit::Text;
      it.text = quoted();
      return it;
    }
    bool negative = false;
    bool has_count = false;
    int count = 1;
    if (c == '+' || c == '-') {
      negative = c == '-';
      ++pos_;
      if (!number_follows()) fail("a sign without a number");
    }
    if (number_follows()) {
      count = number();
      has_count = true;
    } else if (c == '*') {
      // Unlimited repeat of a group: runs until the values run out.
      ++pos_;
      if (peek() != '(') fail("'*' must precede a group");
      count = std::numeric_limits<int>::max();
      has_count = true;
    }
    c = peek();
    if (c == '\0') fail("it ends inside an edit descriptor");
    ++pos_;
    if (c == 'P') {
      if (!has_count) fail("P needs a scale factor");
      it.edit = Edit::Scale;
      it.n = negative ? -count : count;
      return it;
    }
    if (negative) fail("only a scale factor may be negative");
    if (has_count && count == 0) fail("a repeat count of zero");
    if (c == '(') {
      // Groups nest a few levels in practice; a limit keeps the recursion shallow.
      if (++depth_ > 16) fail("groups nested too deeply");
      it.edit = Edit::Group;
      it.repeat = count;
      it.group = parse_list();
      --depth_;
      if (count == std::numeric_limits<int>::max() && !has_data(it.group, 0))
        fail("an unlimited group without data edits");
      return it;
    }
    if (control_edit(c, has_count, count, it)) return it;
    it.repeat = count;
    data_edit(c, it);
    return it;
  }

  // The edits that move, end or set the line (X, H, /, :, T, S, B); false for any other letter.
  bool control_edit(char c, bool has_count, int count, EditItem& it) {
    switch (c) {
      case 'X':
        it.edit = Edit::Right;
        it.n = count;
        return true;
      case 'H':
        if (!has_count) fail("H needs a count");
        if (s_.size() - pos_ < static_cast<std::size_t>(count)) fail("a Hollerith text runs past the end");
        it.edit = Edit::Text;
        it.text = std::string(s_.substr(pos_, count));
        pos_ += count;
        return true;
      case '/':
        it.edit = Edit::Slash;
        it.repeat = count;
        return true;
      case ':':
        if (has_count) fail("a count before ':'");
        it.edit = Edit::Colon;
        return true;
      case 'T':
        if (has_count) fail("a count before T");
        if (eat('L')) {
          it.edit = Edit::Left;
        } else if (eat('R')) {
          it.edit = Edit::Right;
        } else {
          it.edit = Edit::Tab;
        }
        it.n = number();
        if (it.edit == Edit::Tab && it.n < 1) fail("T needs a column of 1 or more");
        return true;
      case 'S':
        if (has_count) fail("a count before S");
        it.edit = Edit::Sign;
        it.n = eat('P') ? 1 : 0;
        if (it.n == 0) eat('S');
        return true;
      case 'B':
        if (has_count) fail("a count before B");
        it.edit = Edit::Blanks;
        if (eat('Z'))
          it.n = 1;
        else if (!eat('N'))
          fail("B must be BN or BZ");
        return true;
      default:
        return false;
    }
  }

  void data_edit(char c, EditItem& it) {
    switch (c) {
      case 'I':
        it.edit = Edit::Int;
        // A bare I writes the integer in as few columns as it needs, as I0.
        it.w = number_follows() ? number() : 0;
        if (eat('.')) it.d = number();
        return;
      case 'A':
        it.edit = Edit::Chars;
        if (number_follows()) it.w = number();
        return;
      case 'F':
      case 'E':
      case 'D':
      case 'G':
        break;
      default:
        fail(std::string("unknown edit descriptor ") + c);
    }
    it.edit = c == 'F' ? Edit::Fixed : c == 'G' ? Edit::General : Edit::Expo;
    it.letter = c == 'D' ? 'D' : 'E';
    if (!number_follows()) {
      // A bare real edit takes gfortran's widths for REAL*4 (its DEC defaults).
      it.w = 15;
      it.d = 7;
      return;
    }
    it.w = number();
    if (!eat('.')) fail(std::string(1, c) + " needs a number of decimals");
    it.d = number();
    if (c != 'F' && c != 'D' && peek() == 'E') {
      ++pos_;
      it.e = number();
      if (it.e == 0) fail("an exponent of no digits");
    }
    if (c == 'G' && it.w == 0) fail("G needs a width");
  }

  std::string quoted() {
    char q = s_[pos_++];
    std::string text;
    while (true) {
      if (pos_ >= s_.size()) fail("a quoted text is not closed");
      char c = s_[pos_++];
      if (c == q) {
        if (pos_ < s_.size() && s_[pos_] == q) {
          text += q;
          ++pos_;
          continue;
        }
        return text;
      }
      text += c;
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// Layouts are program constants used over and over; parse each once. The
// cache is dropped when it grows, which only layouts built at run time can make
// it do. A plot writes tens of thousands of lines with a handful of layouts,
// so the lookup is a hash of the text, not a search through ordered keys.
struct LayoutHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Whether a cached layout's text is the text asked for. Layout texts are a
// few dozen characters: compared eight at a time in line, without a call.
bool same_text(const std::string& cached, std::string_view text) {
  const std::size_t n = text.size();
  if (cached.size() != n) return false;
  const char* a = cached.data();
  const char* b = text.data();
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) return false;
  }
  for (; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

const ParsedLayout& parsed(std::string_view text) {
  using Cache = std::unordered_map<std::string, ParsedLayout, LayoutHash, std::equal_to<>>;
  static Cache cache;
  // The lines of a plot come from a handful of layout constants used in
  // turn: the last few found are looked at first, by where their text lies,
  // and the text itself is compared (a text built at run time may come to
  // lie where another one lay).
  struct Recent {
    const char* where = nullptr;
    Cache::const_pointer entry = nullptr;
  };
  static std::array<Recent, 8> recent{};
  static std::size_t next = 0;
  for (const Recent& r : recent)
    if (r.entry != nullptr && r.where == text.data() && same_text(r.entry->first, text)) return r.entry->second;
  auto found = cache.find(text);
  if (found == cache.end()) {
    ParsedLayout layout = LayoutParser(text).parse();
    if (cache.size() >= 512) {
      cache.clear();
      recent.fill(Recent{});
    }
    found = cache.emplace(std::string(text), std::move(layout)).first;
  }
  recent[next] = Recent{text.data(), &*found};
  next = (next + 1) % recent.size();
  return found->second;
}

// ---------------------------------------------------------------------------
// Output editing, character for character as gfortran

// printf of one number with a precision, at whatever length it takes.
std::string print_number(const char* format, int precision, double x) {
  int n = std::snprintf(nullptr, 0, format, precision, x);
  std::string out(n > 0 ? n : 0, '\0');
  std::snprintf(out.data(), out.size() + 1, format, precision, x);
  return out;
}

std::string stars(int w) { return std::string(w > 0 ? w : 1, '*'); }

std::string right_justify(const std::string& s, int w) {
  if (w <= 0) return s;
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(w - s.size(), ' ') + s;
}

// Infinity and NaN: "Infinity" when it fits, else "Inf"; a minus sign always,
// a plus sign only under SP.
std::string edit_inf_nan(double x, int w, bool plus) {
  bool nan = std::isnan(x);
  bool neg = !nan && std::signbit(x);
  bool sign = !nan && (neg || plus);
  int nb = w;
  if (nb == 0) nb = (nan || !sign) ? 3 : 4;
  if (nb < 3) return stars(nb);
  std::string p(nb, ' ');
  if (nan) return p.replace(nb - 3, 3, "NaN");
  if (neg && nb == 3) return stars(nb);
  int mark = sign ? 8 : 7;
  if (nb > mark)
    p.replace(nb - 8, 8, "Infinity");
  else
    p.replace(nb - 3, 3, "Inf");
  if (sign) {
    char fin = neg ? '-' : '+';
    if (nb < 9 && nb > 3)
      p[nb - 4] = fin;
    else if (nb > 8)
      p[nb - 9] = fin;
  }
  return p;
}

std::string sign_text(bool neg, bool plus) { return neg ? "-" : plus ? "+" : ""; }

// Puts sign, the digits before the point (possibly none), the point, the
// digits after it and an exponent into a field of w columns. A lone leading
// zero is shown only when there is room for it, and never at width 0.
std::string fill_real(bool neg, bool plus, const std::string& before, const std::string& after,
                      const std::string& exponent, int w) {
  std::string sign = sign_text(neg, plus);
  std::string body = before + "." + after + exponent;
  if (w == 0) {
    if (before.empty() && after.empty()) body = "0" + body;
    return sign + body;
  }
  if (w == 1 || (w == 2 && !sign.empty())) return stars(w);
  int len = static_cast<int>(sign.size() + body.size());
  if (before.empty() && len < w) {
    body = "0" + body;
    ++len;
  }
  if (len > w) return stars(w);
  return std::string(w - len, ' ') + sign + body;
}

// Digits of |x| * 10^k rounded to d decimals (printf rounding: the exact binary
// value, ties to even), split at the point; leading zeros dropped.
void fixed_digits(double x, int d, int k, std::string& before, std::string& after) {
  std::string all;
  int point;
  if (d + k >= 0) {
    std::string text = print_number("%.*f", d + k, std::fabs(x));
    std::size_t dot = text.find('.');
    std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    all = whole + (dot == std::string::npos ? "" : text.substr(dot + 1));
    point = static_cast<int>(whole.size()) + k;
  } else {
    // A scale factor far below the decimals: round the scaled value itself.
    std::string text = print_number("%.*f", d, std::fabs(x) * std::pow(10.0, k));
    std::size_t dot = text.find('.');
    std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    all = whole + (dot == std::string::npos ? "" : text.substr(dot + 1));
    point = static_cast<int>(whole.size());
  }
  if (point <= 0) {
    before.clear();
    after = std::string(-point, '0') + all;
  } else {
    before = all.substr(0, point);
    after = all.substr(point);
  }
  std::size_t nz = before.find_first_not_of('0');
  before = nz == std::string::npos ? std::string() : before.substr(nz);
}

std::string edit_f(double x, int w, int d, int k, bool plus) {
  if (!std::isfinite(x)) return edit_inf_nan(x, w, plus);
  std::string before, after;
  fixed_digits(x, d, k, before, after);
  return fill_real(std::signbit(x), plus, before, after, "", w);
}

std::string edit_e(double x, int w, int d, int e, int k, char letter, bool plus) {
  if (!std::isfinite(x)) return edit_inf_nan(x, w, plus);
  // With kP, k digits stand before the point (k > 0) or |k| zeros after it.
  int significant = k > 0 ? d + 1 : d + k;
  if (significant <= 0 || (k > 0 && k > d + 1)) return stars(w);
  std::string digits;
  int exponent = 0;
  if (x == 0) {
    digits = std::string(significant, '0');
  } else {
    std::string text = print_number("%.*e", significant - 1, std::fabs(x));
    std::size_t epos = text.find('e');
    for (std::size_t i = 0; i < epos; ++i)
      if (is_digit(text[i])) digits += text[i];
    exponent = std::atoi(text.c_str() + epos + 1) + 1 - k;
  }
  std::string before, after;
  if (k > 0) {
    before = digits.substr(0, k);
    after = digits.substr(k);
  } else {
    after = std::string(-k, '0') + digits;
  }
  int mag = exponent < 0 ? -exponent : exponent;
  std::string exp_text;
  char ebuf[16];
  if (e < 0) {
    // Without Ee, a three-digit exponent takes the place of the letter.
    if (mag <= 99) {
      std::snprintf(ebuf, sizeof ebuf, "%c%c%02d", letter, exponent < 0 ? '-' : '+', mag);
    } else if (mag <= 999) {
      std::snprintf(ebuf, sizeof ebuf, "%c%03d", exponent < 0 ? '-' : '+', mag);
    } else {
      return stars(w);
    }
    exp_text = ebuf;
  } else {
    std::string m = std::to_string(mag);
    if (static_cast<int>(m.size()) > e) return stars(w);
    exp_text = std::string(1, letter) + (exponent < 0 ? '-' : '+') + std::string(e - m.size(), '0') + m;
  }
  return fill_real(std::signbit(x), plus, before, after, exp_text, w);
}

// 10^d in the precision of the value being edited, as gfortran computes it.
template <class T>
T power_of_ten(int d) {
  T r = 1;
  for (int i = 0; i < (d >= 0 ? d : -d); ++i) r *= 10;
  return d >= 0 ? r : static_cast<T>(1.0 / r);
}

// G editing as gfortran decides it: E form outside [0.1, 10^d) after
// rounding, otherwise F form with as many decimals as leave d significant
// digits, followed by four blanks (e + 2 with Ee). The boundaries are computed
// in the value's own precision, so a REAL*4 and a REAL*8 of the same decimal
// text can take different forms near them. A scale factor acts on the E form only.
template <class T>
std::string edit_g(T value, int w, int d, int e, int k, bool plus) {
  if (!std::isfinite(value)) return edit_inf_nan(value, w, plus);
  T m = std::fabs(value);
  const T r = 0.5;
  volatile T exp_d = power_of_ten<T>(d);
  volatile T r_sc = T(1) - r / exp_d;
  volatile T temp = static_cast<T>(0.1 * r_sc);
  volatile T headroom = exp_d - m;
  if ((m > 0 && (m < temp || r >= headroom)) || d == 0) return edit_e(value, w, d, e, k, 'E', plus);
  int low = 0, high = d + 1, lbound = 0, ubound = d + 1, mid = 0;
  while (low <= high) {
    mid = (low + high) / 2;
    temp = power_of_ten<T>(mid - 1) * r_sc;
    if (m < temp) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      high = mid - 1;
    } else if (m > temp) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      low = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  int npad = e <= 0 ? 4 : e + 2;
  if (npad >= w) npad = w - 1;
  int decimals = m == 0 ? d - 1 : d + 1 - mid;
  std::string f = edit_f(value, w - npad, decimals, 0, plus);
  if (f[0] == '*') return stars(w);
  return f + std::string(npad, ' ');
}

// The digits 00 to 99 in pairs: a number is cut two digits at a time, half
// the divisions of one at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int k = 0; k < 100; ++k) {
    t[2 * k] = static_cast<char>('0' + k / 10);
    t[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return t;
}();

// Room an I field needs beyond its width: any long long with its sign and a
// minimum of digits below it (no record of this system asks for more).
constexpr int kIntDigits = 64;

// 10^0 to 10^19, the powers an unsigned long long holds.
constexpr std::array<unsigned long long, 20> kPowersOfTen = [] {
  std::array<unsigned long long, 20> t{};
  t[0] = 1;
  for (std::size_t k = 1; k < t.size(); ++k) t[k] = t[k - 1] * 10;
  return t;
}();

// Decimal digits of a magnitude, without a division or a loop: its binary
// length times log10(2) is the count or one more, one comparison tells
// which. (Setting the last bit changes no count, and makes a zero one digit.)
int digit_count(unsigned long long mag) {
  const unsigned long long v = mag | 1;
  const int t = (std::bit_width(v) * 1233) >> 12;
  return t - (v < kPowersOfTen[static_cast<std::size_t>(t)] ? 1 : 0) + 1;
}

// Writes an Iw.m field at `to`, which has room for w + kIntDigits characters,
// and returns its end; nullptr when the minimum m leaves no room for a sign in
// kIntDigits.
inline char* put_i(char* to, long long v, int w, int m, bool plus) {
  if (m < 0 && !plus && v >= 0 && w > 0 && w <= 8 && static_cast<unsigned long long>(v) < kPowersOfTen[w]) {
    // The field of a plot line: a value that fits a narrow field, no
    // minimum, no sign. Blanks, then the digits from the right.
    std::memcpy(to, "        ", 8);
    char* p = to + w;
    auto mag = static_cast<unsigned long long>(v);
    for (; mag >= 100; mag /= 100) std::memcpy(p -= 2, &kDigitPairs[2 * (mag % 100)], 2);
    if (mag >= 10)
      std::memcpy(p - 2, &kDigitPairs[2 * mag], 2);
    else
      p[-1] = static_cast<char>('0' + mag);
    return to + w;
  }
  if (m >= kIntDigits - 1) return nullptr;
  unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  // Iw.0 writes no digit for a zero.
  const int digits = mag == 0 && m == 0 ? 0 : digit_count(mag);
  const int zeros = m > digits ? m - digits : 0;
  const bool sign = v < 0 || plus;
  const int len = digits + zeros + (sign ? 1 : 0);
  if (w == 0 && len == 0) {
    *to = ' ';
    return to + 1;
  }
  if (w > 0 && len > w) {
    for (int k = 0; k < w; ++k) *to++ = '*';
    return to;
  }
  if (w > len) {
    // Blanks eight at a time: the room past the field takes what the digits
    // do not cover.
    for (int k = 0; k < w - len; k += 8) std::memcpy(to + k, "        ", 8);
    to += w - len;
  }
  if (sign) *to++ = v < 0 ? '-' : '+';
  for (int k = 0; k < zeros; ++k) *to++ = '0';
  char* const end = to + digits;
  char* p = end;
  while (mag >= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (mag % 100)], 2);
    mag /= 100;
  }
  if (mag >= 10) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * mag], 2);
  } else if (digits > 0) {
    *--p = static_cast<char>('0' + mag);
  }
  return end;
}

// Appends an Iw.m field to a record without a temporary text.
void append_i(std::string& out, long long v, int w, int m, bool plus) {
  char buf[2 * kIntDigits];
  if (w <= kIntDigits) {
    if (const char* end = put_i(buf, v, w, m, plus)) {
      out.append(buf, static_cast<std::size_t>(end - buf));
      return;
    }
  }
  // Widths and minimums beyond any record of this system.
  const unsigned long long mag =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(mag);
  if (static_cast<int>(digits.size()) < m) digits = std::string(m - digits.size(), '0') + digits;
  std::string s = sign_text(v < 0, plus) + digits;
  out += w == 0 ? s : right_justify(s, w);
}

std::string edit_i(long long v, int w, int m, bool plus) {
  std::string s;
  append_i(s, v, w, m, plus);
  return s;
}

std::string edit_a(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

// What a mismatched value turns into: a real for I is cut toward zero as
// INT() does, an integer for F or E is converted, a number for A is written
// in its shortest form, and a text for a number edit shows asterisks.
bool as_integer(const LayoutValue& v, long long& out) {
  if (const long long* n = std::get_if<long long>(&v)) {
    out = *n;
    return true;
  }
  double x;
  if (const float* f = std::get_if<float>(&v))
    x = *f;
  else if (const double* g = std::get_if<double>(&v))
    x = *g;
  else
    return false;
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return false;
  out = static_cast<long long>(std::trunc(x));
  return true;
}

bool as_real(const LayoutValue& v, double& out) {
  if (const float* f = std::get_if<float>(&v)) {
    out = *f;
  } else if (const double* g = std::get_if<double>(&v)) {
    out = *g;
  } else if (const long long* n = std::get_if<long long>(&v)) {
    out = static_cast<double>(*n);
  } else {
    return false;
  }
  return true;
}

std::string value_text(const LayoutValue& v) {
  if (const std::string_view* s = std::get_if<std::string_view>(&v)) return std::string(*s);
  if (const long long* n = std::get_if<long long>(&v)) return std::to_string(*n);
  char buf[48];
  if (const float* f = std::get_if<float>(&v))
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f));
  else
    std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v));
  return buf;
}

std::string edit_value(const EditItem& it, const LayoutValue& v, int k, bool plus) {
  long long n;
  double x;
  switch (it.edit) {
    case Edit::Int:
      return as_integer(v, n) ? edit_i(n, it.w, it.d, plus) : stars(it.w);
    case Edit::Fixed:
      return as_real(v, x) ? edit_f(x, it.w, it.d, k, plus) : stars(it.w);
    case Edit::Expo:
      return as_real(v, x) ? edit_e(x, it.w, it.d, it.e, k, it.letter, plus) : stars(it.w);
    case Edit::General:
      // G takes the edit its value needs: Iw for an integer, Aw for a text.
      if (const long long* i = std::get_if<long long>(&v)) return edit_i(*i, it.w, -1, plus);
      if (const std::string_view* s = std::get_if<std::string_view>(&v)) return edit_a(*s, it.w);
      if (const float* f = std::get_if<float>(&v)) return edit_g<float>(*f, it.w, it.d, it.e, k, plus);
      return edit_g<double>(std::get<double>(v), it.w, it.d, it.e, k, plus);
    case Edit::Chars:
      if (const std::string_view* s = std::get_if<std::string_view>(&v)) return edit_a(*s, it.w);
      return edit_a(value_text(v), it.w);
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------
// Walking the edit list, shared by output and input

template <class Io>
bool walk(const std::vector<EditItem>& items, std::size_t from, Io& io) {
  for (std::size_t k = from; k < items.size(); ++k) {
    const EditItem& it = items[k];
    for (int r = 0; r < it.repeat; ++r) {
      switch (it.edit) {
        case Edit::Group:
          if (!walk(it.group, 0, io)) return false;
          break;
        case Edit::Int:
        case Edit::Fixed:
        case Edit::Expo:
        case Edit::General:
        case Edit::Chars:
          if (!io.more() || !io.data(it)) return false;
          break;
        case Edit::Colon:
          if (!io.more()) return false;
          break;
        case Edit::Text:
          io.text(it.text);
          break;
        case Edit::Right:
          io.pos += it.n;
          break;
        case Edit::Left:
          io.pos = io.pos > static_cast<std::size_t>(it.n) ? io.pos - it.n : 0;
          break;
        case Edit::Tab:
          io.pos = it.n - 1;
          break;
        case Edit::Slash:
          if (!io.next_record()) return false;
          break;
        case Edit::Scale:
          io.scale = it.n;
          break;
        case Edit::Sign:
          io.plus = it.n == 1;
          break;
        case Edit::Blanks:
          io.blank_zero = it.n == 1;
          break;
      }
    }
  }
  return true;
}

// Runs the layout until the list is done, starting a new record and rescanning
// from the reversion point whenever the layout ends with items still left.
template <class Io>
void run(const ParsedLayout& layout, Io& io) {
  if (!walk(layout.items, 0, io)) return;
  while (io.more() && layout.reversion_has_data) {
    if (!io.next_record()) return;
    if (!walk(layout.items, layout.reversion, io)) return;
  }
}

// The records of a write, each followed by a line end, in one text: a write
// of many lines (a plot's recording) then costs one append per line.
struct Writer {
  Writer(std::span<const LayoutValue> v, std::string& out) : values(v), lines(out), start(out.size()) {}
  std::span<const LayoutValue> values;
  std::size_t next = 0;
  std::string& lines;
  std::size_t start;    // where the record being written begins in lines
  std::size_t pos = 0;  // 0-based column of the next character
  int scale = 0;
  bool plus = false;
  bool blank_zero = false;
  std::vector<std::size_t>* ends = nullptr;  // where each record ends, when wanted

  bool more() const { return next < values.size(); }
  // Whether the next character goes at the end of the text (not over
  // characters written before a tab left). Blanks left by X or T appear only
  // when something is written after them, so they are put in here, and a
  // line never ends in the blanks of a trailing X.
  bool at_end() {
    const std::size_t at = start + pos;
    if (lines.size() < at) lines.resize(at, ' ');
    return lines.size() == at;
  }
  void text(std::string_view s) {
    if (at_end()) {
      lines.append(s);
    } else {
      const std::size_t at = start + pos;
      std::size_t overlap = std::min(s.size(), lines.size() - at);
      lines.replace(at, overlap, s);
    }
    pos += s.size();
  }
  bool data(const EditItem& it) {
    const long long* n = it.edit == Edit::Int ? std::get_if<long long>(&values[next]) : nullptr;
    if (n != nullptr && at_end()) {
      ++next;
      const std::size_t before = lines.size();
      append_i(lines, *n, it.w, it.d, plus);
      pos += lines.size() - before;
      return true;
    }
    text(edit_value(it, values[next++], scale, plus));
    return true;
  }
  bool next_record() {
    if (ends) ends->push_back(lines.size());
    lines += '\n';
    start = lines.size();
    pos = 0;
    return true;
  }
};

// Room for the record of a plain layout written in one piece: a plot line
// is a few dozen characters.
constexpr std::size_t kPlainRoom = 256;

// The record of a plain layout with an integer for each of its I fields, and
// its line end, put into buf: what the edit list walk writes then, each text
// and integer in turn. integer(k) is the k-th of the count values, nullptr
// when it is not an integer. Returns the record's length, or 0 when the
// layout or the values need the walk or the record may not fit.
template <class Integer>
inline std::size_t write_plain(const ParsedLayout& p, std::size_t count, Integer integer, char* buf) {
  if (p.plain.empty() || count != p.plain_integers) return 0;
  char* to = buf;
  char* const stop = buf + kPlainRoom - 1;  // the line end always has its place
  std::size_t value = 0;
  for (const PlainStep& step : p.plain) {
    if (step.length != 0) {
      // The whole held text is copied, one move; only its length counts.
      if (static_cast<std::ptrdiff_t>(PlainStep::kText) > stop - to) return 0;
      std::memcpy(to, step.text.data(), PlainStep::kText);
      to += step.length;
      continue;
    }
    const long long* v = integer(value++);
    if (v == nullptr || std::max(step.w, 0) + kIntDigits > stop - to) return 0;
    to = put_i(to, *v, step.w, step.m, false);
    if (to == nullptr) return 0;
  }
  *to++ = '\n';
  return static_cast<std::size_t>(to - buf);
}

inline std::size_t write_plain(const ParsedLayout& p, std::span<const LayoutValue> values, char* buf) {
  return write_plain(p, values.size(), [&](std::size_t k) { return std::get_if<long long>(&values[k]); }, buf);
}

// The records of one write, each followed by a line end, appended to lines.
void write_into(std::string& lines, const ParsedLayout& layout, std::span<const LayoutValue> values,
                std::vector<std::size_t>* ends) {
  char buf[kPlainRoom];
  if (const std::size_t n = write_plain(layout, values, buf)) {
    if (ends) ends->push_back(lines.size() + n - 1);
    lines.append(buf, n);
    return;
  }
  Writer w(values, lines);
  w.ends = ends;
  run(layout, w);
  w.next_record();
}

// An ostream's write. Where its sentry has nothing to do (a good stream tied
// to no other, not flushed after each write: the recording of a plot, a
// hardcopy file) the text goes to the stream buffer in one call without it.
void put(std::ostream& out, std::string_view text) {
  const auto n = static_cast<std::streamsize>(text.size());
  if (out.good() && out.tie() == nullptr && !(out.flags() & std::ios_base::unitbuf)) {
    if (out.rdbuf()->sputn(text.data(), n) != n) out.setstate(std::ios_base::badbit);
    return;
  }
  out.write(text.data(), n);
}

// ---------------------------------------------------------------------------
// Input

// A numeric field with blanks dropped (BN) or made zeros (BZ).
std::string clean_field(const std::string& field, bool blank_zero) {
  std::string out;
  for (char c : field) {
    if (c != ' ')
      out += c;
    else if (blank_zero)
      out += '0';
  }
  return out;
}

// A real field turned into decimal text for strtof/strtod: digits with an
// optional point, then an optional exponent (E, D or Q with or without a sign,
// or a bare sign). Without its own point the last d digits are decimals; without
// an exponent a scale factor divides by 10^k. Both are applied to the exponent
// of the text, so the result is the number nearest the decimal written.
bool real_text(const std::string& s, int d, int k, std::string& out) {
  std::size_t i = 0, n = s.size();
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string word;
  for (std::size_t j = i; j < n; ++j) word += upper(s[j]);
  if (word == "INF" || word == "INFINITY" || word == "NAN") {
    out = (neg ? "-" : "") + word;
    return true;
  }
  std::string mantissa;
  int decimals = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (is_digit(s[i])) {
      mantissa += s[i];
      if (point) ++decimals;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool has_exp = false;
  long exponent = 0;
  if (i < n) {
    char c = upper(s[i]);
    if (c == 'E' || c == 'D' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return false;
    bool eneg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i == n) return false;
    for (; i < n; ++i) {
      if (!is_digit(s[i])) return false;
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (eneg) exponent = -exponent;
    has_exp = true;
  }
  // gfortran refuses a field whose exponent (after the implied decimals) has
  // five digits, though 1E9999 still reads as an overflow to infinity.
  long shift = exponent - (point ? 0 : d) - (has_exp ? 0 : k);
  if (shift <= -10000 || shift >= 10000) return false;
  if (mantissa.empty()) {
    // No digits: a sign alone reads as +0; a point or an exponent makes it a signed zero.
    out = (neg && (point || has_exp)) ? "-0" : "0";
    return true;
  }
  out = (neg ? "-" : "") + mantissa + "e" + std::to_string(shift - decimals);
  return true;
}

struct Reader {
  Reader(const std::vector<std::string_view>& r, const std::vector<LayoutTarget>& t) : records(r), targets(t) {}
  const std::vector<std::string_view>& records;
  const std::vector<LayoutTarget>& targets;
  std::size_t record = 0;
  std::size_t next = 0;
  std::size_t pos = 0;
  int scale = 0;
  bool plus = false;
  bool blank_zero = false;
  bool failed = false;

  bool more() const { return !failed && next < targets.size(); }

  // The next w characters of the record, blanks past its end.
  std::string field(int w) {
    std::string_view rec = records[record];
    std::string out(w, ' ');
    for (int i = 0; i < w; ++i) {
      std::size_t at = pos + i;
      if (at < rec.size()) out[i] = rec[at];
    }
    pos += w;
    return out;
  }
  // A text in an input layout is skipped over, as nX.
  void text(std::string_view s) { pos += s.size(); }
  bool next_record() {
    pos = 0;
    if (++record >= records.size()) failed = true;  // end of file
    return !failed;
  }
  bool fail() {
    failed = true;
    return false;
  }

  bool data(const EditItem& it) {
    const LayoutTarget& target = targets[next++];
    if (std::string* const* str = std::get_if<std::string*>(&target)) {
      if (it.edit != Edit::Chars && it.edit != Edit::General) return fail();
      std::string& t = **str;
      int len = static_cast<int>(t.size());
      int w = it.w < 0 ? len : it.w;
      std::string f = field(w);
      // A field wider than the variable gives its rightmost characters; a
      // narrower one is left-justified and blank-padded.
      t = w >= len ? f.substr(w - len) : f + std::string(len - w, ' ');
      return true;
    }
    if (it.edit == Edit::Chars || it.w <= 0) return fail();
    std::string s = clean_field(field(it.w), blank_zero);
    if (it.edit == Edit::Int) {
      const std::optional<long long> v = read_integer_field(s);
      if (!v) return fail();
      return store_integer(target, *v);
    }
    std::string text;
    if (!real_text(s, it.d, scale, text)) return fail();
    return store_real(target, text);
  }

  bool store_integer(const LayoutTarget& target, long long v) {
    if (int* const* i = std::get_if<int*>(&target)) {
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return fail();
      **i = static_cast<int>(v);
    } else if (long long* const* l = std::get_if<long long*>(&target)) {
      **l = v;
    } else if (float* const* f = std::get_if<float*>(&target)) {
      **f = static_cast<float>(v);
    } else {
      *std::get<double*>(target) = static_cast<double>(v);
    }
    return true;
  }

  bool store_real(const LayoutTarget& target, const std::string& text) {
    if (float* const* f = std::get_if<float*>(&target)) {
      **f = std::strtof(text.c_str(), nullptr);
      return true;
    }
    double x = std::strtod(text.c_str(), nullptr);
    if (double* const* g = std::get_if<double*>(&target)) {
      **g = x;
      return true;
    }
    // A real field read into an integer: cut toward zero, if it fits.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return fail();
    return store_integer(target, static_cast<long long>(std::trunc(x)));
  }
};

}  // namespace impl

std::vector<std::string> format_records(std::string_view layout, std::span<const LayoutValue> values) {
  std::string lines;
  std::vector<std::size_t> ends;
  impl::write_into(lines, impl::parsed(layout), values, &ends);
  std::vector<std::string> records;
  std::size_t from = 0;
  for (std::size_t end : ends) {
    records.emplace_back(lines, from, end - from);
    from = end + 1;
  }
  return records;
}

void write_records(std::ostream& out, std::string_view layout, std::span<const LayoutValue> values) {
  const impl::ParsedLayout& parsed = impl::parsed(layout);
  // A line of a plot recording goes to the stream straight from the stack.
  char buf[impl::kPlainRoom];
  if (const std::size_t n = impl::write_plain(parsed, values, buf)) {
    impl::put(out, std::string_view(buf, n));
    return;
  }
  // One buffer for the thread's other writes, so that a line costs no
  // allocation; cleared before each use, as a write never starts inside another.
  thread_local std::string lines;
  lines.clear();
  impl::write_into(lines, parsed, values, nullptr);
  impl::put(out, lines);
}

Layout::Layout(std::string_view text)
    : parsed_(std::make_shared<const impl::ParsedLayout>(impl::LayoutParser(text).parse())) {}

void LineBlock::write(const Layout& layout, std::span<const long long> values) {
  if (kBlock - used_ < impl::kPlainRoom) flush();
  const std::size_t n =
      impl::write_plain(*layout.parsed_, values.size(), [&](std::size_t k) { return &values[k]; }, block_ + used_);
  if (n != 0) {
    used_ += n;
    return;
  }
  // A layout the block cannot hold a line of is written as write_line writes
  // it, after the lines held.
  flush();
  const std::vector<LayoutValue> v(values.begin(), values.end());
  impl::write_into(out_, *layout.parsed_, v, nullptr);
}

void LineBlock::flush() {
  out_.append(block_, used_);
  used_ = 0;
}

void append_records(std::string& out, std::string_view layout, std::span<const LayoutValue> values) {
  impl::write_into(out, impl::parsed(layout), values, nullptr);
}

bool read_records(const std::vector<std::string_view>& records, std::string_view layout,
                  const std::vector<LayoutTarget>& targets) {
  const impl::ParsedLayout& parsed = impl::parsed(layout);
  if (records.empty()) return false;
  impl::Reader r(records, targets);
  impl::run(parsed, r);
  return !r.failed && !r.more();
}

}  // namespace vesk
