#!/usr/bin/env bash
# The OpenSSL DLL the Windows build ships reads its configuration (and would
# load engines and providers) only from folders that administrators own on a
# Windows machine, never from a folder of the build machine, which on Windows
# is a name under C:\ that any user may create.
#
# usage: check-openssl-folders.sh libcrypto-3-x64.dll
set -euo pipefail
dll=$1
fail=0
expected=(
  'OPENSSLDIR: "C:/Program Files/Common Files/SSL"'
  'ENGINESDIR: "C:/Program Files/OpenSSL/lib/engines-3"'
  'MODULESDIR: "C:/Program Files/OpenSSL/lib/ossl-modules"'
)
for line in "${expected[@]}"; do
  grep -aqF "$line" "$dll" || { echo "not in $dll: $line"; fail=1; }
done
if grep -aoE '(OPENSSL|ENGINES|MODULES)DIR: "[^"]*"' "$dll" | grep -vE '"C:/Program Files/'; then
  echo "folders outside C:/Program Files in $dll"; fail=1
fi
[ "$fail" -eq 0 ] && echo "OpenSSL's folders: $(grep -aoE 'OPENSSLDIR: "[^"]*"' "$dll")"
exit "$fail"
