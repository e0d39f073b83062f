#!/usr/bin/env bash
# Builds the Debian package of the built tree, unpacks it into a scratch root
# with dpkg -x and checks it there: its control fields, its files, tarntool
# running from the package, and an outside program built against it.
set -euo pipefail
build_dir=$1 consumer_src=$2 cxx=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb --field "$deb" Package)" = tarntools ] || fail "wrong package name"
depends=$(dpkg-deb --field "$deb" Depends)
grep -q libtinyxml-dev <<<"$depends" || fail "Depends lacks libtinyxml-dev: $depends"

root="$scratch/root"
dpkg -x "$deb" "$root"
for file in usr/include/tarntools/tarntools.h usr/include/tarntools/report/Html.h \
            usr/lib/cmake/tarntools/tarntoolsConfig.cmake usr/lib/pkgconfig/tarntools.pc usr/bin/tarntool \
            usr/share/man/man1/tarntool.1.gz usr/share/bash-completion/completions/tarntool; do
  [ -e "$root/$file" ] || fail "missing /$file"
done
zcat "$root/usr/share/man/man1/tarntool.1.gz" | grep -q '^\.TH TARNTOOL 1 ' || fail "tarntool.1.gz is no manual page"
bash -n "$root/usr/share/bash-completion/completions/tarntool" || fail "the bash completion is no valid bash"
lib=$(find "$root/usr" -name 'libtarntools.so.1' | head -n 1)
[ -n "$lib" ] || fail "missing libtarntools.so.1"
lib=$(readlink -f "$lib")
# The libtarntools a program loads, as a resolved path.
loaded() { readlink -f "$(ldd "$1" | awk '$1 == "libtarntools.so.1" { print $3 }')"; }

# Every library that libtarntools or tarntool needs comes from a package the
# package depends on (or from the package itself).
unset LD_LIBRARY_PATH
tool="$root/usr/bin/tarntool"
for binary in "$lib" "$tool"; do
  for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ "$soname" = libtarntools.so.1 ] && continue
    path=$(ldd "$binary" | awk -v so="$soname" '$1 == so { print $3 } $1 ~ ("/" so "$") { print $1 }')
    [ -n "$path" ] || fail "$soname not found"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) || fail "no package owns $path"
    owner=${owner%%:*}
    grep -qw -- "$owner" <<<"$depends" || fail "Depends lacks $owner (for $soname): $depends"
  done
done

# tarntool carries the library's objects on Linux; if it loads the library it
# is the packaged one, found beside it without help from the environment.
if readelf -d "$tool" | grep -q 'NEEDED.*\[libtarntools\.so\.1\]'; then
  [ "$(loaded "$tool")" = "$lib" ] || fail "tarntool does not load the packaged library"
fi
out=$("$root/usr/bin/tarntool" path normalize 'C:\a\.\b')
[ "$out" = "C:/a/b" ] || fail "tarntool printed '$out'"

cmake -S "$consumer_src" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$root/usr" \
      -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
[ "$(loaded "$scratch/consumer/consumer")" = "$lib" ] || fail "the outside program does not load the packaged library"
out=$("$scratch/consumer/consumer")
[ "$out" = 41C3A9E282AC ] || fail "the outside program printed '$out'"
echo "package: $(basename "$deb") ok"
