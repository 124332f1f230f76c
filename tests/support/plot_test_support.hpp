// Test helpers for the plot layer: a scripted run, a scratch directory, outside readers of the files.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialogue.hpp"
#include "files/units.hpp"
#include "plot/plotter.hpp"
#include "support/test_support.hpp"

namespace vesk::test {

// Every test works in a directory of its own: the hardcopy files are named
// after the experiment in the current directory.
using ScratchDir = testing::TempDir;

// One program run as far as the plot layer sees it: what the user types, what
// the console shows, and the plot state.
struct PlotRun {
  explicit PlotRun(std::string typed, ScreenDevices devices = {"/null", "/null"})
      : keyboard(std::move(typed)), dialogue(keyboard, console, units), plotter(dialogue, units, devices) {}
  std::istringstream keyboard;
  std::ostringstream console;
  UnitTable units;
  Dialogue dialogue;
  Plotter plotter;
};

// A square from (lo, lo) to (hi, hi) in one move and four draws: a drawing
// whose every edge must show on the page or the screen.
inline void draw_square(Plotter& p, float lo, float hi) {
  p.PLOTMOVE(lo, lo);
  p.PLOTDRAW(hi, lo);
  p.PLOTDRAW(hi, hi);
  p.PLOTDRAW(lo, hi);
  p.PLOTDRAW(lo, lo);
}

// A test case's typed answers or text as a short word for its test name.
inline std::string label(std::string_view text) {
  std::string word;
  for (char c : text.substr(0, std::min<std::size_t>(text.size(), 24)))
    word += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return word.empty() ? "empty" : word;
}

inline std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// Runs a shell command; its output goes to `log`. Returns the exit status.
inline int run_command(const std::string& command, const std::filesystem::path& log) {
  const std::string line = command + " >'" + log.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool have_tool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Ghostscript renders the file without a PostScript error.
inline void expect_ghostscript_accepts(const std::filesystem::path& file) {
  ASSERT_TRUE(have_tool("gs")) << "Ghostscript (gs) is needed to check PostScript files";
  const auto log = file.string() + ".gs.log";
  const int rc = run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + file.string() + "'", log);
  const std::string out = file_text(log);
  EXPECT_EQ(rc, 0) << file << ":\n" << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << file << ":\n" << out;
}

// hp2xx reads the whole file, ignores no command and meets no unexpected event.
inline void expect_hp2xx_accepts(const std::filesystem::path& file) {
  ASSERT_TRUE(have_tool("hp2xx")) << "hp2xx is needed to check HP-GL files";
  const auto log = file.string() + ".hp2xx.log";
  const auto png = file.string() + ".hp2xx.png";
  const int rc = run_command("hp2xx -m png -f '" + png + "' '" + file.string() + "'", log);
  const std::string out = file_text(log);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("HPGL command(s) ignored: 0"), std::string::npos) << out;
  EXPECT_NE(out.find("Unexpected event(s):  0"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

// Held while a test has a window on the X display: windows open at the same
// place, keys go to the window under the pointer and a window's picture shows
// whatever covers it, so window tests of parallel test processes take turns.
class DisplayLock {
 public:
  DisplayLock() {
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    for (char& ch : display)
      if (ch == '/' || ch == ':') ch = '_';
    const std::string name = "/tmp/vesk_display" + display + ".lock";
    fd_ = open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~DisplayLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  DisplayLock(const DisplayLock&) = delete;
  DisplayLock& operator=(const DisplayLock&) = delete;

 private:
  int fd_ = -1;
};

// A grey-level picture read from any image ImageMagick understands.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::optional<GreyImage> read_grey(const std::filesystem::path& image) {
  const auto pgm = image.string() + ".pgm";
  if (run_command("convert '" + image.string() + "' -colorspace Gray -depth 8 pgm:'" + pgm + "'",
                  image.string() + ".convert.log") != 0)
    return std::nullopt;
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  GreyImage g;
  int maxval = 0;
  in >> magic >> g.width >> g.height >> maxval;
  if (magic != "P5" || g.width <= 0 || g.height <= 0 || g.width > 10000 || g.height > 10000 || maxval != 255)
    return std::nullopt;
  in.get();
  g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
  in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
  if (in.gcount() != static_cast<std::streamsize>(g.pixels.size())) return std::nullopt;
  return g;
}

// A picture read in colour: 8 bits a channel, rows from the top.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // r, g, b of each pixel
  std::array<int, 3> at(int x, int y) const {
    const std::size_t k = 3 * (static_cast<std::size_t>(y) * width + x);
    return {pixels[k], pixels[k + 1], pixels[k + 2]};
  }
};

inline std::optional<RgbImage> read_rgb(const std::filesystem::path& image) {
  const auto ppm = image.string() + ".ppm";
  if (run_command("convert '" + image.string() + "' -depth 8 ppm:'" + ppm + "'", image.string() + ".convert.log") != 0)
    return std::nullopt;
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  RgbImage g;
  int maxval = 0;
  in >> magic >> g.width >> g.height >> maxval;
  if (magic != "P6" || g.width <= 0 || g.height <= 0 || g.width > 10000 || g.height > 10000 || maxval != 255)
    return std::nullopt;
  in.get();
  g.pixels.resize(3 * static_cast<std::size_t>(g.width) * g.height);
  in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
  if (in.gcount() != static_cast<std::streamsize>(g.pixels.size())) return std::nullopt;
  return g;
}

// The drawn frame: the bounding box of the ink pixels, and how much of each of
// its four sides is inked (a square drawn by giza's faulty draw run shows its
// bottom edge only, so the box is flat and its sides are empty).
struct Frame {
  int x0, y0, x1, y1;
  double left, right, top, bottom;  // inked fraction of each side
};

inline std::optional<Frame> find_frame(const GreyImage& g, bool ink_is_dark) {
  auto ink = [&](int x, int y) { return ink_is_dark ? g.at(x, y) < 100 : g.at(x, y) > 155; };
  Frame f{g.width, g.height, -1, -1, 0, 0, 0, 0};
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (ink(x, y)) f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y), f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
  if (f.x1 < 0) return std::nullopt;
  // A side is inked where any of the few pixels next to it (the line width) is.
  auto column = [&](int x) {
    int n = 0;
    for (int y = f.y0; y <= f.y1; ++y) {
      bool hit = false;
      for (int d = -3; d <= 3 && !hit; ++d) hit = x + d >= f.x0 && x + d <= f.x1 && ink(x + d, y);
      n += hit;
    }
    return static_cast<double>(n) / (f.y1 - f.y0 + 1);
  };
  auto row = [&](int y) {
    int n = 0;
    for (int x = f.x0; x <= f.x1; ++x) {
      bool hit = false;
      for (int d = -3; d <= 3 && !hit; ++d) hit = y + d >= f.y0 && y + d <= f.y1 && ink(x, y + d);
      n += hit;
    }
    return static_cast<double>(n) / (f.x1 - f.x0 + 1);
  };
  f.left = column(f.x0), f.right = column(f.x1), f.top = row(f.y0), f.bottom = row(f.y1);
  return f;
}

}  // namespace vesk::test
