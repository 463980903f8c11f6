/*
 * Type codes of the variable classes, and the list's cursor walk.
 */
#include "pvss_vars.h"

Variable::~Variable() = default;

VariableType IntegerVar::isA() const {
    return INTEGER_VAR;
}
VariableType FloatVar::isA() const {
    return FLOAT_VAR;
}
VariableType DynVar::isA() const {
    return DYN_VAR;
}

Variable* DynVar::getFirstVar() const {
    next_ = 1;
    return at(0);
}

Variable* DynVar::getNextVar() const {
    // The cursor stays at the size once past the end, so later calls keep returning null.
    if (next_ >= items_.size()) {
        next_ = items_.size();
        return nullptr;
    }
    return items_[next_++].get();
}

unsigned DynVar::append(Variable* var) {
    items_.emplace_back(var);
    return static_cast<unsigned>(items_.size());
}
