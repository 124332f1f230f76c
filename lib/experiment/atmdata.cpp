// Element data (X-ray form factors, neutron scattering lengths) copied from atmdata.dat into the experiment.
#include "experiment/atmdata.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "base/run_stop.hpp"
#include "console/layout.hpp"
#include "console/listing.hpp"
#include "files/install_root.hpp"

namespace vesk {

namespace impl {
namespace {

// One element's block is a few dozen records; anything longer is not an element data file.
constexpr std::size_t kMaxBlockRecords = 1000;

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The charge and mass number after the element symbol: [charge][_mass], where
// the charge is "+", "-", "+n", "-n", "n+" or "n-" (n 1-9) and the mass number
// up to three digits. False for anything else.
bool parse_form(std::string_view rest, std::string& charge, std::string& isotope, bool& has_isotope) {
  charge.clear();
  isotope.clear();
  has_isotope = false;
  std::size_t i = 0;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    const char sign = rest[i++];
    char digit = '1';
    if (i < rest.size() && is_digit(rest[i]) && rest[i] != '0') digit = rest[i++];
    charge = {sign, digit};
  } else if (i + 1 < rest.size() && is_digit(rest[i]) && rest[i] != '0' && (rest[i + 1] == '+' || rest[i + 1] == '-')) {
    charge = {rest[i + 1], rest[i]};
    i += 2;
  }
  if (i < rest.size() && rest[i] == '_') {
    has_isotope = true;
    ++i;
    while (i < rest.size() && is_digit(rest[i]) && isotope.size() < 3) isotope += rest[i++];
  }
  return i == rest.size();
}

// The records of one block of the element data file; empty when the block is
// missing. Every record is cut or blank-padded to 80 columns.
std::vector<std::string> read_block(std::ifstream& file, int block) {
  std::vector<std::string> kept;
  std::string line;
  bool inside = false;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = padded(line.substr(0, 80), 80);
    int n = -1;
    const bool numbered = read_layout(line, "(I2)", n);
    if (numbered && n == block) {
      inside = true;
      if (kept.size() >= kMaxBlockRecords) return {};
      kept.push_back(line);
    } else if (inside) {
      break;
    }
  }
  return kept;
}

const std::string* find_record(const std::vector<std::string>& block, const std::string& key12) {
  for (const std::string& r : block) {
    if (r.compare(0, 12, key12) == 0) return &r;
  }
  return nullptr;
}

}  // namespace
}  // namespace impl

