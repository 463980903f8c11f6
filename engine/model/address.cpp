#include "engine/model/address.h"

#include "engine/errors/error_record.h"
#include "engine/model/bytes.h"

namespace tavrin {

int GetUnitIndex(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t* node, int32_t* unit) {
    if (hs == 0 && nd == 0 && pr >= 0 && pr <= 1 && un >= 0 && un < kUnitsPerPort) {
        *node = 0;
        *unit = kUnitsPerPort * pr + un;
        return 0;
    }
    if (hs == 0 && nd >= 1 && nd <= 2 && pr >= 0 && pr <= 1) {
        *node = nd;
        *unit = 30 + 2 * nd + pr;
        return 0;
    }
    *node = -1;
    *unit = -1;
    SetDCSerror(ErrStructure, hs, nd, pr, un, 0);
    return ErrStructure;
}

int GetChanFragment(int32_t unit, int32_t ch, int32_t* frag, int32_t* pos) {
    if (unit < 0 || unit >= kUnitCount) {
        *frag = 19;
        *pos = 9;
        return ErrStructure;
    }
    int r = ch < 0 ? 1 : 0;
    int32_t k = 0;
    if (UnitTab[unit].ChanBytes == 0) {
        r = ErrZeroChanBytes;
    } else {
        k = UnitTab[unit].FragBytes / UnitTab[unit].ChanBytes;
    }
    // The slot is reached by stepping min(ch, 66) places through fragments of k
    // channels; a fragment of no channel (k = 0) still moves one fragment per
    // step. The closed form gives the same slot, and the walk fails as soon as
    // it would enter fragment 18.
    const int32_t steps = ch < 0 ? 0 : (ch < kChanCount ? ch : kChanCount);
    const int32_t perFrag = k > 0 ? k : 1;
    const int32_t f = steps / perFrag;
    const int32_t p = steps % perFrag;
    if (f >= kFragCount) r = ErrFragmentMax;
    if (r == 0) {
        *frag = f;
        *pos = p;
    } else {
        *frag = 19;
        *pos = 9;
    }
    return r;
}

bool GetChanValue(const UnitRec& unit, int32_t frag, int32_t pos, uint64_t* value) {
    int n = unit.ChanBytes;
    if (n < 1 || n > 8 || frag < 0 || frag >= kFragCount || pos < 0 || pos * n + n > 8) {
        return false;
    }
    *value = GetLeN(&unit.Fragm[frag][pos * n], static_cast<size_t>(n));
    return true;
}

bool PutChanValue(UnitRec& unit, int32_t frag, int32_t pos, uint64_t value) {
    int n = unit.ChanBytes;
    if (n < 1 || n > 8 || frag < 0 || frag >= kFragCount || pos < 0 || pos * n + n > 8) {
        return false;
    }
    PutLeN(&unit.Fragm[frag][pos * n], static_cast<size_t>(n), value);
    return true;
}

}  // namespace tavrin
