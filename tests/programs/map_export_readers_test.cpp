// Exported maps read back by the programs crystallographers open them with:
// gemmi (CCP4/MRC) and PyMOL (CCP4/MRC and DSN6), through
// testdata/read_map_exports.py. A viewer run on a small experiment writes
// the files and prints the density at every stored grid point with the T
// command; the readers must give those densities back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "console/layout.hpp"
#include "base/run_stop.hpp"
#include "support/test_support.hpp"
#include "support/map_file_test_support.hpp"
#include "mapview/rhoview.hpp"

namespace vesk {
namespace {

using testing::TempDir;
using testing::TestMap;
using Triple = std::array<int, 3>;

struct ExportCase {
  const char* label;
  const char* symbol;
  int spacegroup;
  std::array<float, 6> cell;
  int axis_code;  // the map file's sections are normal to x (1), y (2) or z (3)
  Triple ndiv, nstart, nstep;  // x, y, z
  const char* type = "FOBS";
  float rhomin = -1.0f, rhomax = 6.0f;
  friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.label; }
};

// A triple in x, y, z order as the map file holds it for a section axis code.
Triple file_order(const Triple& xyz, int code) {
  if (code == 1) return {xyz[1], xyz[2], xyz[0]};
  if (code == 2) return {xyz[2], xyz[0], xyz[1]};
  return xyz;
}

std::string f10(float v) { return format_layout("(F10.5)", v); }

class MapExportReaders : public ::testing::TestWithParam<ExportCase> {
 protected:
  TempDir dir_;
};

TEST_P(MapExportReaders, GiveTheDensitiesOfTheTCommand) {
  const ExportCase& c = GetParam();
  TestMap m;
  m.type = c.type;
  m.axis_code = c.axis_code;
  m.ndiv = file_order(c.ndiv, c.axis_code);
  m.nstart = file_order(c.nstart, c.axis_code);
  m.nstep = file_order(c.nstep, c.axis_code);
  m.rhomin = c.rhomin;
  m.rhomax = c.rhomax;
  // Densities that vary along every axis, not a plain ramp through the file.
  const int n = c.nstep[0] * c.nstep[1] * c.nstep[2];
  for (int i = 0; i < n; ++i)
    m.values.push_back(c.rhomin + (c.rhomax - c.rhomin) * static_cast<float>((i * 37) % 101) / 100.0f);
  testing::write_map_file(std::string("TEST.") + std::string(c.type).substr(0, 3), m);
  testing::write_exp("TEST.EXP", testing::map_experiment(c.symbol, {{c.type, m.words()}},
                                                         f10(c.cell[0]) + f10(c.cell[1]) + f10(c.cell[2]),
                                                         f10(c.cell[3]) + f10(c.cell[4]) + f10(c.cell[5])));

  // The grids are binary fractions, so the typed coordinates are exactly
  // the grid points.
  std::string typed = "Z B\n";
  std::vector<std::pair<Triple, Triple>> points;  // offsets in the box, indices in the cell
  for (int z = 0; z < c.nstep[2]; ++z)
    for (int y = 0; y < c.nstep[1]; ++y)
      for (int x = 0; x < c.nstep[0]; ++x) {
        const Triple box{x, y, z};
        Triple cell{};
        std::string t = "T";
        for (int k = 0; k < 3; ++k) {
          const int g = c.nstart[k] + box[k];
          cell[k] = ((g % c.ndiv[k]) + c.ndiv[k]) % c.ndiv[k];
          char number[32];
          std::snprintf(number, sizeof number, " %.9g", static_cast<double>(g) / c.ndiv[k]);
          t += number;
        }
        typed += t + "\n";
        points.push_back({box, cell});
      }
  typed += std::string(c.axis_code == 3 ? "O\n" : "") + "W\nQ\n";
  std::istringstream keyboard(typed);
  std::ostringstream console;
  try {
    rhoview_main({"rhoview", "TEST"}, keyboard, console, ScreenDevices{"/null", "/null"});
  } catch (const RunStop& s) {
    FAIL() << "stopped: " << s.text << "\n" << console.str();
  }
  const std::string out = console.str();
  const std::string name = std::string("TEST_") + c.type;
  ASSERT_THAT(out, ::testing::HasSubstr(" CCP4/MRC map written to " + name + ".ccp4: whole cell of")) << out;

  std::ofstream expected("expected.txt");
  expected << "ccp4 " << name << ".ccp4\n";
  if (c.axis_code == 3) expected << "dsn6 " << name << ".DN6\n";
  expected << "cell";
  for (float v : c.cell) expected << " " << v;
  expected << "\ngrid " << c.ndiv[0] << " " << c.ndiv[1] << " " << c.ndiv[2] << "\n"
           << "start " << c.nstart[0] << " " << c.nstart[1] << " " << c.nstart[2] << "\n"
           << "spacegroup " << c.spacegroup << "\n"
           << "label Experiment TEST, map type " << c.type << "\n"
           << "step " << (c.rhomax - c.rhomin) / 65534.0f << "\n";
  const std::string mark = " Density at test point ";
  std::size_t at = 0;
  for (const auto& [box, cell] : points) {
    at = out.find(mark, at);
    ASSERT_NE(at, std::string::npos) << "a test point was not on the map\n" << out;
    at = out.find(" = ", at) + 3;
    const float rho = std::stof(out.substr(at, 12));
    expected << "point " << box[0] << " " << box[1] << " " << box[2] << " " << cell[0] << " " << cell[1] << " "
             << cell[2] << " " << rho << "\n";
  }
  expected.close();

  const std::string command = "/usr/bin/python3 " + std::string(VESK_SOURCE_DIR) +
                              "/tests/programs/testdata/read_map_exports.py expected.txt >readers.log 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << testing::file_bytes("readers.log");
}

INSTANTIATE_TEST_SUITE_P(
    Export, MapExportReaders,
    ::testing::Values(
        // An asymmetric box starting before the cell origin.
        ExportCase{"ZSectionsPartOfTheCell", "P b c a", 61, {7.39f, 9.42f, 6.81f, 90, 90, 90}, 3, {16, 16, 16},
                   {-2, 1, 3}, {9, 10, 6}},
        ExportCase{"YSectionsMonoclinic", "P 21/c", 14, {7.0f, 8.0f, 9.0f, 90, 105.5f, 90}, 2, {16, 16, 32},
                   {0, 0, 0}, {16, 9, 17}},
        ExportCase{"XSectionsHexagonal", "P 63/m m c", 194, {6.0f, 6.0f, 9.0f, 90, 90, 120}, 1, {16, 16, 32},
                   {0, 0, 0}, {9, 9, 9}},
        // Too narrow a range for 255 byte levels: the DSN6 scale is held.
        ExportCase{"NarrowDifferenceMap", "P -1", 2, {5.0f, 6.0f, 7.0f, 80, 95, 100}, 3, {8, 16, 16}, {0, 0, 0},
                   {8, 9, 9}, "DELF", -0.3f, 0.35f}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vesk
