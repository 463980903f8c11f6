// Stand-in for the SCADA system's variable classes: the members the bridge
// uses, with the effects it relies on, plus what a test host needs to build
// input lists and read output lists. Lives in its own shared library so the
// bridge and its host share one copy of the classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#define PVSS_EXPORT __attribute__((visibility("default")))

enum VariableType : uint32_t {
    NO_VAR = 0,
    INTEGER_VAR = 0x10000,
    FLOAT_VAR = 0x20000,
    DYN_VAR = 0x50000,  // a list; the type code the bridge's list check expects
};

class PVSS_EXPORT Variable {
  public:
    virtual ~Variable();
    virtual VariableType isA() const = 0;
};

class PVSS_EXPORT IntegerVar : public Variable {
  public:
    explicit IntegerVar(int32_t value = 0) : value_(value) {}
    VariableType isA() const override;
    int32_t getValue() const { return value_; }
    void setValue(int32_t value) { value_ = value; }

  private:
    int32_t value_;
};

class PVSS_EXPORT FloatVar : public Variable {
  public:
    explicit FloatVar(double value = 0.0) : value_(value) {}
    VariableType isA() const override;
    double getValue() const { return value_; }
    void setValue(double value) { value_ = value; }

  private:
    double value_;
};

// A list of variables that owns its elements. getFirstVar/getNextVar walk it
// with a cursor; on a fresh list the first getNextVar yields the first element.
class PVSS_EXPORT DynVar : public Variable {
  public:
    explicit DynVar(VariableType listType = DYN_VAR) : type_(listType) {}
    DynVar(const DynVar&) = delete;
    DynVar& operator=(const DynVar&) = delete;

    VariableType isA() const override;
    VariableType getType() const { return type_; }

    Variable* getFirstVar() const;
    Variable* getNextVar() const;
    // Takes ownership of `var`; returns the new element count.
    unsigned append(Variable* var);

    // For hosts and tests.
    size_t size() const { return items_.size(); }
    Variable* at(size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }

  private:
    VariableType type_;
    std::vector<std::unique_ptr<Variable>> items_;
    mutable size_t next_ = 0;
};
