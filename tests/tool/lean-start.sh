#!/usr/bin/env bash
# tarntool on Linux maps no image or font library at its start: libgd and the
# libraries the plots need of it are in the tool's own file, and a plot still
# draws its GIF with them.
# usage: lean-start.sh TARNTOOL
set -euo pipefail
tool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
libraries=$(LD_TRACE_LOADED_OBJECTS=1 "$tool")
grep -q 'libc\.so' <<<"$libraries" || { echo "the loader listed nothing:"; echo "$libraries"; fail=1; }
if grep -E 'lib(gd|freetype|fontconfig|png|z|brotli[a-z]*|expat|jpeg|tiff|webp|heif|avif|X[a-z0-9]*)\.so' \
     <<<"$libraries"; then
  echo "tarntool maps the libraries above"; fail=1
fi
printf '0 1\n1 3\n2 2\n' > "$scratch/data.txt"
"$tool" plot "$scratch/data.txt" "$scratch/plot.gif" --title Heights >/dev/null || fail=1
[[ "$(head -c 6 "$scratch/plot.gif" 2>/dev/null)" == GIF8[79]a ]] || { echo "tarntool plot wrote no GIF"; fail=1; }
exit "$fail"
