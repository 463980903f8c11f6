/*
 * Wraps the standard square root and natural logarithm, and clears an integer matrix in place with
 * one memset.
 */
#include "engine/util/arith.h"

#include <cmath>
#include <cstring>

namespace tavrin {

double MathSqrt(double x) {
    return std::sqrt(x);
}

double MathLog2(double x) {
    return std::log(x) / 0.69314718;
}

void ZeroIntMatrix(int32_t* m, int32_t rows, int32_t cols) {
    if (m == nullptr || rows <= 0 || cols <= 0) return;
    std::memset(m, 0, static_cast<size_t>(rows) * static_cast<size_t>(cols) * sizeof *m);
}

}  // namespace tavrin
