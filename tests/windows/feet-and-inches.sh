#!/usr/bin/env bash
# tarntool.exe under Wine writes one metre in feet and inches exactly as the
# Linux build does, with the console's CR LF line end.
# usage: feet-and-inches.sh WINE_RUN... tarntool.exe
set -euo pipefail
out=$("$@" length 1 --unit "Feet and Inches" | od -An -c | tr -s ' ')
expected=$(printf "3' 3.3701''\r\n" | od -An -c | tr -s ' ')
if [ "$out" != "$expected" ]; then
  echo "tarntool.exe length 1 --unit 'Feet and Inches' wrote:$out"
  echo "expected:$expected"
  exit 1
fi
