#!/usr/bin/env bash
# Download and upload of a 1 GiB file through vsftpd on loopback, into and out
# of /dev/shm: tarntool ftp get/put with the tool's defaults (passive mode, a
# 1 MiB buffer, the download into NAME.part renamed at the end) and with the
# library's default 2048-byte buffer, against curl, in interleaved rounds of
# the same session (see lib/ftp-bench.bash), compared by the median of each.
# Goals with the defaults: the download at least 1.5x, the upload at least
# 1.2x curl's throughput; 2048 bytes at least 0.5x. Needs root (vsftpd chroots its anonymous user) and curl.
# Usage: ftp_transfer.sh TARNTOOL [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
rounds=${2:-7}
bench_start ftp_transfer curl
port=$(free_port AF_INET 127.0.0.1)
start_vsftpd 4 $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port" 'pasv_address=127.0.0.1'
url="ftp://127.0.0.1:$port"

step_get()     { run get "$tarntool" ftp get "$url/big.bin" "$work/local/down.bin"; }
step_get2k()   { run get2k "$tarntool" ftp get "$url/big.bin" "$work/local/down.bin" --buffer-size 2048; }
step_getcurl() { run getcurl curl -sS -o "$work/local/down.bin" "$url/big.bin"; }
step_put()     { run put "$tarntool" ftp put "$work/local/up.bin" "$url/pub/t.bin"; }
step_put2k()   { run put2k "$tarntool" ftp put "$work/local/up.bin" "$url/pub/t.bin" --buffer-size 2048; }
step_putcurl() { run putcurl curl -sS -T "$work/local/up.bin" "$url/pub/c.bin"; }

for round in $(seq "$rounds"); do
  interleave "$round" step_get step_getcurl step_get2k step_getcurl step_put step_putcurl step_put2k step_putcurl
done

bench_header "1 GiB through vsftpd on loopback, /dev/shm"
compare "download, tool defaults" get getcurl curl 1.5
compare "download, 2048 B buffer" get2k getcurl curl 0.5
compare "upload, tool defaults" put putcurl curl 1.2
compare "upload, 2048 B buffer" put2k putcurl curl 0.5
