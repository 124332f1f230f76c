/*
 * Writes a program's opening banner and splits the listing into pages with a header on each new
 * one. BANNER sets the page length, program name and platform word that later headers show; a
 * header written before it has blanks for the program. LINECOUNT decides when a page is full and
 * calls PAGEHEAD, which takes its time stamp from DATE20. Counts are kept by unit, but the text of
 * all units goes to one stream.
 */
#include "console/listing.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "console/layout.hpp"

namespace vesk {

namespace {

// The platform word of the banner and page headers.
constexpr std::string_view kOsWord = "Win32 6.0";

// The credit box: the project's own team and home.
constexpr std::array<std::string_view, 4> kCredits = {
    "The VESK crystal structure programs",
    "Written and kept by the VESK project team",
    "Home: the VESK project repository, see its README",
    "Copyright (c) 2026 the VESK project team",
};

// An odd spare column goes to the right: "abc" in width 6 gets one blank before it and two after.
std::string centred(std::string_view text, std::size_t width) {
  std::size_t left = (width - std::min(width, text.size())) / 2;
  std::string s(left, ' ');
  s += text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

}  // namespace

std::string DATE20() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  // The full text has 24 characters; dropping the weekday and its blank leaves 20. A locale with
  // longer names gives another length, and blanks then keep the fixed width.
  if (std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm) != 24) return std::string(20, ' ');
  return std::string(buf + 4, 20);
}

int GETENVVAL(std::string_view name, std::string& value) {
  const char* v = std::getenv(std::string(name).c_str());
  std::size_t len = value.size();
  value.assign(v ? v : "");
  value.resize(len, ' ');
  return value.find_first_not_of(' ') == std::string::npos ? 0 : static_cast<int>(len);
}

void Listing::BANNER(int unit, std::string_view program, std::string_view title, const std::string& progdate) {
  platform_ = std::string(kOsWord.substr(0, 6));
  std::string lenpage(2, ' ');
  page_length_ = 60;
  if (GETENVVAL("LENPAGE", lenpage) > 0) {
    int n = 0;
    // An unreadable LENPAGE keeps the default page length.
    if (read_layout(lenpage, "(I2)", n) && n > 0) page_length_ = n;
  }
  program_ = std::string(program.substr(0, 8));
  program_.resize(8, ' ');
  const int P = static_cast<int>(program.size());

  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = title.find('|', start);
    segments.push_back(title.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  // 39 is "Distributed on " plus the 24-character date, so that line fits without cutting; the
  // upper limit of 75 keeps the box within 80 columns.
  int W = 39;
  for (auto s : segments) W = std::max(W, static_cast<int>(s.size()));
  W = std::min(W, 75);
  const int M = (77 - W) / 2;
  const std::string margin(M, ' ');
  auto boxed = [&](const std::string& inner) { out_ << margin << '|' << inner << "|\n"; };
  const std::string border(W + 2, '-');

  out_ << '\n';
  boxed(border);
  // The inner text must fill W + 2 columns. With W 45 and P 7, L1 is 9 and R1 is 8, and 9 + 8 + 7
  // + 9 + 6 + 8 = 47. A long name can make either one negative, hence the max below.
  const int L1 = (W - 24 - P) / 2 + 2;
  const int R1 = (W - 24) - (L1 + P) + 3;
  boxed(std::string(std::max(L1, 0), ' ') + "Program " + std::string(program) + " Version " + platform_ +
        std::string(std::max(R1, 0), ' '));
  for (auto seg : segments) {
    std::string_view shown = seg.substr(0, std::min<std::size_t>(seg.size(), 76));
    const int s = static_cast<int>(shown.size());
    const int L = (W - s + 1) / 2 + 1;
    const int R = W + 2 - L - s;
    boxed(std::string(std::max(L, 0), ' ') + std::string(shown) + std::string(std::max(R, 0), ' '));
    LINECOUNT(unit, 1);
  }
  const int L = (W - 39) / 2 + 1;
  const int R = W - L - 37;
  std::string date = progdate;
  date.resize(24, ' ');
  boxed(std::string(L, ' ') + "Distributed on " + date + std::string(std::max(R, 0), ' '));
  boxed(border);
  // The six are two blank lines, one above this box and one below it, two borders, the program
  // line and the date line.
  LINECOUNT(unit, 6);

  const std::string pad(8, ' ');
  out_ << '\n';
  out_ << pad << '|' << std::string(63, '-') << "|\n";
  for (int i = 0; i < 3; ++i) out_ << pad << '|' << centred(kCredits[i], 63) << "|\n";
  out_ << pad << '|' << std::string(63, ' ') << "|\n";
  out_ << pad << '|' << centred(kCredits[3], 63) << "|\n";
  out_ << pad << '|' << std::string(63, '-') << "|\n";
  out_ << '\n';
  LINECOUNT(unit, 8);
}

int Listing::LINECOUNT(int unit, int n) {
  unit = std::clamp(unit, 1, 99);
  int flag = 0;
  // A page filled exactly raises no header; the next line does.
  if (lines_[unit] + n > page_length_) {
    PAGEHEAD(unit);
    flag = 1;
  }
  lines_[unit] += n;
  return flag;
}

void Listing::PAGEHEAD(int unit) {
  unit = std::clamp(unit, 1, 99);
  // The header and the blank line after it already use two lines of the new page.
  lines_[unit] = 2;
  ++page_[unit];
  write_line(out_, "(A,A,1X,A,1X,'Version ',A,1X,A,1X,'Page',I4,/)", "1", title_, program_, platform_, DATE20(),
             page_[unit]);
}

}  // namespace vesk
