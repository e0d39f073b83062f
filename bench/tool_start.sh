#!/usr/bin/env bash
# The cost of starting the tool: one small download (4 KiB from vsftpd on
# loopback) as a process of its own, `tarntool ftp get` against `curl -o`,
# RUNS runs each in interleaved rounds of 20 (the order reversed every second
# round), both pinned to the same core. Reported: the shared libraries the
# program maps at its start, and per run the median minor page faults and
# the processor time (user and system) of the process, with curl's processor
# time over the tool's as the ratio (goal: at least 1, the tool costs at most
# what curl costs). Needs root (vsftpd chroots its anonymous user) and curl.
# Usage: tool_start.sh TARNTOOL [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
runs=${2:-200}
per_round=20
rounds=$(( (runs + per_round - 1) / per_round ))
bench_prepare tool_start curl "$tarntool"
head -c 4096 /dev/urandom > "$work/root/small.bin"
port=$(free_port AF_INET 127.0.0.1)
start_vsftpd start $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port" 'pasv_address=127.0.0.1'
url="ftp://127.0.0.1:$port/small.bin"

# libraries PROGRAM: the shared objects the dynamic loader maps at the start
# (as ldd lists them, the vDSO and the loader included).
libraries() { LD_TRACE_LOADED_OBJECTS=1 "$1" | grep -c .; }

# usage COMMAND...: runs the command and prints its minor page faults and its
# processor seconds (user and system), from wait4's resource usage, to the
# microsecond (time(1) rounds to 10 ms, more than a run takes).
usage() {
  /usr/bin/python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY)
    os.dup2(fd, 1)
    os.execvp(sys.argv[1], sys.argv[1:])
_, status, ru = os.wait4(pid, 0)
if status != 0:
    sys.exit("tool_start: %s failed" % sys.argv[1])
print(ru.ru_minflt, "%.6f" % (ru.ru_utime + ru.ru_stime))' "$@"
}

declare -A faults cpu
# measure NAME COMMAND...: one pinned run; its minor page faults and its
# processor seconds are kept under NAME.
measure() {
  local name=$1 f c
  shift
  read -r f c <<<"$(taskset -c "$client_cpu" bash -c 'usage "$@"' _ "$@")"
  faults[$name]+="$f "
  cpu[$name]+="$c "
  rm -f "$work/local/down.bin"
}
export -f usage
step_tool() { measure tool "$tarntool" ftp get "$url" "$work/local/down.bin"; }
step_curl() { measure curl curl -sS -o "$work/local/down.bin" "$url"; }

"$tarntool" ftp get "$url" "$work/local/down.bin" >/dev/null
cmp "$work/root/small.bin" "$work/local/down.bin" || { echo "tool_start: the download differs" >&2; exit 1; }
for round in $(seq "$rounds"); do
  for _ in $(seq "$per_round"); do
    if (( round % 2 )); then step_tool; step_curl; else step_curl; step_tool; fi
  done
done

sum() { tr ' ' '\n' <<<"$1" | grep . | awk '{ s += $1 } END { printf "%.3f", s }'; }
echo "Start of one small download, $((rounds * per_round)) runs each, client on core $client_cpu, server on core $server_cpu"
printf '%-9s %3s shared objects  %5s page faults (median)  %6s s processor time in all\n' \
  tarntool "$(libraries "$tarntool")" "$(median "${faults[tool]}")" "$(sum "${cpu[tool]}")"
printf '%-9s %3s shared objects  %5s page faults (median)  %6s s processor time in all\n' \
  curl "$(libraries "$(command -v curl)")" "$(median "${faults[curl]}")" "$(sum "${cpu[curl]}")"
# The same ratio within each round of 20 runs a side: its median and range.
by_round=$(awk -v tool="${cpu[tool]}" -v curl="${cpu[curl]}" -v k="$per_round" 'BEGIN {
  n = split(tool, t, " "); split(curl, c, " "); rounds = n / k
  for (r = 0; r < rounds; r++) { st = sc = 0; for (i = 1; i <= k; i++) { st += t[r * k + i]; sc += c[r * k + i] }
    q[r] = sc / st }
  for (r = 1; r < rounds; r++) for (i = r; i > 0 && q[i - 1] > q[i]; i--) { x = q[i]; q[i] = q[i - 1]; q[i - 1] = x }
  m = rounds % 2 ? q[(rounds - 1) / 2] : (q[rounds / 2 - 1] + q[rounds / 2]) / 2
  printf "%.2f, %.2f..%.2f", m, q[0], q[rounds - 1] }')
awk -v t="$(sum "${cpu[tool]}")" -v c="$(sum "${cpu[curl]}")" -v r="$by_round" \
  'BEGIN { printf "ratio (curl processor time over tarntool'\''s) %.2f; by round %s (goal at least 1.0)\n", c / t, r }'
