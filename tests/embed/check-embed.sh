#!/usr/bin/env bash
# Configures and builds a parent project that adds the tree with add_subdirectory,
# asking on its command line for every instrumented build the tree offers on its
# own; an added tree must ignore them. Then runs the parent's program.
set -euo pipefail
tree=$1 parent=$2 build=$3 cxx=$4 generator=$5
fail() { echo "embed: $*" >&2; exit 1; }

rm -rf "$build"
mkdir -p "$build"
log="$build/log"
cmake -S "$parent" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
      -DTARNTOOLS_SOURCE_DIR="$tree" -DTARNTOOLS_SANITIZE=ON -DTARNTOOLS_TSAN=ON -DTARNTOOLS_FUZZ=ON \
      >"$log" 2>&1 || { cat "$log" >&2; fail "configuring the parent failed"; }
cmake --build "$build" --parallel 4 >"$log" 2>&1 || { cat "$log" >&2; fail "building the parent failed"; }

# What the tree generates stays in its own binary folder.
[ -f "$build/tarntools/include/tarntools/Version.h" ] || fail "Version.h is not in the tree's binary folder"
[ ! -e "$build/include" ] || fail "the tree wrote into the parent's binary folder: $build/include"

lib="$build/tarntools/libtarntools.so"
[ -f "$lib" ] || fail "no $lib"
if readelf -d "$lib" "$build/parent" | grep -E 'NEEDED.*lib(a|t|ub)san'; then
  fail "the sanitizer runtime reached the parent's build"
fi

version=$(sed -n 's/^project(tarntools VERSION \([0-9.]*\) .*/\1/p' "$tree/CMakeLists.txt")
out=$("$build/parent") || fail "the parent's program failed: $out"
[ "$out" = "$version 41C3A9E282AC" ] || fail "the parent's program printed '$out', expected '$version 41C3A9E282AC'"
echo "embed: ok ($out)"
