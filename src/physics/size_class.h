// The geometry of one drop size class, as the science below reads it.
//
// A class spans [lower_mm, upper_mm) and stands for its drops at one
// diameter, diameter_mm, falling at fall_speed_m_s. width_mm is the width the
// concentration is per (m-3 mm-1); it is given rather than derived, so that a
// caller whose widths are rounded in a file uses the same ones it stores.
#ifndef DSDEVAL_PHYSICS_SIZE_CLASS_H_
#define DSDEVAL_PHYSICS_SIZE_CLASS_H_

namespace dsdeval::physics {

struct SizeClass {
  double lower_mm = 0.0;
  double upper_mm = 0.0;
  double diameter_mm = 0.0;
  double width_mm = 0.0;
  double fall_speed_m_s = 0.0;
};

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_SIZE_CLASS_H_