namespace impl {
namespace {

// The element symbol of an atom type (its leading upper-case letters, at most
// two, right-justified), its charge and mass number, and the block of the
// element data file that holds it; typed_isotope is the mass number as typed
// (empty for D and T), which names the neutron record written. False (after
// the console line) for a type that names no element.
bool parse_atom_type(const std::string& type8, ElementData& result, std::string& typed_isotope,
                     std::ostream& console) {
  auto improper = [&] { write_line(console, "(' **** Atom type ',A,' improperly given ****')", type8); };
  std::size_t nlet = 0;
  while (nlet < 2 && nlet < type8.size() && is_upper(type8[nlet])) ++nlet;
  if (nlet == 0) {
    improper();
    return false;
  }
  const std::string sym = nlet == 1 ? std::string(" ") + type8[0] : type8.substr(0, 2);
  std::size_t pos = std::string_view::npos;
  for (std::size_t i = 0; i + 1 < kElementSymbols.size(); i += 2) {
    if (kElementSymbols.substr(i, 2) == sym) {
      pos = i / 2 + 1;
      break;
    }
  }
  if (pos == std::string_view::npos) {
    write_line(console, "(' **** Unknown element symbol ',A,' ****')", sym);
    return false;
  }
  std::string_view rest(type8);
  rest = rest.substr(nlet);
  rest = rest.substr(0, rest.find_last_not_of(' ') == std::string_view::npos ? 0 : rest.find_last_not_of(' ') + 1);
  std::string charge, isotope;
  bool has_isotope = false;
  const bool hydrogen_isotope = sym == " D" || sym == " T";
  if (!parse_form(rest, charge, isotope, has_isotope) || (hydrogen_isotope && has_isotope)) {
    improper();
    return false;
  }
  result = ElementData{};
  result.symbol = sym;
  result.block = pos <= 3 ? 1 : static_cast<int>(pos) - 2;
  result.charge = charge;
  // Deuterium and tritium are hydrogen's mass numbers 2 and 3 in the data file.
  result.isotope = hydrogen_isotope ? (sym == " D" ? "2" : "3") : isotope;
  typed_isotope = isotope;
  return true;
}

// The element data file: "vesk" names the installation root; an installed
// program without it looks beside its own bin directory.
std::string element_data_path() {
  std::string root(255, ' ');
  if (GETENVVAL("vesk", root) != 0) {
    root = root.substr(0, root.find(' '));
  } else {
    root = installed_share_root("data/atmdata.dat");
    if (root.empty()) run_stop("ERROR - Environment variable VESK is undefined");
  }
  return root + "/data/atmdata.dat";
}

// The X-ray form factors and the neutron data of the element from its block.
// False (after the console line) when either is missing or not finite: such a
// value is no form factor and must not reach the experiment.
bool read_element_values(const std::vector<std::string>& kept, const std::string& type8, ElementData& d,
                         std::ostream& console) {
  // D and T share block 1 with H and are found under H's symbol there.
  const std::string file_sym = d.block == 1 ? std::string(" H") : d.symbol;
  const std::string head = format_layout("(I2,1X,A)", d.block, file_sym);
  const std::string* fa = find_record(kept, padded(head + d.charge, 10) + "FA");
  const std::string* fb = find_record(kept, padded(head + d.charge, 10) + "FB");
  auto finite = [](auto... v) { return (std::isfinite(v) && ...); };
  if (fa == nullptr || fb == nullptr || !read_layout(*fa, "(12X,5F10.0)", d.a, d.c) ||
      !read_layout(*fb, "(12X,4F10.0)", d.b) || !finite(d.a[0], d.a[1], d.a[2], d.a[3], d.c) ||
      !finite(d.b[0], d.b[1], d.b[2], d.b[3])) {
    write_line(console, "(' **** No X-ray scattering factors available for ',A,'****'", type8);
    return false;
  }
  const std::string* nr = find_record(kept, padded(head + "_" + d.isotope, 12));
  if (nr == nullptr || !read_layout(*nr, "(12X,4F10.0)", d.b_real, d.b_imag, d.sigma_abs, d.weight) ||
      !finite(d.b_real, d.b_imag, d.sigma_abs, d.weight)) {
    write_line(console, "(' **** No neutron data available for isotope ',A,' ****')", type8);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace impl

void ATMDATA(RecordStore& store, int unit, std::string_view type, int& status, ElementData& result,
             std::ostream& console) {
  status = 1;
  const std::string type8 = impl::padded(std::string(type.substr(0, std::min<std::size_t>(type.size(), 8))), 8);
  std::string typed_isotope;
  if (!impl::parse_atom_type(type8, result, typed_isotope, console)) return;

  const std::string path = impl::element_data_path();
  std::ifstream file(path);
  if (!file) {
    write_line(console, "(' **** Element data file ',A,' cannot be opened ****')", path);
    return;
  }
  const std::vector<std::string> kept = impl::read_block(file, result.block);
  file.close();
  if (!impl::read_element_values(kept, type8, result, console)) return;

  const ElementData& d = result;
  const std::string name = d.symbol.substr(d.symbol[0] == ' ' ? 1 : 0);
  const std::string xkey = " AFAC " + impl::padded(name + d.charge, 4);
  store.WRITEXP(unit, xkey + "FA", format_layout("(5F10.6)", d.a, d.c));
  store.WRITEXP(unit, xkey + "FB", format_layout("(4F10.6)", d.b));
  store.WRITEXP(unit, " AFAC " + impl::padded(name + "_" + typed_isotope, 6),
                format_layout("(2F10.5,2F10.4)", d.b_real, d.b_imag, d.sigma_abs, d.weight));
  status = 0;
}

}  // namespace vesk
