// Orientation of the section: the plot axes from the viewer's two vectors and the cell.
#pragma once
#include <ostream>

#include "console/dialogue.hpp"
#include "mapview/viewer_settings.hpp"

namespace vesk {

// Whether two orientation vectors span a plane, judged with plain sums of
// their components (no cell metric): the test only has to catch vectors that
// cannot span one, whatever the cell.
enum class VectorCheck { usable, u_too_short, v_too_short, collinear };

// A vector whose squared plain length is not above min_length2 is too short;
// the two are collinear when |u.v| is not below sqrt(u.u v.v). A NaN
// component fails too.
VectorCheck check_orientation_vectors(const Vec3& u, const Vec3& v, float min_length2);

// The V command's six questions, repeated until u and v are usable.
void ask_orientation(Dialogue& dialogue, Vec3& u, Vec3& v);

// The plot-axes-to-crystal matrix: columns are the fractional components of
// one angstrom along the plot horizontal (u), vertical and normal (u x v).
Mat3 ORIENT(const Vec3& u, const Vec3& v, const Vec3& abc, const Vec3& angles, std::ostream& console);

}  // namespace vesk
