#!/usr/bin/env bash
# A long listing of a folder of 100,000 entries on vsftpd (loopback, the files
# in /dev/shm): `tarntool ftp ls --long` (vsftpd offers no MLSD, so the tool
# parses LIST) against curl's LIST of the same folder, in interleaved rounds
# (see lib/ftp-bench.bash), both pinned to the same core. Reported: the ratio
# of the medians of the elapsed times (curl's over the tool's; goal at least
# 1) and the median peak resident memory of each side from /usr/bin/time -v
# (goal: the tool at most twice curl's). Needs root (vsftpd chroots its
# anonymous user), curl and /usr/bin/time.
# Usage: ftp_ls_long.sh TARNTOOL [ROUNDS] [ENTRIES]
set -euo pipefail
source "$(dirname "$0")/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
rounds=${2:-5}
entries=${3:-100000}
bench_prepare ftp_ls_long /usr/bin/time curl "$tarntool"
mkdir -p "$work/root/many"
/usr/bin/python3 - "$work/root/many" "$entries" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, "scan_%06d.e57" % i), "wb") as f:
        f.write(b"x" * (i % 4096))
PY
port=$(free_port AF_INET 127.0.0.1)
start_vsftpd ls $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port" 'pasv_address=127.0.0.1'
url="ftp://127.0.0.1:$port/many/"

# Both sides list every entry.
lines_tool=$("$tarntool" ftp ls --long "$url" | wc -l)
lines_curl=$(curl -sS "$url" | wc -l)
[ "$lines_tool" -ge "$entries" ] && [ "$lines_curl" -ge "$entries" ] ||
  { echo "ftp_ls_long: tarntool listed $lines_tool, curl $lines_curl of $entries entries" >&2; exit 1; }

declare -A elapsed rss
# measure NAME COMMAND...: one pinned run, its elapsed seconds (to the
# nanosecond; time(1) gives hundredths) and its peak resident memory in KiB
# kept under NAME.
measure() {
  local name=$1 report start end
  shift
  start=$(date +%s%N)
  report=$(taskset -c "$client_cpu" /usr/bin/time -v "$@" 2>&1 >/dev/null)
  end=$(date +%s%N)
  elapsed[$name]+="$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }') "
  rss[$name]+="$(awk -F': ' '/Maximum resident set size/ { print $2 }' <<<"$report") "
}
step_tool() { measure tool "$tarntool" ftp ls --long "$url"; }
step_curl() { measure curl curl -sS "$url"; }
for round in $(seq "$rounds"); do
  interleave "$round" step_tool step_curl
done

echo "ftp ls --long of $entries entries on vsftpd, median of $rounds interleaved rounds, client on core" \
  "$client_cpu, server on core $server_cpu"
printf 'tarntool %8.3f s (%s)  peak %7d KiB\n' "$(median "${elapsed[tool]}")" "$(spread "${elapsed[tool]}")" \
  "$(median "${rss[tool]}")"
printf 'curl     %8.3f s (%s)  peak %7d KiB\n' "$(median "${elapsed[curl]}")" "$(spread "${elapsed[curl]}")" \
  "$(median "${rss[curl]}")"
awk -v t="$(median "${elapsed[tool]}")" -v c="$(median "${elapsed[curl]}")" \
  -v mt="$(median "${rss[tool]}")" -v mc="$(median "${rss[curl]}")" 'BEGIN {
  printf "speed ratio (curl time over tarntool'\''s) %.2f (goal at least 1.0); memory %.1fx curl'\''s (goal at most 2)\n",
    c / t, mt / mc }'
