// A test host that loads libPexlow.so with dlopen and calls its exports by
// name, as the SCADA system does, with lists built from the variable classes.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "pvss_vars.h"

namespace tavrin::test {

using BridgeExport = int (*)(const DynVar&, DynVar&);

class BridgeHost {
  public:
    BridgeHost() {
        const char* build = std::getenv("TAVRIN_BUILD_DIR");
        std::string path = std::string(build ? build : ".") + "/lib/libPexlow.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) ADD_FAILURE() << dlerror();
    }
    ~BridgeHost() {
        if (handle_ != nullptr) dlclose(handle_);
    }

    // The exports are C++ functions int name(const DynVar&, DynVar&), found
    // under the name that encodes that signature.
    BridgeExport Find(const std::string& name) const {
        std::string symbol = "_Z" + std::to_string(name.size()) + name + "RK6DynVarRS_";
        void* p = handle_ ? dlsym(handle_, symbol.c_str()) : nullptr;
        if (p == nullptr) ADD_FAILURE() << "no export " << name;
        return reinterpret_cast<BridgeExport>(p);
    }

    // An engine export, found through the bridge's own link to the engine.
    void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

    // One SetGetByAddress_D request to the engine instance the bridge uses;
    // returns its error code.
    int32_t EngineRequest(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, int32_t code,
                          int32_t d = 0, float* value = nullptr, uint32_t* status = nullptr) const {
        using SetGet = int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                   int32_t*, float*, uint32_t*, int32_t*);
        auto engine = reinterpret_cast<SetGet>(Symbol("SetGetByAddress_D"));
        if (engine == nullptr) {
            ADD_FAILURE() << "no engine export SetGetByAddress_D";
            return -999;
        }
        float v = 0;
        uint32_t s = 0;
        int32_t e = 0;
        const int32_t r = engine(&h, &n, &p, &u, &c, &code, &d, &v, &s, &e);
        if (value) *value = v;
        if (status) *status = s;
        return r;
    }

    int Call(const std::string& name, const DynVar& in, DynVar& out) const {
        BridgeExport f = Find(name);
        return f ? f(in, out) : -999;
    }

  private:
    void* handle_ = nullptr;
};

inline void AddInts(DynVar& list, std::initializer_list<int32_t> values) {
    for (int32_t v : values) list.append(new IntegerVar(v));
}
inline void AddFloats(DynVar& list, std::initializer_list<double> values) {
    for (double v : values) list.append(new FloatVar(v));
}
inline int32_t IntAt(const DynVar& list, size_t i) {
    Variable* v = list.at(i);
    EXPECT_TRUE(v != nullptr && v->isA() == INTEGER_VAR) << "element " << i;
    return (v && v->isA() == INTEGER_VAR) ? static_cast<IntegerVar*>(v)->getValue() : -12345;
}
// The integers of a list.
inline std::vector<int32_t> Ints(const DynVar& list) {
    std::vector<int32_t> v;
    for (size_t i = 0; i < list.size(); ++i) v.push_back(IntAt(list, i));
    return v;
}
// A text as a script passes it: the count, then one code per character.
inline void AddText(DynVar& list, const std::string& text) {
    list.append(new IntegerVar(static_cast<int32_t>(text.size())));
    for (unsigned char c : text) list.append(new IntegerVar(c));
}
// An input layout an export refuses: integers, and a float where the layout
// wants its next integer.
struct RefusedLayout {
    const char* name;
    std::vector<int32_t> ints;
    bool trailingFloat;
};
// The export returns -1 and appends nothing.
inline void ExpectRefused(const BridgeHost& host, const RefusedLayout& c) {
    DynVar in, out;
    for (int32_t v : c.ints) in.append(new IntegerVar(v));
    if (c.trailingFloat) in.append(new FloatVar(1.0));
    EXPECT_EQ(host.Call(c.name, in, out), -1) << c.name << " " << c.ints.size();
    EXPECT_EQ(out.size(), 0u) << c.name;
}
inline double FloatAt(const DynVar& list, size_t i) {
    Variable* v = list.at(i);
    EXPECT_TRUE(v != nullptr && v->isA() == FLOAT_VAR) << "element " << i;
    return (v && v->isA() == FLOAT_VAR) ? static_cast<FloatVar*>(v)->getValue() : -12345.0;
}

}  // namespace tavrin::test
