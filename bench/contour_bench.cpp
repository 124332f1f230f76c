// Time of one contour plot's tracing on the largest section grid.
//
// 141 by 141 points (the largest section) of a smooth density with several
// peaks and holes, 16 levels spread over its range, drawn into a pen that
// does nothing, so that only the search and the tracing are timed.
#include <chrono>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mapview/contour.hpp"

namespace {

struct NullPen final : vesk::PenSink {
  long calls = 0;
  void PENDRAW(float, float, int, int) override { ++calls; }
  void end_path() override {}
};

}  // namespace

int main() {
  constexpr int N = 141;
  std::vector<float> Z(static_cast<std::size_t>(N) * N);
  float lo = 1e30f, hi = -1e30f;
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      const float x = static_cast<float>(i) / 10.0f, y = static_cast<float>(j) / 10.0f;
      const float v = std::sin(x) * std::cos(0.8f * y) + 0.5f * std::sin(0.7f * x + 1.3f * y) +
                      0.3f * std::cos(1.9f * x - 0.4f * y);
      Z[static_cast<std::size_t>(i) + static_cast<std::size_t>(N) * j] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  constexpr int NCV = 16;
  std::vector<float> CV(NCV);
  for (int n = 0; n < NCV; ++n) CV[n] = lo + (hi - lo) * (static_cast<float>(n) + 0.5f) / NCV;
  std::vector<std::uint32_t> marks;
  NullPen pen;

  vesk::CONTRACE(Z, N, N, N, CV, NCV, 2.0f * hi, marks, pen);  // warm-up
  const long points = pen.calls;
  constexpr int reps = 200;
  // Processor time as well as elapsed time: the machine may be shared.
  const std::clock_t c0 = std::clock();
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; ++r) vesk::CONTRACE(Z, N, N, N, CV, NCV, 2.0f * hi, marks, pen);
  const auto t1 = std::chrono::steady_clock::now();
  const std::clock_t c1 = std::clock();
  const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / reps;
  const double cpu_ms = 1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC / reps;
  std::printf("contour_bench: CONTRACE %dx%d, %d levels, %ld pen calls: %.3f ms per call"
              " (processor time %.3f ms)\n",
              N, N, NCV, points, ms, cpu_ms);
  return 0;
}
