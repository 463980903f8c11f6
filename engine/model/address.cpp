#include "engine/model/address.h"

#include "engine/errors/error_record.h"
#include "engine/model/bytes.h"

namespace tavrin {

int GetUnitIndex(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t* node, int32_t* unit) {
    if (hs == 0 && nd == 0 && pr >= 0 && pr <= 1 && un >= 0 && un <= 15) {
        *node = 0;
        *unit = 16 * pr + un;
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
    int r = ch < 0 ? 1 : 0;
    int k = 0;
    if (unit < 0 || unit >= kUnitCount) {
        r = ErrStructure;
    } else if (UnitTab[unit].ChanBytes == 0) {
        r = ErrZeroChanBytes;
    } else {
        k = UnitTab[unit].FragBytes / UnitTab[unit].ChanBytes;
    }
    int32_t f = 0, p = 0;
    int32_t steps = ch < 66 ? ch : 66;
    for (int32_t i = 0; i < steps && unit >= 0 && unit < kUnitCount; ++i) {
        ++p;
        if (p >= k) {
            p = 0;
            ++f;
            if (f >= kFragCount) {
                r = ErrFragmentMax;
                break;
            }
        }
    }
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
