#!/bin/bash
# The installed package: `cmake --install` of the build into a temporary
# prefix; every shared library there with its major version in its SONAME; a
# program outside this tree built against it with find_package(Tavrin) and
# with pkg-config, and run; the example host built from the installed package
# as an outside project, and run on the sample system.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*"; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
version=$(cache CMAKE_PROJECT_VERSION)
major=${version%%.*}
[ -n "$major" ] || fail "no project version in $build"
libdir=$(dirname "$(find "$prefix" -name libTavrin.so | head -n 1)")
[ -d "$libdir" ] || fail "libTavrin.so not installed"
for lib in Tavrin Pexlow nican_compat pvss_compat; do
    so=$libdir/lib$lib.so
    [ -f "$so.$version" ] || fail "lib$lib.so.$version not installed"
    soname=$(readelf -d "$so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
    [ "$soname" = "lib$lib.so.$major" ] || fail "lib$lib.so has SONAME '$soname'"
    [ "$(readlink "$so")" = "lib$lib.so.$major" ] || fail "lib$lib.so does not link to its SONAME"
done
for header in tavrin.h pexlow.h pvss_vars.h; do
    [ -f "$prefix/include/tavrin/$header" ] || fail "include/tavrin/$header not installed"
done
echo "installed: SONAMEs lib*.so.$major, version $version"

# A sanitized build's libraries need the sanitizer runtime in the program.
flags=()
[ "$(cache TAVRIN_SANITIZE)" = ON ] && flags=(-fsanitize=address,undefined)
export CXX=${CXX:-$(cache CMAKE_CXX_COMPILER)}

cmake -S "$src/tests/libs/outside" -B "$work/by-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="${flags[*]:-}" >/dev/null
cmake --build "$work/by-cmake" >/dev/null
"$work/by-cmake/outside" || fail "find_package build"

pcdir=$libdir/pkgconfig
[ "$(PKG_CONFIG_PATH=$pcdir pkg-config --modversion tavrin)" = "$version" ] ||
    fail "tavrin.pc version"
# shellcheck disable=SC2046
"$CXX" "${flags[@]}" -o "$work/by-pkg-config" "$src/tests/libs/outside/main.cpp" \
    $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs tavrin pexlow) \
    -Wl,-rpath,"$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir tavrin)"
"$work/by-pkg-config" || fail "pkg-config build"

cmake -S "$src/examples/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="${flags[*]:-}" >/dev/null
cmake --build "$work/host" >/dev/null
cp -r "$src/examples/sim" "$work/sim"
"$work/host/tavrin-host" "$work/sim" >"$work/host.log" 2>&1 || {
    tail -n 20 "$work/host.log"
    fail "example host built from the package"
}
echo "example host built from the installed package and run"
