// Fixed-width lines and records written and read with Fortran-style layouts.
//
// Every console line and record layout of the system goes through here, with
// the layout text exactly as documented, for example
//   write_line(out, "(' Density at test point ',3F8.4,' = ',G12.5)", TESTPT, rho);
//   read_layout(data, "(2X,A,4F10.0,A,F4.0,1X,3A)", type, x, y, z, frac, name, mult, f1, f2, f3);
// Output follows gfortran's formatted output to the character: I, Iw.m, F, E,
// G, kP, A, Aw, nX, Tn, '/', quoted texts (with '' for a quote), repeat
// counts, parenthesised groups, ':' and format reversion. Input follows
// gfortran's formatted input with blanks ignored and short records padded.
//
// Output in detail:
//   write_line(out, "(' Map scaling factor ',1P,G7.0,0P,/,' Rescaled rho limits from ',F6.2,' to ',F6.2)",
//              1.0f / s, RHOMIN, RHOMAX);
//     " Map scaling factor  1.E+02"
//     " Rescaled rho limits from  -1.23 to   3.46"
//   format_layout("(3F10.5)", 1.0f, -2.5f, 0.333333f, 4.0f)  ->  "   1.00000  -2.50000   0.33333\n   4.00000"
// - Descriptors: I, Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, Gw.dEe, A, Aw,
//   nX, Tn, TLn, TRn, '/', ':', kP, S/SP/SS, BN/BZ, 'text' and "text" (a
//   doubled quote stands for one), nHtext; commas are optional where Fortran
//   lets them be. A bare I is I0 (as few columns as needed); a bare F, E, D or
//   G is 15.7 (gfortran's DEC defaults for REAL*4).
// - Rounding is that of the exact binary value, halves to even (0.25f in F4.1
//   gives " 0.2"); a float is formatted from its float value. A value that
//   rounds to zero keeps its minus sign (" -0.00"). A field too narrow gives w
//   asterisks. Infinity and NaN are written as gfortran writes them.
// - kP stays in effect to the end of the write (also across reversion); it
//   scales F and E output and the E form of G, not the F form of G.
// - Writing stops at the first data descriptor (or ':') for which no value is
//   left; texts before it are written. When the layout ends with values left,
//   a new record starts at the last top-level group, or at the beginning.
// - Blanks from X or T are only written when something follows them, so a
//   record never ends in them (as gfortran). Tabbing left and writing
//   overwrites, as the standard has it.
// - A value of the wrong kind is a programming error handled without harm: a
//   real for I is cut toward zero, an integer for F or E is converted, G takes
//   Iw for an integer and Aw for a text, A writes a number in its shortest
//   form, and a text for I, F or E gives asterisks.
// - Not as gfortran: a layout may end without its closing parentheses
//   ("(' **** No X-ray scattering factors available for ',A,'****'" writes its
//   texts); gfortran refuses it at run time.
// - A malformed layout (unknown descriptor, F without decimals, unclosed
//   quote, ...) stops the run: it is a fault of the program, not of its input.
//
// Input in detail:
//   read_layout("   1.5    2", "(3F10.0)", x, y, z)  ->  x = 1.5, y = 2.0, z = 0.0
// - Blanks in a numeric field are ignored (BZ: read as zeros); an all-blank
//   field reads 0. A short record reads as if padded with blanks.
// - Fw.d (also E, D, G): with no decimal point in the field, the last d digits
//   are decimals ("12345" in F10.4 is 1.2345); the value is the float (or
//   double) nearest the decimal text, never a product of floats. An exponent
//   may be E, D or Q with or without sign, or a bare sign ("1.5-3"). A sign or
//   a point alone reads 0; "Inf", "Infinity" and "NaN" are read.
// - I: an optional sign and digits only; a point, a letter or a lone sign is
//   an error, and so is a value out of the target's range.
// - A/Aw into std::string (size() = declared length): a field wider than the
//   string gives its rightmost characters, a narrower one is left-justified
//   and blank-padded.
// - A comma does not end a field early (gfortran's internal reads do not).
// - Any error (and '/' or reversion past the last record) makes the read
//   return false; the caller reports it as an I/O error.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vesk {

