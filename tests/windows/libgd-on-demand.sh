#!/usr/bin/env bash
# tarntool.exe loads libgd.dll for a plot and only then: a command that draws
# nothing (here a length, the start a transfer has too) runs without it, and
# the plot still writes its GIF.
# usage: libgd-on-demand.sh WINE_RUN... tarntool.exe
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '0 1\n1 3\n2 2\n' > data.txt
# loaded COMMAND...: the DLLs Wine reports loading while tarntool runs COMMAND.
loaded() { WINEDEBUG=+loaddll "${tool[@]}" "$@" 2>&1 >/dev/null | sed -n 's/.*Loaded L"\([^"]*\)".*/\1/p'; }
tool=("$@")
fail=0
length=$(loaded length 1 --unit Meter)
grep -qi 'tarntools\.dll$' <<<"$length" || { echo "no load of tarntools.dll seen: is +loaddll reported?"; fail=1; }
if grep -qi 'libgd\.dll$' <<<"$length"; then
  echo "tarntool.exe length loaded libgd.dll"; fail=1
fi
plot=$(loaded plot data.txt plot.gif)
grep -qi 'libgd\.dll$' <<<"$plot" || { echo "tarntool.exe plot did not load libgd.dll"; fail=1; }
[[ "$(head -c 6 plot.gif 2>/dev/null)" == GIF8[79]a ]] || { echo "tarntool.exe plot wrote no GIF"; fail=1; }
exit "$fail"
