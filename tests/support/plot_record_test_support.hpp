// Test helpers for the pattern plots: a plot run without a screen and a reader of its PostScript pages.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "patplot/histogram.hpp"
#include "patplot/profplot.hpp"
#include "support/plot_test_support.hpp"

namespace vesk::test {

// One stroke or mark of a recorded plot in page units (-1..13 by -1.7..8.3),
// with the pen it was drawn with.
struct RecordedPath {
  int colour = 1;
  int style = 1;
  bool dot = false;  // a dot mark: a point with no length
  std::vector<std::pair<float, float>> points;
};

struct RecordedText {
  float x = 0, y = 0;
  int angle = 0;
  int colour = 1;  // the pen's colour, which texts take too
  std::string text;
};

struct RecordedPage {
  std::vector<RecordedPath> paths;
  std::vector<RecordedText> texts;
  std::vector<std::string> body;  // the recorded lines as written

  // Drawn paths (two points or more) of one colour and line style.
  std::vector<const RecordedPath*> lines(int colour, int style = 1) const {
    std::vector<const RecordedPath*> out;
    for (const RecordedPath& p : paths)
      if (p.colour == colour && p.style == style && p.points.size() >= 2) out.push_back(&p);
    return out;
  }
  // Centres of the vertical bars of one colour whose length is about `size`.
  std::vector<std::pair<float, float>> bars(int colour, float size) const {
    std::vector<std::pair<float, float>> out;
    for (const RecordedPath& p : paths) {
      if (p.colour != colour || p.points.size() != 2) continue;
      const auto [x0, y0] = p.points[0];
      const auto [x1, y1] = p.points[1];
      if (std::fabs(x1 - x0) < 0.01f && std::fabs((y1 - y0) - size) < 0.01f)
        out.emplace_back(x0, (y0 + y1) / 2);
    }
    return out;
  }
  // Texts written at about (x, y) with this angle.
  std::vector<std::string> texts_at(float x, float y, int angle) const {
    std::vector<std::string> out;
    for (const RecordedText& t : texts)
      if (t.angle == angle && std::fabs(t.x - x) < 0.01f && std::fabs(t.y - y) < 0.01f) out.push_back(t.text);
    return out;
  }
  bool has_text(const std::string& text) const {
    return std::any_of(texts.begin(), texts.end(), [&](const RecordedText& t) { return t.text == text; });
  }
};

// The pages of a colour PostScript printer file (hardcopy option D), read
// back as drawn paths and texts.
inline std::vector<RecordedPage> read_pages(const std::filesystem::path& file) {
  // Colours of the colour options, in pen order 1 to 7.
  static const char* kRgb[7] = {"0.0 0.0 0.0", "1.0 0.0 0.0", "0.0 0.0 1.0", "0.0 1.0 0.0",
                                "0.8 0.4 0.0", "0.8 0.0 0.8", "0.0 0.8 0.8"};
  static const char* kDash[5] = {"[] 0 sd", "[8 8] 0 sd", "[32 8] 16 sd", "[16 8] 8 sd", "[32 8 8 8] 16 sd"};
  std::vector<RecordedPage> pages;
  int colour = 1, style = 1, angle = 0;
  bool in_page = false;
  auto wx = [](int ix) { return static_cast<float>(ix) * 14.0f / 3299.0f - 1.0f; };
  auto wy = [](int iy) { return static_cast<float>(iy) * 10.0f / 2549.0f - 1.7f; };
  for (const std::string& line : read_lines(file)) {
    if (line.rfind("%%Page:", 0) == 0) {
      pages.emplace_back();
      in_page = false;
      continue;
    }
    if (line == "2550 0 t 90 r 75 -75 t") {
      in_page = true;
      continue;
    }
    if (!in_page || pages.empty()) continue;
    if (line == "showpage") {
      in_page = false;
      continue;
    }
    RecordedPage& page = pages.back();
    page.body.push_back(line);
    int a = 0, b = 0;
    char tail[16] = {};
    if (line.size() > 6 && line.substr(line.size() - 5) == " srgb") {
      for (int c = 0; c < 7; ++c)
        if (line.find(kRgb[c]) != std::string::npos) colour = c + 1;
    } else if (line.size() > 3 && line.substr(line.size() - 3) == " sd") {
      for (int s = 0; s < 5; ++s)
        if (line == kDash[s]) style = s + 1;
    } else if (line.rfind("n ", 0) == 0 && std::sscanf(line.c_str(), "n %d %d %15s", &a, &b, tail) == 3) {
      RecordedPath p;
      p.colour = colour;
      p.style = style;
      p.points.emplace_back(wx(a), wy(b));
      page.paths.push_back(p);
    } else if (line == " 1 1 rlineto") {
      if (!page.paths.empty()) page.paths.back().dot = true;
    } else if (std::sscanf(line.c_str(), "%d %d %15s", &a, &b, tail) == 3 && std::string(tail) == "l") {
      if (!page.paths.empty()) page.paths.back().points.emplace_back(wx(a), wy(b));
    } else if (line == "gct") {
    } else if (std::sscanf(line.c_str(), "%d %15s", &a, tail) == 2 && std::string(tail) == "r") {
      angle = a;
    } else if (line == "gr") {
      angle = 0;
    } else if (line.size() >= 4 && line[0] == '(' && line.substr(line.size() - 3) == ") s") {
      RecordedText t;
      if (!page.paths.empty()) {
        t.x = page.paths.back().points.front().first;
        t.y = page.paths.back().points.front().second;
      }
      t.angle = angle;
      t.colour = colour;
      // Parentheses and backslashes of the text are escaped in the recording.
      for (std::size_t i = 1; i + 3 < line.size(); ++i) {
        if (line[i] == '\\' && i + 4 < line.size()) ++i;
        t.text += line[i];
      }
      page.texts.push_back(t);
    }
  }
  return pages;
}

// Frame position (0..12.5 across, 0..7.5 up) of a data value in a plot window.
inline float frame_x(const DataWindow& w, float x) { return (x - w.xlo) * 12.5f / (w.xhi - w.xlo); }
inline float frame_y(const DataWindow& w, float y) { return (y - w.ylo) * 7.5f / (w.yhi - w.ylo); }

// One recorded page unit step, the resolution of the read-back positions.
inline constexpr float kPageStep = 0.005f;

// A plot run with no screen and colour PostScript hardcopy into TEST.PS, in a
// scratch directory; `typed` holds the answers after the option dialogue.
struct ProfileRun {
  explicit ProfileRun(const std::string& typed) : run("Z\nD\n" + typed) { run.plotter.SCREENOPT("TEST"); }
  std::vector<RecordedPage> pages() const { return read_pages(dir.path() / "TEST.PS"); }
  ScratchDir dir;
  PlotRun run;
};

// A small constant-wavelength neutron histogram: two peaks on a sloping
// background, observed a little off the calculated profile, reflections of
// phases 1 and 3 marked at the peak points.
inline CurrentHistogram small_histogram(int npts = 60) {
  CurrentHistogram h;
  h.number = 1;
  h.code = "PNC ";
  h.header.type_code = h.code;
  h.header.LAMBDA = 1.5f;
  h.header.XSCALE = 180.0f;
  h.NPTS = npts;
  const std::size_t n = static_cast<std::size_t>(npts);
  h.HFLAG.assign(n, 0);
  h.HX.resize(n), h.HOBS.resize(n), h.HCALC.resize(n), h.HINC.assign(n, 2.0f), h.HWGT.assign(n, 1.0f);
  h.PLOTX.resize(n), h.PLOTY1.resize(n), h.PLOTY2.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float tth = 20.0f + 100.0f * static_cast<float>(i) / static_cast<float>(n - 1);
    const float peak = 200.0f * std::exp(-0.5f * std::pow((tth - 50.0f) / 2.0f, 2.0f)) +
                       120.0f * std::exp(-0.5f * std::pow((tth - 90.0f) / 2.5f, 2.0f));
    h.HX[i] = tth;
    h.HCALC[i] = 50.0f - 0.1f * tth + peak;
    h.HOBS[i] = h.HCALC[i] + 3.0f * std::sin(0.7f * static_cast<float>(i));
  }
  h.HFLAG[n * 3 / 10] = 4;        // phase 1
  h.HFLAG[n * 7 / 10] = 4 | 16;   // phases 1 and 3
  for (int f : h.HFLAG) h.ORFLAGS |= f;
  h.CALCOK = true;
  h.title = std::string("Test histogram") + std::string(52, ' ');
  h.subtitle = std::string("Lambda 1.5000 A") + std::string(25, ' ');
  return h;
}

}  // namespace vesk::test
