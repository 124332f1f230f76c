// The operation-flag table: the 64 rotations of the crystallographic point
// groups on cubic and hexagonal axes, keyed by matrix code.
//
// The flag sorts a rotation by the kind of operation it is: 0 the identity
// and the three-folds, 7 their negatives, 1 to 6 the two-folds and mirrors
// along the axes, 3 and 4 also those of the hexagonal a directions, 8, 12, 98
// and 99 the diagonal ones, 16 the four- and six-folds and 23 their
// rotoinversions. The codes were computed from the images; spacegroup_test
// parses every image and checks its code.
#include "cryst/spacegroup.hpp"

namespace vesk::impl {

const std::array<OpFlagEntry, 64> kOpFlagTable = {{
    // identity and the three-folds
    {193, 0, "x,y,z"},
    {345, 0, "z,x,y"},
    {281, 0, "y,z,x"},
    {-309, 0, "-z,x,-y"},
    {205, 0, "y,-z,-x"},
    {303, 0, "z,-x,-y"},
    {-277, 0, "-y,-z,x"},
    {-339, 0, "-z,-x,y"},
    {-209, 0, "-y,z,-x"},
    {-248, 0, "-y,x-y,z"},
    {67, 0, "y-x,-x,z"},
    // inversion and the three-fold rotoinversions
    {-193, 7, "-x,-y,-z"},
    {-345, 7, "-z,-x,-y"},
    {-281, 7, "-y,-z,-x"},
    {309, 7, "z,-x,y"},
    {-205, 7, "-y,z,x"},
    {-303, 7, "-z,x,y"},
    {277, 7, "y,z,-x"},
    {339, 7, "z,x,-y"},
    {209, 7, "y,-z,x"},
    {248, 7, "y,y-x,-z"},
    {-67, 7, "x-y,x,-z"},
    // mirrors and two-folds along the axes
    {185, 1, "x,y,-z"},
    {-185, 6, "-x,-y,z"},
    {139, 2, "x,-y,z"},
    {-139, 5, "-x,y,-z"},
    {-131, 4, "-x,y,z"},
    {112, 4, "y-x,y,z"},
    {157, 4, "x,x-y,z"},
    {131, 3, "x,-y,-z"},
    {-112, 3, "x-y,-y,-z"},
    {-157, 3, "-x,y-x,-z"},
    // along the face diagonals of the ab plane
    {-257, 98, "-y,-x,z"},
    {257, 99, "y,x,-z"},
    {265, 8, "y,x,z"},
    {-299, 8, "-z,y,-x"},
    {353, 8, "z,y,x"},
    {123, 8, "x,-z,-y"},
    {201, 8, "x,z,y"},
    {-149, 8, "-x,y-x,z"},
    {-104, 8, "x-y,-y,z"},
    {-265, 12, "-y,-x,-z"},
    {299, 12, "z,-y,x"},
    {-353, 12, "-z,-y,-x"},
    {-123, 12, "-x,z,y"},
    {-201, 12, "-x,-z,-y"},
    {149, 12, "x,x-y,-z"},
    {104, 12, "y-x,y,-z"},
    // four- and six-folds
    {-221, 16, "-y,x,z"},
    {229, 16, "y,-x,z"},
    {-295, 16, "-z,y,x"},
    {349, 16, "z,y,-x"},
    {129, 16, "x,-z,y"},
    {195, 16, "x,z,-y"},
    {-59, 16, "x-y,x,z"},
    {256, 16, "y,y-x,z"},
    // their rotoinversions
    {221, 23, "y,-x,-z"},
    {-229, 23, "-y,x,-z"},
    {295, 23, "z,-y,-x"},
    {-349, 23, "-z,-y,x"},
    {-129, 23, "-x,z,-y"},
    {-195, 23, "-x,-z,y"},
    {59, 23, "y-x,-x,-z"},
    {-256, 23, "-y,x-y,-z"},
}};

}  // namespace vesk::impl
