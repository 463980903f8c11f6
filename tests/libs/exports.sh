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
    # The 26 script functions, each under the C++ name of int f(const DynVar&, DynVar&).
    functions="OneInOutBy5 RandomInteger_C Random32integers_C ShowIntegers_C ShowFloats_C
        StartSender_C GetErrorStrings_C GetEventStrings_C TakeDCSstring_C SendDCSstring_C
        MakeNextControl_C GetAddressByName_C GetNameByAddress_C ListAddressesByBroadName_C
        GetAddressFromList_C RawToPhysLimits_C SetGetByAddress_C SetGet32data SetGet32statEror
        SetGet64data SetGet64statEror GetGroup16data GetGroup16statEror CopyStatEror
        CopyIntegers_C CopyFloats_C"
    expected=$(for f in $functions; do echo "_Z${#f}${f}RK6DynVarRS_"; done | sort)
    [ "$(echo "$expected" | wc -l)" -eq 26 ] || { echo "the list of script functions is not 26 long"; exit 1; }
    exported=$(nm -D --defined-only "$bridge" | awk '{print $NF}' | sort)
    if [ "$exported" != "$expected" ]; then
        echo "libPexlow.so exports differ from the 26 script functions:"
        diff <(echo "$expected") <(echo "$exported") || true
        exit 1
    fi
    echo "libPexlow.so exports: the 26 script functions and nothing else"
fi
