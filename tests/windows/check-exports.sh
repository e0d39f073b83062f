#!/usr/bin/env bash
# The DLL exports the public interface and nothing else, and imports only
# system DLLs and the dependencies' DLLs, libgd.dll when first called.
#
# usage: check-exports.sh OBJDUMP tarntools.dll LINUX_LIBRARY
#   The Linux shared library of the same tree, built with the same export
#   macro, is the reference: both must export the same functions and data
#   (compared by qualified name, since "long" differs between the systems).
set -euo pipefail
objdump=$1 dll=$2 so=$3
fail=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$objdump" -p "$dll" > "$scratch/pe"
sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$scratch/pe" | awk '/\[ *[0-9]+\]/ { print $NF }' |
  c++filt > "$scratch/dll-exports"
[ -s "$scratch/dll-exports" ] || { echo "no exports found in $dll"; exit 1; }

# Nothing of the runtime, the platform layer, the test hooks or TinyXML.
if grep -E '^(std::|__gnu_cxx::|__cxxabiv1|_Unwind|__emutls|pthread_|tarntools::platform::)|testing::|ForTest|^TiXml' \
     "$scratch/dll-exports" > "$scratch/unwanted"; then
  echo "exports that are not the public interface:"; cat "$scratch/unwanted"; fail=1
fi

# The same functions and data as the Linux library's interface.  Compared
# without parameter lists, vtables and typeinfo (the two ABIs emit those
# differently), and without the standard library's and Boost's template
# instances, which the Linux library exports by default visibility.  The
# conversion to SOCKET names the handle's type, which is unsigned long on Linux
# and unsigned long long on Windows.
names() {
  grep -vE '^(vtable|typeinfo|typeinfo name|VTT|guard variable) for ' | sed -e 's/(.*$//' -e 's/\[abi:cxx11\]//g' \
    -e 's/::operator unsigned long\( long\)\?$/::operator SOCKET/' |
    grep -vE '(^| |[*&])(std|__gnu_cxx|boost)::' | sort -u
}
names < "$scratch/dll-exports" > "$scratch/dll-names"
nm -D --defined-only -C "$so" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
  grep -vE '^(_init|_fini|_edata|_end|__bss_start)$' | names > "$scratch/so-names"
if ! diff "$scratch/so-names" "$scratch/dll-names" > "$scratch/diff"; then
  echo "the DLL's exports differ from the Linux library's (< Linux only, > DLL only):"
  grep '^[<>]' "$scratch/diff"; fail=1
fi

# Imports: the system's DLLs and the dependencies' own.
allowed='^(KERNEL32|msvcrt|WS2_32|SHELL32|ADVAPI32|CRYPT32|USER32|libgd|libtinyxml|libssl-3-x64|libcrypto-3-x64)\.dll$'
sed -n 's/^[[:space:]]*DLL Name: //p' "$scratch/pe" > "$scratch/imports"
if grep -viE "$allowed" "$scratch/imports" > "$scratch/odd"; then
  echo "imports that are neither system DLLs nor the dependencies':"; cat "$scratch/odd"; fail=1
fi
for needed in libtinyxml.dll WS2_32.dll; do
  grep -qix "$needed" "$scratch/imports" || { echo "$needed is not imported"; fail=1; }
done
# libgd.dll is a delay-load import, loaded at the first call into it: not among
# the imports the loader resolves with the DLL, but named in the DLL.
grep -qix libgd.dll "$scratch/imports" && { echo "libgd.dll is imported at load time"; fail=1; }
grep -qa libgd.dll "$dll" || { echo "the DLL does not name libgd.dll"; fail=1; }
[ "$fail" -eq 0 ] && echo "$(wc -l < "$scratch/dll-names") exported names; imports: $(tr '\n' ' ' < "$scratch/imports")"
exit "$fail"
