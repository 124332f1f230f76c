// Element data (X-ray form factors, neutron scattering lengths) copied from atmdata.dat into the experiment.
//
// The element data file is $vesk/data/atmdata.dat (tools/make_atmdata.py
// writes it), 80-column records grouped in blocks, one per element: columns
// 1-2 hold the block number (I2): 1 for H, D and T, the atomic number for the
// others. Columns 1-12 of a record are its key: (I2,1X,A) of the block number
// and the two-character symbol (" 1  H", "26 FE"), then the form:
//
//   X-ray form factor of one charge state, two records:
//     key: first five + charge in columns 6-7 (blank, "+3", "-1") + blanks
//          + "FA" or "FB" in columns 11-12   ("26 FE+3   FA", " 1  H     FB")
//     FA data (12X,5F10.0): a1 a2 a3 a4 c;   FB data (12X,4F10.0): b1 b2 b3 b4
//     f(s) = sum a_i exp(-b_i s^2) + c, s = sin(theta)/lambda.
//   Neutron scattering of one isotope (blank: the natural mixture):
//     key: first five + "_" + mass number   ("26 FE_      ", " 1  H_2     ")
//     data (12X,4F10.0): coherent scattering length, real and imaginary (fm),
//          absorption cross-section for 2200 m/s neutrons (barn), atomic weight.
//   Records of block 0 are comments.
//
// An atom type is an element symbol in upper case (one letter or two), an
// optional charge ("+3", "3+", "-", ...) and an optional "_" with a mass
// number ("FE+3", "O-2", "FE_57", "H_2"). D and T are the hydrogen isotopes:
// they take the X-ray records of H and the neutron records " 1  H_2" and
// " 1  H_3" and carry no "_" part of their own.
//
// Records written into the experiment ("sym" is the symbol without its
// leading blank, as typed):
//   " AFAC " + sym + charge, blank-padded to 4, + "FA"   (5F10.6): a1..a4, c
//   " AFAC " + sym + charge, blank-padded to 4, + "FB"   (4F10.6): b1..b4
//   " AFAC " + sym + "_" + mass number, blank-padded to 6
//                                      (2F10.5,2F10.4): b', b'', sigma(abs), weight
// for example " AFAC FE+3FA", " AFAC FE+3FB", " AFAC FE_   ", " AFAC D_    ".
// Nothing is written unless both the X-ray and the neutron data are found.
#pragma once
#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "experiment/record_store.hpp"

namespace vesk {

// The element symbols, right-justified in pairs: H, D, T, then He to Cf.
inline constexpr std::string_view kElementSymbols =
    " H D THELIBE B C N O FNENAMGALSI P SCLAR KCASCTI VCRMNFECONICUZNGAGEASSEBRKRRBSR YZRNBMOTCRURHPDAGCDINSNSBTE "
    "IXECSBALACEPRNDPMSMEUGDTBDYHOERTMYBLUHFTA WREOSIRPTAUHGTLPBBIPOATRNFRRAACTHPA UNPPUAMCMBKCF";

// What ATMDATA found for an atom type. The symbol and form are set once the
// type is understood; the numbers are complete only when the status is 0.
struct ElementData {
  std::string symbol = "  ";  // two characters, right-justified
  int block = 0;              // block number in the element data file
  std::string charge;         // "" or sign and digit, e.g. "+3"
  std::string isotope;        // mass number after "_" (or "2", "3" for D, T), "" for the natural mixture
  std::array<float, 4> a{}, b{};
  float c = 0;
  float b_real = 0, b_imag = 0;  // coherent scattering length, fm
  float sigma_abs = 0;           // absorption cross-section, barn
  float weight = 0;              // atomic weight
};

// Copies the element data of an atom type from the element data file into
// the experiment. status 0 on success; 1 with a console message for a badly
// formed type, an unknown element, a missing file or missing data. An undefined
// environment variable "vesk" stops the run.
void ATMDATA(RecordStore& store, int unit, std::string_view type, int& status, ElementData& result,
             std::ostream& console);

}  // namespace vesk
