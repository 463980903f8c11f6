#!/bin/bash
# Every function that include/tavrin.h declares with TAVRIN_EXPORT is exported
# by libTavrin.so under its plain name.
set -eu
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
lib=$build/lib/libTavrin.so
[ -f "$lib" ] || { echo "missing $lib"; exit 1; }
declared=$(grep -v "^#" "$src/include/tavrin.h" | tr "\n" " " | grep -o "TAVRIN_EXPORT [^(;]*(" \
    | sed -E 's/\($//; s/.*[ *]//' | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
if [ -n "$missing" ]; then
    echo "declared in tavrin.h but not exported:"; echo "$missing"; exit 1
fi
echo "all $(echo "$declared" | grep -c . || true) declared exports present"
