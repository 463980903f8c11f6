// Small arithmetic helpers.
#pragma once

#include <cstdint>

namespace tavrin {

double MathSqrt(double x);
// ln(x) / 0.69314718.
double MathLog2(double x);
// Sets rows x cols integers of m, row after row, to 0; nothing for a null m or
// a count of 0 or less.
void ZeroIntMatrix(int32_t* m, int32_t rows, int32_t cols);

}  // namespace tavrin