// One value handed to a write. Single-precision values stay float: gfortran
// rounds a REAL(4) from its own binary value.
using LayoutValue = std::variant<long long, float, double, std::string_view>;

// One variable handed to a read. A std::string target's size() is its
// declared length (blank-padded CHARACTER*n), as for an A edit without width.
using LayoutTarget = std::variant<int*, long long*, float*, double*, std::string*>;

namespace impl {
// The value of one scalar in a write list.
inline LayoutValue layout_value(int x) { return static_cast<long long>(x); }
inline LayoutValue layout_value(long x) { return static_cast<long long>(x); }
inline LayoutValue layout_value(long long x) { return x; }
inline LayoutValue layout_value(unsigned x) { return static_cast<long long>(x); }
inline LayoutValue layout_value(unsigned long x) { return static_cast<long long>(x); }
inline LayoutValue layout_value(unsigned long long x) { return static_cast<long long>(x); }
inline LayoutValue layout_value(float x) { return x; }
inline LayoutValue layout_value(double x) { return x; }
inline LayoutValue layout_value(const std::string& x) { return std::string_view(x); }
inline LayoutValue layout_value(std::string_view x) { return x; }
inline LayoutValue layout_value(const char* x) { return std::string_view(x); }
// A char is a CHARACTER*1 text, such as an axis letter; it stays referenced
// until the write returns.
inline LayoutValue layout_value(const char& x) { return std::string_view(&x, 1); }

// Whether a write list item is one value (not an array to expand).
template <class T>
concept ScalarLayoutValue = requires(const T& x) { layout_value(x); };

template <class T>
  requires ScalarLayoutValue<T>
void push_value(std::vector<LayoutValue>& v, const T& x) { v.push_back(layout_value(x)); }
// Arrays expand into their elements, as an array in a Fortran output list.
template <class T>
void push_value(std::vector<LayoutValue>& v, std::span<const T> xs) { for (const T& x : xs) push_value(v, x); }
template <class T>
void push_value(std::vector<LayoutValue>& v, std::span<T> xs) { for (const T& x : xs) push_value(v, x); }
// A plain array such as float[3] or float[3][3]; a char array is a text and
// goes through const char*.
template <class T, std::size_t N>
  requires(!std::is_same_v<std::remove_cv_t<T>, char>)
void push_value(std::vector<LayoutValue>& v, const T (&xs)[N]) { for (const T& x : xs) push_value(v, x); }
template <class T, std::size_t N>
void push_value(std::vector<LayoutValue>& v, const std::array<T, N>& xs) { for (const T& x : xs) push_value(v, x); }
template <class T>
void push_value(std::vector<LayoutValue>& v, const std::vector<T>& xs) { for (const T& x : xs) push_value(v, x); }

inline void push_target(std::vector<LayoutTarget>& v, int& x) { v.emplace_back(&x); }
inline void push_target(std::vector<LayoutTarget>& v, long long& x) { v.emplace_back(&x); }
inline void push_target(std::vector<LayoutTarget>& v, float& x) { v.emplace_back(&x); }
inline void push_target(std::vector<LayoutTarget>& v, double& x) { v.emplace_back(&x); }
inline void push_target(std::vector<LayoutTarget>& v, std::string& x) { v.emplace_back(&x); }
template <class T, std::size_t N>
void push_target(std::vector<LayoutTarget>& v, std::array<T, N>& xs) { for (T& x : xs) push_target(v, x); }
template <class T>
void push_target(std::vector<LayoutTarget>& v, std::span<T> xs) { for (T& x : xs) push_target(v, x); }
template <class T, std::size_t N>
  requires(!std::is_same_v<std::remove_cv_t<T>, char>)
void push_target(std::vector<LayoutTarget>& v, T (&xs)[N]) { for (T& x : xs) push_target(v, x); }
template <class T>
void push_target(std::vector<LayoutTarget>& v, std::vector<T>& xs) { for (T& x : xs) push_target(v, x); }
}  // namespace impl

