#!/bin/bash
# The engine library exports its _D functions and nothing else: no mangled C++
# names, no helpers. The bridge exports only its script functions, each under
# the C++ name of int f(const DynVar&, DynVar&).
set -eu
build=$1
lib=$build/lib/libTavrin.so
[ -f "$lib" ] || { echo "missing $lib"; exit 1; }
bad=$(nm -D --defined-only "$lib" | awk '{print $NF}' | grep -v '_D$' || true)
if [ -n "$bad" ]; then
    echo "unexpected exports in libTavrin.so:"; echo "$bad"; exit 1
fi
if nm -D --defined-only "$lib" | awk '{print $NF}' | grep -q '^_Z'; then
    echo "mangled names exported"; exit 1
fi
echo "libTavrin.so exports: $(nm -D --defined-only "$lib" | wc -l) symbols, all _D"

bridge=$build/lib/libPexlow.so
if [ -f "$bridge" ]; then
    other=$(nm -D --defined-only "$bridge" | awk '{print $NF}' | grep -v 'RK6DynVarRS_$' || true)
    if [ -n "$other" ]; then
        echo "unexpected exports in libPexlow.so:"; echo "$other"; exit 1
    fi
    echo "libPexlow.so exports: $(nm -D --defined-only "$bridge" | wc -l) script functions"
fi
