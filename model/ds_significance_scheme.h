#pragma once

#include <QtGlobal>

#include <array>

// The user default "significance_scheme" picks the three p-value levels at
// which results are marked significant, largest first:
//   0: 0.1, 0.05, 0.01       1: 0.05, 0.02, 0.01
//   2: 0.05, 0.01, 0.001     3: 0.01, 0.001, 0.0001
// Any other scheme has the levels 0, 0, 0, so it marks nothing.
std::array<double, 3> ds_significance_thresholds(qint64 scheme);

