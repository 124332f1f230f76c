// The degree-to-radian factor: angles are typed, stored and printed in degrees.
#pragma once

namespace vesk {

// Kept in single precision so that angles come out as they always have.
constexpr float kDegree = 0.017453292f;

}  // namespace vesk
