#!/bin/bash
# The engine library exports its _D functions and nothing else: no mangled C++
# names, no helpers. The bridge library, once built, exports only C names too.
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
