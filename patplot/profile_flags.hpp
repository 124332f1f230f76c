// Bits of a profile point's flag word, and of the marker word the profile plot reads beside it.
#pragma once

namespace vesk {

// The point counts in the fit only once the background has been refined.
inline constexpr int kBackgroundPointBit = 0x1;
// An excluded point: no observed, calculated, incident or weight value.
inline constexpr int kExcludedBit = 0x2;
// Left out of the curves when reflections are marked (in the marker word:
// leave such points out).
inline constexpr int kLeaveOutBit = 0x8000;

// Reflection markers: phases 1 to kMaxPhases, phase k on bit k+1 of both the
// flag word (a reflection of the phase lies at the point) and the marker word
// (its markers are drawn).
inline constexpr int kMaxPhases = 9;
constexpr int phase_bit(int k) { return 1 << (k + 1); }

}  // namespace vesk
