// The middle of a set of timings: one slow run on a shared machine moves a
// median far less than a mean.
#pragma once
#include <algorithm>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
