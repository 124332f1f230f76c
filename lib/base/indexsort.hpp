// Index sort of a list of values, shared by the viewers' level and residual sorts.
#pragma once
#include <span>
#include <vector>

namespace vesk {

// Sets index to 1..n and reorders it so that values taken through it
// (values[index[i]-1]) ascend: a quicksort on the index without recursion,
// with an explicit stack of sub-ranges and the middle element as pivot.
// Equal values end in no particular order.
void INDEXSORT(int n, std::span<const float> values, std::span<int> index);

}  // namespace vesk
