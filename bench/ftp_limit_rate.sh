#!/usr/bin/env bash
# How closely --limit-rate holds a transfer to its rate: tarntool ftp get and
# put of a 16 MiB file, and ftp mirror of 8 files of 2 MiB over 4 sessions
# (one limit for all of them), through vsftpd on loopback, beside curl's
# --limit-rate on the same file, in interleaved rounds (see lib/ftp-bench.bash).
# Each line gives the rate reached over the rate asked for, as the median of
# the rounds with their range: 1.00 is exact, above 1 too fast. Goal: within
# 0.95 to 1.05 for ours. Needs root (vsftpd chroots its anonymous user) and curl.
# Usage: ftp_limit_rate.sh TARNTOOL [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
rounds=${2:-3}
bench_big_size=16M
bench_start ftp_limit_rate curl
mkdir -p "$work/root/tree"
for i in $(seq 8); do head -c 2M /dev/zero > "$work/root/tree/f$i.bin"; done
port=$(free_port AF_INET 127.0.0.1)
start_vsftpd 4 $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port" 'pasv_address=127.0.0.1'
url="ftp://127.0.0.1:$port"
size=$((16 << 20))

step_get4()    { run get4 "$tarntool" ftp get "$url/big.bin" "$work/local/down.bin" -q --limit-rate 4M; }
step_get16()   { run get16 "$tarntool" ftp get "$url/big.bin" "$work/local/down.bin" -q --limit-rate 16M; }
step_curl4()   { run curl4 curl -sS --limit-rate 4M -o "$work/local/down.bin" "$url/big.bin"; }
step_put4()    { run put4 "$tarntool" ftp put "$work/local/up.bin" "$url/pub/t.bin" -q --limit-rate 4M; }
step_mirror4() {
  run mirror4 "$tarntool" ftp mirror "$url/tree" "$work/local/tree" -q --parallel 4 --limit-rate 4M
  rm -rf "$work/local/tree"
}

for round in $(seq "$rounds"); do
  interleave "$round" step_get4 step_curl4 step_get16 step_put4 step_mirror4
done

# accuracy NAME BYTES RATE LABEL: the reached rate over the asked one.
accuracy() {
  local ratios="" t
  for t in ${times[$1]}; do ratios+="$(awk -v b="$2" -v r="$3" -v t="$t" 'BEGIN { printf "%.3f", b / t / r }') "; done
  printf '%-44s %s  (rounds %s)\n' "$4" "$(median "$ratios")" "$(tr ' ' '\n' <<<"$ratios" | grep . | sort -g |
    awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s to %s", lo, hi }')"
}

bench_header "--limit-rate through vsftpd on loopback: rate reached / rate asked"
accuracy get4 "$size" $((4 << 20)) "get 16 MiB at 4M"
accuracy curl4 "$size" $((4 << 20)) "curl 16 MiB at 4M (peer)"
accuracy get16 "$size" $((16 << 20)) "get 16 MiB at 16M"
accuracy put4 "$size" $((4 << 20)) "put 16 MiB at 4M"
accuracy mirror4 "$size" $((4 << 20)) "mirror 8 x 2 MiB, 4 sessions, at 4M"
