#!/usr/bin/env bash
# The Linux and the Windows tarntool write the same drawing and the same plot,
# byte for byte, from the same input.
# usage: same-bytes.sh LINUX_TARNTOOL WINE_RUN... tarntool.exe
set -euo pipefail
linux=$1; shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The plots' TrueType font lies beside each program (times.ttf), as the tests have it.
font=/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf
for dir in "$(dirname "$linux")" "$(dirname "${@: -1}")"; do
  [ -f "$dir/times.ttf" ] || cp "$font" "$dir/times.ttf"
done

printf '# scan 1\n1 2 3 P1\n4.25,5,6\r\n7;8;9 ; P3\n-1.5e1 2 0.00005 P4\n' > "$scratch/points.txt"
printf '0 1 2\n1 3 1.5\n2 2.5 4\n3 5 3\n4 4 4.5\n' > "$scratch/data.txt"
fail=0
for side in linux windows; do
  mkdir "$scratch/$side"
  if [ "$side" = linux ]; then tool=("$linux"); else tool=("$@"); fi
  (cd "$scratch/$side" &&
   "${tool[@]}" dxf ../points.txt points.dxf --labels --layer "Scan 1" --colour 4 >/dev/null &&
   "${tool[@]}" dxf ../points.txt line.dxf --polyline >/dev/null &&
   "${tool[@]}" plot ../data.txt plot.gif --title "Heights" >/dev/null) ||
    { echo "the $side tarntool failed"; fail=1; }
done
for f in points.dxf line.dxf plot.gif; do
  if ! cmp "$scratch/linux/$f" "$scratch/windows/$f"; then
    echo "$f differs between the Linux and the Windows build"; fail=1
  elif [ ! -s "$scratch/linux/$f" ]; then
    echo "$f is empty"; fail=1
  fi
done
exit "$fail"
