#!/usr/bin/env bash
# The Linux and the Windows tarntool write the same drawing and the same plot,
# byte for byte, from the same input; so does the demo (drawing, plot and
# undo file) from the same server, a pyftpdlib started here.
# usage: same-bytes.sh LINUX_TARNTOOL WINE_RUN... tarntool.exe
set -euo pipefail
linux=$1; shift
scratch=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server"; rm -rf "$scratch"' EXIT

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
# The profile the demo serves itself, served to both demos by one server.
"$linux" demo --out "$scratch/profile" --unit Meter >/dev/null || { echo "the Linux demo failed"; fail=1; }
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -d "$scratch/profile" >"$scratch/server.log" 2>&1 &
server=$!
for _ in $(seq 200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.025
done
for side in linux windows; do
  if [ "$side" = linux ]; then tool=("$linux"); else tool=("$@"); fi
  (cd "$scratch/$side" &&
   "${tool[@]}" demo --out demo --unit Meter --server "ftp://127.0.0.1:$port/scan-profile.xyz" >/dev/null) ||
    { echo "the $side demo failed"; fail=1; }
done
# The undo file names the demo's files, each side by its own names: with its
# output folder's name cut off, the rest is the same bytes.
windowsDemo="Z:${scratch//\//\\}\\windows\\demo\\"
/usr/bin/python3 - "$scratch/linux/demo/undo.xml" "$scratch/linux/demo/" \
    "$scratch/windows/demo/undo.xml" "$windowsDemo" <<'PY' || { echo "demo/undo.xml differs between the Linux and the Windows build"; fail=1; }
import sys
linux, windows = (open(sys.argv[i], 'rb').read().replace(sys.argv[i + 1].encode(), b'<demo>/') for i in (1, 3))
sys.exit(0 if linux == windows and linux.count(b'<demo>/') == 5 else 1)
PY
for f in points.dxf line.dxf plot.gif demo/scan-profile.dxf demo/profile.gif; do
  if ! cmp "$scratch/linux/$f" "$scratch/windows/$f"; then
    echo "$f differs between the Linux and the Windows build"; fail=1
  elif [ ! -s "$scratch/linux/$f" ]; then
    echo "$f is empty"; fail=1
  fi
done
exit "$fail"
