// Conversion of raw channel readings to physical values, the limit classes and
// the limit-byte coding of a value.
#pragma once

#include <cstdint>

#include "engine/model/value_code.h"

namespace tavrin {

// kNoValue (engine/model/value_code.h) is also the physical value of a formula
// kind without a formula, a missing reference reading, or an address that does
// not resolve.

// Limit classes (bits 0-1 of a channel status word).
inline constexpr int kClassOk = 0;
inline constexpr int kClassAlarm = 1;
inline constexpr int kClassWarning = 2;

// The six coefficients of a conversion.
struct CalCoefficients {
    double C, D, E, F, G, H;
};

// The physical value of `raw` by formula `kind`, in double arithmetic, rounded
// to float. refRaw is the reference reading of kind 10 (0: no value).
// Out-of-domain logarithms, roots and divisions give IEEE infinities or NaN.
float RawToPhys(int32_t kind, int32_t raw, double refRaw, const CalCoefficients& cal,
                double fullScale);

// The physical value of `raw` at a channel, by the channel's formula,
// coefficients, reference channel and the unit's FullScale; kNoValue when the
// address or the reference channel has no place (GetUnitIndex records its own
// refusal). A simulated host returns raw unconverted.
float ChanRawToPhys(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch, int32_t raw);

// Class of `value` against limit set `set` (a set outside 1-16 reads as the
// all-zero set 0): alarm at or beyond an alarm limit, else warning at or
// beyond a warning limit, else ok. NaN, a failed reading, is alarm.
int ClassLimits(float value, int32_t set);

// One byte for `value` that spreads the range around limits L1-L5 (low alarm,
// low warning, nominal, high warning, high alarm) over 256 steps; 0 for NaN
// and for a value that falls in no segment.
uint8_t PhysToLimitByte(float value, float l1, float l2, float l3, float l4, float l5);
// The inverse: the lower end of the byte's step.
float LimitByteToPhys(uint8_t byte, float l1, float l2, float l3, float l4, float l5);

// The stand-alone conversion: value and class from the caller's coefficients
// and limit set. Reads "Cnf_Limi.txt" into the limit table on the first
// successful call of the process; 0x12401 (outputs untouched) while it cannot
// be opened. Null outputs are skipped.
int RawToPhysLimits(int32_t raw, int32_t refRaw, int32_t kind, const CalCoefficients& cal,
                    float fullScale, int32_t set, float* value, int32_t* limitClass);
// The limit file is to be read again by the next stand-alone conversion, as at load.
void ResetStandAloneConversion();

}  // namespace tavrin
