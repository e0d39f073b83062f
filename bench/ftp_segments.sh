#!/usr/bin/env bash
# One large file of random bytes (BENCH_SEGMENT_SIZE, head -c units, default
# 256M) from vsftpd over a link with a 20 ms round trip between two network
# namespaces of the benchmark's own (lib/delay-line.py: this kernel has no
# netem), by `tarntool ftp get --segments N` and by lftp `pget -n N` on the
# same server, in interleaved rounds; each copy compared with the original.
# Reported as lftp's time over ours, the median of the rounds with its range.
# Needs root (vsftpd chroots its anonymous user, and the namespaces) and lftp.
# Usage: ftp_segments.sh TARNTOOL [ROUNDS]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
rounds=${2:-3}
segments=${BENCH_SEGMENTS:-8}
one_way_ms=10

bench_prepare ftp_segments lftp ip
head -c "${BENCH_SEGMENT_SIZE:-256M}" /dev/urandom > "$work/root/big.bin"
chmod -R a+rX "$work/root"
slow_link ftp_segments "$one_way_ms"
port=$(free_port AF_INET 127.0.0.1)
server_netns=$ns_b client_netns=$ns_a \
  start_vsftpd rtt $'listen=YES\nlisten_ipv6=NO\nlisten_address=10.201.0.2' "$port" 'pasv_address=10.201.0.2'
host="10.201.0.2:$port"
measured_rtt=$(ip netns exec "$ns_a" /usr/bin/python3 -c "
import socket, time
best = 1e9
for _ in range(5):
    t = time.monotonic(); s = socket.create_connection(('10.201.0.2', $port)); best = min(best, time.monotonic() - t); s.close()
print('%.1f' % (best * 1000))")

# check NAME: the copy holds the original's bytes, and goes.
check() {
  cmp -s "$work/local/$1.bin" "$work/root/big.bin" || { echo "ftp_segments: $1 copied the file wrongly" >&2; exit 1; }
  rm -f "$work/local/$1.bin"
}
step_ours() {
  run ours ip netns exec "$ns_a" "$tarntool" ftp get -q --segments "$segments" "ftp://$host/big.bin" "$work/local/ours.bin"
  check ours
}
step_pget() {
  run pget ip netns exec "$ns_a" lftp -c \
    "set cmd:fail-exit yes; open ftp://anonymous:bench@$host; pget -n $segments big.bin -o $work/local/pget.bin"
  check pget
}
for round in $(seq "$rounds"); do
  interleave "$round" step_ours step_pget
done

bench_header "$(du -h --apparent-size "$work/root/big.bin" | cut -f1)B over a ${measured_rtt} ms round trip (TCP connect), $segments sessions, vsftpd"
ours=$(median "${times[ours]}"); other=$(median "${times[pget]}")
printf '%-28s ours %7.3f s (%s)  %-16s %7.3f s (%s)  ratio %.2f; by round %s (goal 1.2)\n' \
  "get --segments $segments" "$ours" "$(spread "${times[ours]}")" "lftp pget -n $segments" "$other" \
  "$(spread "${times[pget]}")" "$(awk -v o="$ours" -v c="$other" 'BEGIN { printf "%.3f", c / o }')" \
  "$(round_ratios "${times[ours]}" "${times[pget]}")"
printf '%-28s processor s: client %.2f (core %.2f), server core %.2f  %-16s client %.2f (core %.2f), server core %.2f\n' \
  "" "$(median "${client_cpu_times[ours]}")" "$(median "${client_core_times[ours]}")" \
  "$(median "${server_core_times[ours]}")" "lftp pget" "$(median "${client_cpu_times[pget]}")" \
  "$(median "${client_core_times[pget]}")" "$(median "${server_core_times[pget]}")"
