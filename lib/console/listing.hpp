// The listing: the program banner, page accounting and page headers.
#pragma once
#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Current date and time as 20 characters: "Jan  4 09:30:00 2001".
std::string DATE20();

// The value of an environment variable, blank-padded or cut to value.size();
// returns that length, or 0 when the value is blank or unset.
int GETENVVAL(std::string_view name, std::string& value);

// Page accounting of the listing units of one run, and the banner that starts
// the listing. Both programs list on the console (unit 6).
class Listing {
 public:
  explicit Listing(std::ostream& out) : out_(out) {}

  // The boxed program banner and the credit box. title may hold '|' to split lines.
  void BANNER(int unit, std::string_view program, std::string_view title, const std::string& progdate);

  // Accounts for n lines about to be written; returns 1 when a page header was written.
  int LINECOUNT(int unit, int n);
  void PAGEHEAD(int unit);

  int page_length() const { return page_length_; }

 private:
  std::ostream& out_;
  int page_length_ = 60;
  std::array<int, 100> page_{};
  std::array<int, 100> lines_{};
  std::string program_ = std::string(8, ' ');
  std::string platform_ = "Win32 ";
  std::string title_ = std::string(66, ' ');
};

}  // namespace vesk
