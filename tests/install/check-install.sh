#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and builds a small outside
# program against it twice: through find_package(tarntools) and through pkg-config.
set -euo pipefail
build_dir=$1 consumer_src=$2 cxx=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix/usr" >/dev/null
libdir=$(dirname "$(find "$prefix/usr" -name 'libtarntools.so' | head -n 1)")
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
expected=41C3A9E282AC

# The package files name dependencies (imported targets, pkg-config packages),
# never paths of the machine that built them.
if grep -rnF -e /usr/include -e /usr/lib/ -e "$build_dir" "$prefix/usr/lib/cmake/tarntools" "$libdir/pkgconfig"; then
  echo "the package files hold paths of the build machine"; exit 1
fi

# The manual page and the bash completion, where Debian keeps them.
zcat "$prefix/usr/share/man/man1/tarntool.1.gz" | grep -q '^\.TH TARNTOOL 1 ' ||
  { echo "no manual page tarntool(1) in share/man/man1"; exit 1; }
bash -n "$prefix/usr/share/bash-completion/completions/tarntool" ||
  { echo "no bash completion in share/bash-completion/completions"; exit 1; }
echo "manual and completion: ok"

cmake -S "$consumer_src" -B "$prefix/cmake-build" -DCMAKE_PREFIX_PATH="$prefix/usr" \
      -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$prefix/cmake-build" >/dev/null
out=$("$prefix/cmake-build/consumer")
[ "$out" = "$expected" ] || { echo "find_package consumer printed '$out'"; exit 1; }
echo "find_package: ok"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
"$cxx" -std=c++17 -o "$prefix/pc-consumer" "$consumer_src/main.cpp" $(pkg-config --cflags --libs tarntools)
out=$("$prefix/pc-consumer")
[ "$out" = "$expected" ] || { echo "pkg-config consumer printed '$out'"; exit 1; }
echo "pkg-config: ok"
