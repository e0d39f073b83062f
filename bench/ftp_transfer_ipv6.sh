#!/usr/bin/env bash
# Download and upload of a 1 GiB file through vsftpd over IPv6 loopback (::1)
# against the same over IPv4 loopback (127.0.0.1), into and out of /dev/shm:
# tarntool ftp get/put with a 64 KiB buffer, passive (EPSV on ::1, PASV on
# 127.0.0.1), in interleaved rounds of the same session (see
# lib/ftp-bench.bash), compared by the median of each. Goal: IPv6 within 10 % of IPv4 (ratio at least 0.9). Needs root
# (vsftpd chroots its anonymous user). Usage: ftp_transfer_ipv6.sh TARNTOOL [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
rounds=${2:-7}
bench_start ftp_transfer_ipv6
# One vsftpd per family: it listens on one of them only.
port4=$(free_port AF_INET 127.0.0.1)
port6=$(free_port AF_INET6 ::1)
start_vsftpd 4 $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port4"
start_vsftpd 6 $'listen=NO\nlisten_ipv6=YES\nlisten_address6=::1' "$port6"
url4="ftp://127.0.0.1:$port4"
url6="ftp://[::1]:$port6"

options=(--passive --buffer-size 65536)
step_get6() { run get6 "$tarntool" ftp get "$url6/big.bin" "$work/local/down.bin" "${options[@]}"; }
step_get4() { run get4 "$tarntool" ftp get "$url4/big.bin" "$work/local/down.bin" "${options[@]}"; }
step_put6() { run put6 "$tarntool" ftp put "$work/local/up.bin" "$url6/pub/t.bin" "${options[@]}"; }
step_put4() { run put4 "$tarntool" ftp put "$work/local/up.bin" "$url4/pub/t.bin" "${options[@]}"; }

for round in $(seq "$rounds"); do
  interleave "$round" step_get6 step_get4 step_put6 step_put4
done

bench_header "1 GiB through vsftpd on ::1 and 127.0.0.1, /dev/shm, 64 KiB buffer"
compare "download, IPv6" get6 get4 IPv4 0.9
compare "upload, IPv6" put6 put4 IPv4 0.9