// The records a write produces, one string per record ('/' and format
// reversion start a new one), without line ends.
std::vector<std::string> format_records(std::string_view layout, std::span<const LayoutValue> values);

// Writes the records a write produces, each followed by a line end, in one
// piece.
void write_records(std::ostream& out, std::string_view layout, std::span<const LayoutValue> values);

// Appends the records a write produces, each followed by a line end, to a
// text held in memory.
void append_records(std::string& out, std::string_view layout, std::span<const LayoutValue> values);

// Reads one record (an internal file of one line; a '/' in the layout moves to
// the next of `records`). Returns false when a field cannot be converted (the
// I/O error of a Fortran READ); targets read before the error keep their new
// values. Missing characters read as blanks.
bool read_records(const std::vector<std::string_view>& records, std::string_view layout,
                  const std::vector<LayoutTarget>& targets);

// The records joined with '\n' (no final line end): for texts built in memory.
template <class... T>
std::string format_layout(std::string_view layout, const T&... values) {
  std::vector<LayoutValue> v;
  (impl::push_value(v, values), ...);
  std::string out;
  bool first = true;
  for (const std::string& r : format_records(layout, v)) {
    if (!first) out += '\n';
    out += r;
    first = false;
  }
  return out;
}

namespace impl {

// Hands the values of one write to `emit` as one list: a list of single
// values, the common case, is held on the stack.
template <class Emit, class... T>
void with_layout_values(Emit&& emit, const T&... values) {
  if constexpr ((ScalarLayoutValue<T> && ...)) {
    const std::array<LayoutValue, sizeof...(T)> v{layout_value(values)...};
    emit(std::span<const LayoutValue>(v));
  } else {
    std::vector<LayoutValue> v;
    (push_value(v, values), ...);
    emit(std::span<const LayoutValue>(v));
  }
}

}  // namespace impl

// Writes each record followed by a line end.
template <class... T>
void write_line(std::ostream& out, std::string_view layout, const T&... values) {
  impl::with_layout_values([&](std::span<const LayoutValue> v) { write_records(out, layout, v); }, values...);
}

// Appends each record followed by a line end to a text in memory, such as
// the recording of a plot, which then costs no stream for each line.
template <class... T>
void write_line(std::string& out, std::string_view layout, const T&... values) {
  impl::with_layout_values([&](std::span<const LayoutValue> v) { append_records(out, layout, v); }, values...);
}

namespace impl {
struct ParsedLayout;
}

// A layout parsed once where it is declared, for the lines a long plot
// recording writes by the thousand. It writes as write_line with its text does.
class Layout {
 public:
  explicit Layout(std::string_view text);

 private:
  friend class LineBlock;
  std::shared_ptr<const impl::ParsedLayout> parsed_;
};

// Lines appended to a text held in memory a block at a time: a recording of
// tens of thousands of short lines costs no growth of the text for each one.
// The text holds every line written once flush() or the destructor has run;
// nothing else may be appended to it meanwhile.
class LineBlock {
 public:
  explicit LineBlock(std::string& out) : out_(out) {}
  ~LineBlock() { flush(); }
  LineBlock(const LineBlock&) = delete;
  LineBlock& operator=(const LineBlock&) = delete;

  // write_line(out, layout, values...) for integer values.
  template <class... I>
    requires(std::is_integral_v<I> && ...)
  void write(const Layout& layout, I... values) {
    const std::array<long long, sizeof...(I)> v{static_cast<long long>(values)...};
    write(layout, std::span<const long long>(v));
  }
  void write(const Layout& layout, std::span<const long long> values);
  // Puts the lines held into the text.
  void flush();

 private:
  static constexpr std::size_t kBlock = 4096;
  std::string& out_;
  std::size_t used_ = 0;
  char block_[kBlock];
};

template <class... T>
bool read_layout(std::string_view record, std::string_view layout, T&... targets) {
  std::vector<LayoutTarget> t;
  (impl::push_target(t, targets), ...);
  return read_records({record}, layout, t);
}

}  // namespace vesk
