#include "bridge/list_io.h"

#include <cmath>
#include <limits>

namespace pexlow {

namespace {

template <class VarT, class T>
bool ReadLayout(const DynVar& in, T* values, size_t n, VariableType type, Walk walk) {
    for (size_t i = 0; i < n; ++i) {
        Variable* v = (i == 0 && walk == Walk::First) ? in.getFirstVar() : in.getNextVar();
        if (v == nullptr || v->isA() != type) return false;
        values[i] = static_cast<T>(static_cast<VarT*>(v)->getValue());
    }
    return true;
}

}  // namespace

bool ReadInts(const DynVar& in, int32_t* values, size_t n, Walk walk) {
    return ReadLayout<IntegerVar>(in, values, n, INTEGER_VAR, walk);
}

bool ReadFloats(const DynVar& in, double* values, size_t n) {
    return ReadLayout<FloatVar>(in, values, n, FLOAT_VAR, Walk::Next);
}

IntegerVar* FirstOutputInteger(DynVar& out) {
    Variable* v = out.getFirstVar();
    return (v != nullptr && v->isA() == INTEGER_VAR) ? static_cast<IntegerVar*>(v) : nullptr;
}

void AppendInt(DynVar& out, int32_t value) {
    auto* v = new IntegerVar(0);
    v->setValue(value);
    out.append(v);
}

void AppendFloat(DynVar& out, float value) {
    auto* v = new FloatVar(0.0);
    v->setValue(static_cast<double>(value));
    out.append(v);
}

int32_t TruncToInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

}  // namespace pexlow
