// The map viewer RHOVIEW: start-up and command loop.
#include "mapview/rhoview.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/dialogue.hpp"
#include "base/indexsort.hpp"
#include "console/layout.hpp"
#include "console/listing.hpp"
#include "base/run_stop.hpp"
#include "cryst/cellmath.hpp"
#include "cryst/spacegroup.hpp"
#include "cryst/symmetry_ops.hpp"
#include "experiment/record_error.hpp"
#include "experiment/record_store.hpp"
#include "experiment/startup.hpp"
#include "experiment/summary.hpp"
#include "mapview/atom_pick.hpp"
#include "mapview/ccp4_export.hpp"
#include "mapview/dsn6.hpp"
#include "mapview/map_choice.hpp"
#include "mapview/map_file.hpp"
#include "mapview/map_read.hpp"
#include "mapview/map_plot.hpp"
#include "mapview/orientation.hpp"
#include "mapview/phase_records.hpp"

namespace vesk {

namespace {

// Runs an interactive session in which one-letter commands change a shared set of viewing settings
// and draw sections of a Fourier map. rhoview_main builds the objects, hands their references to a
// Viewer and loops: it asks for a command, and obey picks the handler by its first letter.
// Handlers change the settings, map facts or map in place, and later commands such as P, L and T
// read what was left there. The loop starts with F as if it had been typed, because levels,
// sampling and listing need a map.
constexpr std::string_view kCommandPrompt = "Enter RHOVIEW command (<?>,A,C,D,G,F,H,I,L,M,N,O,P,Q,R,S,T,V,W,U,E)";

// The letters in the prompt, this text and the cases of obey are kept in step by hand, so adding
// or dropping a command means changing all three.
constexpr std::string_view kHelpLines[] = {
    " RHOVIEW commands:",
    "  <?>   - Type this help listing",
    "  A     - Define map center and orientation by entering 3 or 4 atom seq. numbers",
    "  C c   - Set map center",
    "  D     - Set atom labeling limit",
    "  E     - Select plot style: contours, shaded or both",
    "  F     - Read a different Fourier map",
    "  G g   - Set grid interval \"g\" in A (default = .3)",
    "  H h   - Set height \"h\" of section above center in A",
    "  I v   - Select contour interval in rho \"v\"",
    "  L     - List current settings",
    "  M v   - Select minimum rho value \"v\" (default = 0.0)",
    "  N n   - Select number of contours \"n\" and assign their values",
    "  O     - Convert map to DSN6 format (only for z-sliced maps)",
    "  W     - Write map as a CCP4/MRC map file",
    "  P     - Plot map",
    "  Q     - Quit RHOVIEW",
    "  R a r - Enter axis (x,y,or z) and angle for rotation of current drawing",
    "  S s   - Set map size - center to edge (default = 5.0 A)",
    "  T x y z  - Display rho at \"x,y,z\"",
    "  U n   - Use linear (1) or cubic (3) interpolation of the map (default = 1)",
    "  V u v - Set map orientation vectors \"u\" and \"v\" (Enter 6 values)",
    "          Map horizontal is u and normal is uxv",
};

// PLOTMAT row by row, as the matrix listings print it.
std::array<float, 9> rows(const Mat3& m) {
  // Mat3 is stored column by column, with row r of column k at r + 3k. The first line printed is
  // therefore the first crystal coordinate of each of the three plot axes.
  return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

void list_levels(std::ostream& out, const ViewerSettings& s) {
  // The span stops at NCONT, which must not exceed the 16 places of CONVAL. Places beyond NCONT
  // may still hold levels from an earlier, larger choice.
  write_line(out, "(' Contours will be drawn at:',/,1X,8F6.2,/,1X,8F6.2)",
             std::span<const float>(s.CONVAL.data(), static_cast<std::size_t>(s.NCONT)));
}

void list_matrix(std::ostream& out, const Mat3& PLOTMAT) {
  write_line(out, "(' New grid to crystal transformation matrix:',3(/,1X,3F10.5))", rows(PLOTMAT));
}

// Everything one run of the viewer works on; the objects are owned by rhoview_main.
struct Viewer {
  Dialogue& dialogue;
  RecordStore& store;
  ViewerSettings& s;
  MapFacts& facts;
  MapStore& map;
  SymmetryOps& ops;
  MapSampler& sampler;
  Plotter& plot;
  std::ostream& out;
  int exp_unit;

  int mode = 1;            // line mode of the questions
  bool first_map = true;
  int map_unit = 0;
  // Kept between R commands, so the next angle question starts from it.
  float angle = 0;         // last rotation angle

  // Carries out one command; F and L set the next command themselves.
  void obey(std::string& command);
  void pick_atoms();
  void set_center();
  void set_plot_style();
  void plot_section();
  void set_orientation();
  void read_map();
  void enter_levels();
  void rotate();
  void test_point();
  void export_dsn6();
  void help();
  // Asks a real until ok(value) holds: the first asking with the line mode,
  // later ones afresh. The value starts from `start`, which ok refuses.
  template <class T, class Ok>
  void ask_until(std::string_view prompt, T& value, T start, Ok ok);
};

template <class T, class Ok>
void Viewer::ask_until(std::string_view prompt, T& value, T start, Ok ok) {
  // The old setting is overwritten before the question, so an answer that leaves the value
  // untouched is refused like a wrong one. A refused answer needs no reset, since ok would refuse
  // it again: a grid size of 2 is asked for until it lies above 0 and at most 1.
  value = start;
  int m = mode;
  while (true) {
    // The branch not taken is dropped at compile time. An ordinary if would not compile, because
    // one of the two calls would be given a variable of the wrong type.
    if constexpr (std::is_same_v<T, int>)
      dialogue.ASKINT(prompt, m, value);
    else
      dialogue.ASKREAL(prompt, m, value);
    if (ok(value)) return;
    m = 0;
  }
}

void Viewer::obey(std::string& command) {
  switch (command[0]) {
    case 'A':
      pick_atoms();
      break;
    case 'C':
      set_center();
      break;
    case 'D':
      // Set before the question so that 0.25 is what remains when the answer leaves the value
      // alone. The run itself starts with 0, which means no labels.
      s.LABTHK = 0.25f;
      dialogue.ASKREAL("Enter thickness for atom labeling (default=0.25, <=0.0 for no labels)", 1, s.LABTHK);
      break;
    case 'E':
      set_plot_style();
      break;
    case 'F':
      read_map();
      // Changing the command makes the loop skip its prompt and go straight to L, so the listing
      // follows a newly read map.
      command = "L";
      break;
    case 'G':
      ask_until("Grid size for map in A (>0.0 and <=1.0)", s.GRIDSTEP, -1.0f,
                [](float g) { return g > 0.0f && g <= 1.0f; });
      break;
    case 'H':
      dialogue.ASKREAL("Height of section above center in A", mode, s.HEIGHT);
      break;
    case 'I':
      ask_until("Enter contour interval desired (>0)", s.CINT, -1.0f, [](float c) { return c > 0.0f; });
      // The levels are laid out from the current RHOLOW, so an earlier M counts here. M itself
      // leaves the existing levels as they are until the next I.
      levels_from_interval(s, map.RHOMAX);
      list_levels(out, s);
      break;
    case 'L':
      // Ends the listing pass: the loop asks for a new command only when this is not L, so without
      // this line the listing would repeat for ever.
      command = " ";
      list_settings(out, s, facts, map);
      break;
    case 'M':
      dialogue.ASKREAL("Enter lowest rho to plot", mode, s.RHOLOW);
      // A value outside the map's range is not asked for again but becomes the map's minimum: on a
      // map from -2 to 6, an answer of 7 gives -2.
      if (s.RHOLOW < map.RHOMIN || s.RHOLOW > map.RHOMAX) s.RHOLOW = map.RHOMIN;
      break;
    case 'N':
      // The limit of 16 is the size of CONVAL and of the arrays in enter_levels, which are indexed
      // up to NCONT without a further check.
      ask_until("Enter number of contour levels desired (0<n<17)", s.NCONT, 0,
                [](int n) { return n >= 1 && n <= 16; });
      enter_levels();
      list_levels(out, s);
      break;
    case 'O':
      export_dsn6();
      break;
    case 'W':
      CCP4OUT(dialogue.units(), exp_unit, facts, map, ops, out);
      break;
    case 'P':
      plot_section();
      break;
    case 'R':
      rotate();
      break;
    case 'S':
      ask_until("Map size - center to edge in A (>0.0)", s.HALFSIZE, -1.0f, [](float h) { return h > 0.0f; });
      break;
    case 'T':
      test_point();
      break;
    case 'V':
      set_orientation();
      break;
    case 'U':
      ask_until("Enter interpolation order (1 or 3)", s.INTERP, 0, [](int n) { return n == 1 || n == 3; });
      break;
    case '?':
    case ' ':
      help();
      break;
    default:
      write_line(out, "(3A)", " *** Illegal option - ", command, " - try again ***");
      help();
      break;
  }
}

void Viewer::pick_atoms() {
  // Only a result of 0 rebuilds the matrix from the vectors in s; after any other result PLOTMAT
  // stays as it was.
  if (ATOMPICK(dialogue, store, exp_unit, facts, ops, s) == 0) {
    s.PLOTMAT = ORIENT(s.UVEC, s.VVEC, facts.CELLABC, facts.CELLANG, out);
    list_matrix(out, s.PLOTMAT);
  }
}

void Viewer::set_center() {
  // CENTER is in fractional crystal coordinates, unlike HEIGHT and HALFSIZE, which are in
  // angstrom. Each prompt names the coordinates still wanted.
  dialogue.ASKREAL("X,Y,Z of map center", mode, s.CENTER[0]);
  dialogue.ASKREAL("Y,Z of map center", mode, s.CENTER[1]);
  dialogue.ASKREAL("Z of map center", mode, s.CENTER[2]);
}

void Viewer::set_plot_style() {
  // As for D, the default is the answer to a lone comma or an empty line;
  // any other letter is asked again.
  std::string style(1, 'C');
  int m = mode;
  while (true) {
    dialogue.ASKTEXT("Enter plot style (C=contours, S=shaded, B=both) (default=C)", m, style);
    UPCASE(style);
    // A blank becomes C before the test, and a refused letter is replaced by C after it, so each
    // new question starts from the same default.
    if (style == " ") style = "C";
    if (style == "C" || style == "S" || style == "B") break;
    style = "C";
    m = 0;
  }
  s.PLOTSTYLE = style[0];
}

void Viewer::plot_section() {
  section_plot(plot, store, exp_unit, facts, s, sampler, out);
  // A height holds for one plot: after H 1.5 this section lies 1.5 A along the plot normal, and
  // the next P is back at the center unless H is given again.
  if (s.HEIGHT != 0.0f) {
    write_line(out, "(A)", " Section height reset to zero");
    s.HEIGHT = 0.0f;
  }
}

void Viewer::set_orientation() {
  ask_orientation(dialogue, s.UVEC, s.VVEC);
  // Rebuilding from U and V discards any turns made by R, which change PLOTMAT alone and leave
  // both vectors as they were.
  s.PLOTMAT = ORIENT(s.UVEC, s.VVEC, facts.CELLABC, facts.CELLANG, out);
  list_matrix(out, s.PLOTMAT);
}

void Viewer::read_map() {
  MapFile file;
  OPNFMP(dialogue, store, exp_unit, "OLD", facts.map_type, map_unit, file);
  const GridRecord grid = read_grid_record(file, out);
  // The grid record has to be read first, since its count of values per section gives the size of
  // the buffer that REDFMP works in.
  std::vector<float> work(static_cast<std::size_t>(grid.per_section));
  const MapReadResult r = REDFMP(store, exp_unit, file, work, facts.PHASENO, ops, map, out);
  // Repeated after each read because the map now holds other counts and values, and P and T both
  // draw on the sampler.
  sampler.use_map(map, ops);
  facts.axis_code = grid.axis_code;
  facts.values_per_section = grid.per_section;
  facts.file_steps = r.steps;
  facts.scale = r.scale;
  facts.title1 = r.title1;
  facts.title2 = r.title2;
  // Starting levels are set for the first map only, so a later F keeps the user's choice. A RHOMAX
  // of 12 gives an interval of 2 and levels 2, 4, 6, 8 and 10; a sixth would lie on the maximum
  // itself.
  if (first_map) {
    s.RHOTOP = map.RHOMAX;
    s.CINT = map.RHOMAX / 6.0f;
    s.NCONT = 5;
    s.RHOLOW = 0.0f;
    for (int i = 1; i <= 5; ++i) s.CONVAL[i - 1] = static_cast<float>(i) * s.CINT;
    first_map = false;
  }
}

void Viewer::enter_levels() {
  // Each value keeps the old level when answered with a lone comma.
  std::array<float, 16> entered = s.CONVAL;
  for (int i = 1; i <= s.NCONT; ++i) {
    std::string prompt = format_layout("(2(A,I2),A)", "Enter values for contours ", i, " to ", s.NCONT, "`");
    prompt.resize(60, ' ');
    dialogue.ASKREAL(prompt, mode, entered[i - 1]);
  }
  std::array<int, 16> index{};
  // The index holds positions counted from 1, hence the - 1 below: if it starts with 3, entered[2]
  // becomes CONVAL[0]. Reading from a separate copy keeps a level from being overwritten before it
  // is moved. Equal values are all kept, so NCONT does not shrink.
  INDEXSORT(s.NCONT, entered, index);
  for (int i = 0; i < s.NCONT; ++i) s.CONVAL[i] = entered[index[i] - 1];
}

void Viewer::rotate() {
  std::string axis(1, ' ');
  dialogue.ASKTEXT("Enter rotation axis (X,Y,Z) & angle", mode, axis);
  dialogue.ASKREAL("Enter rotation angle", mode, angle);
  UPCASE(axis);
  // Setting the angle to zero is what prevents the turn below, and it also clears the angle
  // remembered for the next R.
  if (axis != "X" && axis != "Y" && axis != "Z") {
    angle = 0.0f;
    write_line(out, "(A)", " Unknown rotation axis " + axis + " - ERROR");
  }
  if (angle != 0.0f && rotate_plot_axes(s.PLOTMAT, axis[0], angle)) list_matrix(out, s.PLOTMAT);
}

void Viewer::test_point() {
  dialogue.ASKREAL("X,Y,Z of test point", mode, s.TESTPT[0]);
  dialogue.ASKREAL("Y,Z of test point", mode, s.TESTPT[1]);
  dialogue.ASKREAL("Z of test point", mode, s.TESTPT[2]);
  float rho = 0.0f;
  // Status 0 also covers points outside the stored box that symmetry or a lattice translation
  // brings into it, so only a point with no stored equivalent is reported as off the map.
  if (sampler.SAMPLEMAP(s.TESTPT, rho, s.INTERP) == 0)
    write_line(out, "(' Density at test point ',3F8.4,' = ',G12.5)", s.TESTPT, rho);
  else
    write_line(out, "(A)", " **** Test point not on map ****");
}

void Viewer::export_dsn6() {
  if (facts.axis_code != 3) {
    write_line(out, "(A)", " DSN6 files can only be made for z-sectioned maps");
    return;
  }
  // DSN6 keeps a map in bricks of 8 by 8 by 8 points, so eight sections are held at once: with 5
  // by 9 points in a section, layer is 45 and slab 360. The cast comes first so that the product
  // is formed in size_t rather than int.
  const std::size_t layer = static_cast<std::size_t>(map.NSTEP[0]) * map.NSTEP[1];
  std::vector<float> section(layer), slab(8 * layer);
  DSN6OUT(dialogue.units(), exp_unit, facts, map, section, slab, out);
}

void Viewer::help() {
  rhoview_help(out);
  // Makes the next command prompt ask afresh instead of reading on in the current line. The loop
  // puts the mode back to 1 right after that prompt.
  mode = 0;
}

}  // namespace

void levels_from_interval(ViewerSettings& s, float RHOMAX) {
  s.RHOTOP = RHOMAX;
  // The level count is only compared with 1 and 16, so a quotient far out of
  // range is held to a small one rather than converted as it is.
  const float q = (RHOMAX - s.RHOLOW) / s.CINT;
  // Counts the whole intervals in the range. From -0.5 to 3 in steps of 0.2 the quotient is 17.5,
  // which becomes 17 here and 16 levels below. A RHOLOW above RHOMAX gives a negative count and so
  // ends in the single level.
  const int n = q >= 17.0f ? 17 : (q <= -2.0f ? -2 : static_cast<int>(q));
  if (n <= 1) {
    s.NCONT = 1;
    // The lone level is the interval itself when that lies in the range, as 4 does in 0 to 6.
    // Otherwise it is the middle of the range, as 3 for an interval of 7.
    s.CONVAL[0] = (s.RHOLOW <= s.CINT && s.CINT <= RHOMAX) ? s.CINT : (RHOMAX + s.RHOLOW) / 2.0f;
    return;
  }
  s.NCONT = std::min(n, 16);
  // The largest multiple of the interval not above RHOLOW: truncation toward
  // zero counted from 1000 intervals below, so that it also rounds down for
  // negative RHOLOW.
  const float base = s.RHOLOW == 0.0f ? 0.0f : s.CINT * (std::trunc((s.RHOLOW + 1000.0f * s.CINT) / s.CINT) - 1000.0f);
  // With RHOLOW -0.5 and CINT 0.2, trunc(997.5) - 1000 is -3, so base is -0.6 and the first level
  // -0.4. Multiplying by j each time keeps rounding errors from adding up along the levels.
  for (int j = 1; j <= s.NCONT; ++j) s.CONVAL[j - 1] = base + static_cast<float>(j) * s.CINT;
}

bool rotate_plot_axes(Mat3& PLOTMAT, char axis, float angle) {
  int i, j;  // the two plot axes that turn (0-based columns)
  // The pairs follow the cyclic order of the axes, which is why Y takes column 2 first. Swapping a
  // pair would reverse the sense of the turn for that axis.
  switch (axis) {
    case 'X': i = 1, j = 2; break;
    case 'Y': i = 2, j = 0; break;
    case 'Z': i = 0, j = 1; break;
    default: return false;
  }
  const float c = std::cos(angle * kDegree), s = std::sin(angle * kDegree);
  for (int r = 0; r < 3; ++r) {
    // Both old values are saved because the second assignment still needs ai after its column has
    // been overwritten. For Z at 90 degrees c is 0 and s is 1, so column 0 becomes minus the old
    // column 1 and column 1 the old column 0.
    const float ai = PLOTMAT[r + 3 * i], aj = PLOTMAT[r + 3 * j];
    PLOTMAT[r + 3 * i] = c * ai - s * aj;
    PLOTMAT[r + 3 * j] = s * ai + c * aj;
  }
  return true;
}

void list_settings(std::ostream& out, const ViewerSettings& s, const MapFacts& facts, const MapStore& map) {
  write_line(out, "(A)", " Selected maptype is " + facts.map_type);
  // Divides by the scale that read_map stores, so the listing belongs after a map has been read.
  write_line(out, "(2(A,F7.2),A,1PG7.0)", " The map values range from ", map.RHOMIN, " to", map.RHOMAX,
             " with a scaling factor of ", 1.0f / facts.scale);
  write_line(out, "(' ',I3,' contours will be drawn between rho = ',F6.2,' and ',F6.2,/,' with an interval of ',F6.2)",
             s.NCONT, s.RHOLOW, s.RHOTOP, s.CINT);
  list_levels(out, s);
  write_line(out,
             "(' The map center is at ',3F10.5,/,' The map orientation vectors are:',/,' U = ',3F10.5,/,"
             "' V = ',3F10.5,/,' Plot axes to crystal transformation matrix:',/,3(3F12.6,/),/,"
             "' Height of section above center is ',F7.3,' A',/,' The map size - center to edge is ',F6.2,' A',/,"
             "' The map grid interval is ',F5.3,' A')",
             s.CENTER, s.UVEC, s.VVEC, rows(s.PLOTMAT), s.HEIGHT, s.HALFSIZE, s.GRIDSTEP);
  // Trilinear is the order every listing has always implied; only the other is named.
  if (s.INTERP == 3) write_line(out, "(' The map is interpolated tricubically (order ',I1,')')", s.INTERP);
  // Likewise contours alone are what every listing has implied.
  if (s.PLOTSTYLE == 'S') write_line(out, "(A)", " The map is drawn shaded, without contours");
  if (s.PLOTSTYLE == 'B') write_line(out, "(A)", " The map is drawn shaded with contours on top");
}

void rhoview_help(std::ostream& out) {
  for (std::string_view line : kHelpLines) write_line(out, "(A)", line);
}

void rhoview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& out) {
  rhoview_main(args, keyboard, out, ScreenDevices{});
}

void rhoview_main(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& out,
                  const ScreenDevices& screens) {
  // The objects of the run, handed by reference to whatever uses them.
  UnitTable units;
  // The objects are built in order of need: each is given references only to earlier ones, and
  // destruction in reverse order keeps those alive until their users are gone.
  Dialogue dialogue(keyboard, out, units);
  RecordStore store(units, out);
  ViewerSettings settings;
  settings.HALFSIZE = 5.0f;
  settings.LABTHK = 0.0f;
  MapFacts facts;
  MapStore map;
  SymmetryOps ops;
  MapSampler sampler;

  Startup st = STRTRN("RHOVIEW", "SHARED", "TERM", args, dialogue, store);
  Listing listing(out);
  listing.BANNER(st.list_unit, "RHOVIEW", "Crystal structure Fourier map drawing program", PROGDATE(args));
  Plotter plot(dialogue, units, screens);
  plot.SCREENOPT(st.name);
  read_phase_facts(store, st.exp_unit, facts, out);
  // Needs the cell that read_phase_facts has just stored, and gives a first matrix from the
  // starting vectors before any A or V.
  settings.PLOTMAT = ORIENT(settings.UVEC, settings.VVEC, facts.CELLABC, facts.CELLANG, out);

  // The values follow the order of Viewer's fields, so a reference added there must be added here
  // in the same place. The fields after exp_unit keep their own initial values.
  Viewer v{dialogue, store, settings, facts, map, ops, sampler, plot, out, st.exp_unit};
  // The first pass reads a map and lists the settings before any command is asked.
  std::string command = "F";
  while (command != "Q") {
    v.obey(command);
    if (command != "L") {
      dialogue.ASKTEXT(kCommandPrompt, v.mode, command);
      UPCASE(command);
      v.mode = 1;
    }
  }
  // Reached only through Q: a RunStop thrown by a handler leaves the loop and passes this call by.
  plot.PLOTEND();
}

}  // namespace vesk
