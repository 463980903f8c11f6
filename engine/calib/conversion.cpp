/*
 * Converts raw channel readings to physical values and classes them against limit sets. RawToPhys
 * holds the formulas, chosen by kind. ChanRawToPhys finds a channel's unit, fragment and position,
 * gathers its six coefficients and the reading of its reference channel, then calls RawToPhys.
 * ClassLimits compares a value with a limit set. RawToPhysLimits chains RawToPhys and ClassLimits
 * after it has read the limit file once; the LimitFileLoaded flag guards that read, and
 * ResetStandAloneConversion clears the flag.
 */
#include <cmath>

#include "engine/calib/calib.h"
#include "engine/model/address.h"
#include "engine/model/config_files.h"
#include "engine/model/tables.h"

namespace tavrin {

namespace {
// RefChan value of a channel that has no reference channel.
constexpr int32_t kNoRefChan = 99;
}

float RawToPhys(int32_t kind, int32_t raw, double refRaw, const CalCoefficients& cal,
                double fullScale) {
    const double r = raw;
    // x is the offset-corrected, scaled reading used by kinds 1-4, 20, 30, 40 and 50; e.g. raw
    // 1000, C 200 and D 0.5 give x 400.
    const double x = (r - cal.C) * cal.D;
    const double g = cal.G * 1000.0;
    const double h = cal.H * 1000.0;
    const double u = x * fullScale / 65536;
    // u is x as a share of 65536 steps of fullScale; resistance is x*h over (g-u) scaled back to
    // steps, so it is infinite or NaN when g equals u.
    const double resistance = x * h / ((g - u) / fullScale * 65536);
    // A kind not listed below keeps kNoValue.
    double v = kNoValue;
    switch (kind) {
        case 1:
            v = (x - cal.E) / cal.F;
            break;
        case 2:
            v = std::sqrt(cal.E * cal.E + 4 * cal.F * x) / (2 * cal.F);
            break;
        case 3:
            v = std::log(x) / cal.F + cal.E;
            break;
        case 4:
            v = 1 / (1 / cal.E + std::log(x) / cal.F);
            break;
        case 10:
            // Kind 10 without a reference reading (refRaw 0) keeps kNoValue instead of dividing.
            if (refRaw != 0) v = refRaw / (refRaw + r) * cal.F - cal.E;
            break;
        case 11:
        case 21:
        case 31:
        case 41:
        case 51:
            v = r;
            break;
        case 12:
        case 22:
        case 32:
        case 42:
        case 52:
            v = r * fullScale / 65536;
            break;
        case 20:
        case 30:
            v = resistance / cal.F - cal.E;
            break;
        case 40: {
            // t is the base-10 logarithm of resistance: the natural logarithm divided by ln 10.
            const double t = std::log(resistance) / 2.302585;
            v = cal.F * t * t - cal.E * t + 395.3;
            break;
        }
        case 50:
            v = x * (h * fullScale / 65536) / cal.F;
            break;
        default:
            break;
    }
    return static_cast<float>(v);
}

float ChanRawToPhys(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch, int32_t raw) {
    int32_t node = 0, index = 0, frag = 0, pos = 0;
    if (GetUnitIndex(hs, nd, pr, un, &node, &index) != 0) return kNoValue;
    if (GetChanFragment(index, ch, &frag, &pos) != 0) return kNoValue;
    // The simulated host returns raw only after the address checks, so a bad address still gives
    // kNoValue.
    if (HostTab.Simulate > 0) return static_cast<float>(raw);

    const UnitRec& unit = UnitTab[index];
    double refRaw = 0;
    if (unit.RefChan[frag][pos] != kNoRefChan) {
        int32_t refFrag = 0, refPos = 0;
        if (GetChanFragment(index, unit.RefChan[frag][pos], &refFrag, &refPos) != 0) {
            return kNoValue;
        }
        uint64_t value = 0;
        // A reference channel that is not ready or gives no value leaves refRaw 0, which kind 10
        // turns into kNoValue.
        if (IsReady(unit.Csts[refFrag][refPos]) && GetChanValue(unit, refFrag, refPos, &value)) {
            refRaw = static_cast<double>(value);
        }
    }
    const CalCoefficients cal{unit.CalC[frag][pos], unit.CalD[frag][pos], unit.CalE[frag][pos],
                              unit.CalF[frag][pos], unit.CalG[frag][pos], unit.CalH[frag][pos]};
    return RawToPhys(unit.Formula[frag][pos], raw, refRaw, cal, unit.FullScale);
}

int ClassLimits(float value, int32_t set) {
    // NaN is tested first because every comparison with NaN is false, which would otherwise class
    // it ok.
    if (std::isnan(value)) return kClassAlarm;
    const float* l = LimitSetOf(set);
    // Alarm is tested before warning, and a value equal to a limit counts as crossing it.
    if (value >= l[LimHighAlarm] || value <= l[LimLowAlarm]) return kClassAlarm;
    if (value >= l[LimHighWarning] || value <= l[LimLowWarning]) return kClassWarning;
    return kClassOk;
}

namespace {
bool LimitFileLoaded = false;  // true once the stand-alone conversion has read the limit file
}

void ResetStandAloneConversion() {
    LimitFileLoaded = false;
}

int RawToPhysLimits(int32_t raw, int32_t refRaw, int32_t kind, const CalCoefficients& cal,
                    float fullScale, int32_t set, float* value, int32_t* limitClass) {
    // The export reads the limit file once per process, however it changes later.
    if (!LimitFileLoaded) {
        // A failed read leaves the flag false, so the next call tries the file again, and this
        // call writes no output.
        if (int r = ReadLimitFile()) return r;
        LimitFileLoaded = true;
    }
    const float v = RawToPhys(kind, raw, refRaw, cal, fullScale);
    if (value != nullptr) *value = v;
    if (limitClass != nullptr) *limitClass = ClassLimits(v, set);
    return 0;
}

}  // namespace tavrin
