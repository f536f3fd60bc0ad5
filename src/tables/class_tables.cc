/*
 * Turns the nominal class boundaries into geometry, fall-speed, count-conversion and dead-time
 * tables. Boundaries are reduced first, then each class is derived from its two edges. The weights
 * come last because they compare mean diameters across classes.
 */
#include "tables/class_tables.h"

#include <cmath>

namespace dsdeval {

const std::array<float, kSizeClasses + 2>& NominalBoundaries() {
  static const std::array<float, kSizeClasses + 2> kBoundaries = {
      0.0f,  0.4f, 0.56f, 0.72f, 0.8f,  0.9f,  0.97f, 1.11f, 1.31f, 1.5f,  1.67f,
      1.81f, 2.1f, 2.42f, 2.68f, 3.03f, 3.28f, 3.69f, 4.11f, 4.47f, 4.92f, 5.52f};
  return kBoundaries;
}

namespace {

void FillClass(ClassTables& t, int i) {
  t.dm[i] = (t.dg[i] + t.dg[i + 1]) * 0.5f;
  t.dm3[i] = (t.dm[i] * t.dm[i]) * t.dm[i];
  t.dm6[i] = t.dm3[i] * t.dm3[i];
  t.dwidth[i] = t.dg[i + 1] - t.dg[i];
  t.vel[i] = 9.65f - 10.3f * std::exp(-(t.dm[i] * 0.6f));
  t.rdwvel[i] = 1.0f / (((t.dwidth[i] * t.vel[i]) * t.area) * t.tint);
}

void FillDeadTimeRow(ClassTables& t, int i) {
  const float tmk = t.dm[i] * 0.85f;
  // Stays positive because the smallest mean diameter, 0.4032 mm, exceeds 0.25; class 1 weighs
  // itself by ln(0.4032 / 0.1302), about 1.13.
  const float divisor = (t.dm[i] + -0.25f) * 0.85f;
  for (int j = 1; j <= kSizeClasses; ++j) {
    t.smk[i][j] = t.dm[j] < tmk ? 0.0f : std::log(t.dm[j] / divisor);
  }
}

}  // namespace

ClassTables BuildClassTables() {
  ClassTables t;
  t.dg = NominalBoundaries();
  // Only the first 20 boundaries are reduced; the upper edge of class 20
  // keeps its nominal 5.52 mm.
  for (int i = 1; i <= kSizeClasses; ++i) t.dg[i] = t.dg[i] * 0.84f;
  // FillClass divides by tint and area, whose defaults are zero, so both must be set before it
  // runs.
  t.tint = 60.0f;
  t.area = 0.005f;
  for (int i = 1; i <= kSizeClasses; ++i) FillClass(t, i);
  for (int i = 1; i <= kSizeClasses; ++i) FillDeadTimeRow(t, i);
  return t;
}

}  // namespace dsdeval
