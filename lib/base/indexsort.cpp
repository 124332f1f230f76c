#include "base/indexsort.hpp"

#include <utility>

namespace vesk {

void INDEXSORT(int n, std::span<const float> values, std::span<int> index) {
  for (int i = 0; i < n; ++i) index[i] = i + 1;
  if (n < 2) return;
  auto v = [&](int i) { return values[index[i] - 1]; };
  // Sub-ranges waiting to be sorted; the larger half is pushed so that the
  // stack stays within 2*log2(n) entries.
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(0, n - 1);
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    while (lo < hi) {
      const float pivot = v((lo + hi) / 2);
      int i = lo, j = hi;
      while (i <= j) {
        while (v(i) < pivot) ++i;
        while (pivot < v(j)) --j;
        if (i <= j) {
          std::swap(index[i], index[j]);
          ++i;
          --j;
        }
      }
      if (j - lo < hi - i) {
        if (i < hi) stack.emplace_back(i, hi);
        hi = j;
      } else {
        if (lo < j) stack.emplace_back(lo, j);
        lo = i;
      }
    }
  }
}

}  // namespace vesk
