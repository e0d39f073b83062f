#!/usr/bin/env bash
# The memory of a hostile listing: a loopback server answers NLST with
# 32 MiB of one-letter names ("a" CR LF, 11 million entries), which the
# client takes into its vector form of records (bench_ftp_hostile_listing).
# Reported: the client's peak resident memory from /usr/bin/time -v against
# its bound, 4 times the listing's size plus 64 MiB (192 MiB), and how many
# records it kept before it stopped. Without the bound such a listing took
# some 131 times its size.
# Usage: ftp_hostile_listing.sh TARNTOOL (the benchmark programs are beside it, in bench/)
set -euo pipefail

program="$(dirname "$(realpath "$1")")/bench/bench_ftp_hostile_listing"
listing_mib=32
[ -x "$program" ] || { echo "ftp_hostile_listing: $program is missing" >&2; exit 1; }
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server: one client, then it ends. Every wait is bounded (30 s).
/usr/bin/python3 - "$listing_mib" >"$work/port" 2>"$work/server.err" <<'PY' &
import socket, sys, threading
size = int(sys.argv[1]) << 20
control = socket.create_server(("127.0.0.1", 0))
control.settimeout(30)
print(control.getsockname()[1], flush=True)
conn, _ = control.accept()
conn.settimeout(30)
reader = conn.makefile("rb")
def say(text):
    conn.sendall(text.encode() + b"\r\n")
def feed(listener):
    data, _ = listener.accept()
    piece = b"a\r\n" * 21846
    sent = 0
    try:
        while sent < size:
            data.sendall(piece[: min(len(piece), size - sent)])
            sent += len(piece)
    except OSError:
        pass
    data.close()
say("220 hostile listing")
listener = None
feeder = None
for line in reader:
    word = line.decode(errors="replace").strip().split(" ")[0].upper()
    if word == "USER":
        say("331 any password")
    elif word == "PASS":
        say("230 in")
    elif word == "PASV":
        listener = socket.create_server(("127.0.0.1", 0))
        listener.settimeout(30)
        port = listener.getsockname()[1]
        say("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
    elif word == "NLST":
        say("150 here it comes")
        feeder = threading.Thread(target=feed, args=(listener,))
        feeder.start()
        feeder.join(60)
        say("226 done")
    elif word == "ABOR":
        feeder.join(60)
        say("426 aborted")
        say("226 abort done")
    elif word == "QUIT":
        say("221 bye")
        break
    else:
        say("200 ok")
PY
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
[ -n "$port" ] || { echo "ftp_hostile_listing: the server did not start: $(cat "$work/server.err")" >&2; exit 1; }

report=$(TARN_BENCH_FTP_PORT=$port /usr/bin/time -v "$program" --benchmark_format=csv 2>&1)
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' <<<"$report")
records=$(awk -F, '/BM_HostileNameList/ { print $(NF-1) }' <<<"$report" | tr -d '"')
listed=$(awk -F, '/BM_HostileNameList/ { print $NF }' <<<"$report" | tr -d '"')
wait "$server_pid" 2>/dev/null || true
server_pid=
bound_kib=$(((4 * listing_mib + 64) * 1024))
echo "hostile NLST of $listing_mib MiB of one-letter names into records:"
echo "  peak $peak KiB, bound $bound_kib KiB: $(awk -v p="$peak" -v b="$bound_kib" 'BEGIN { printf "%.2f", p / b }') of the bound," \
  "$(awk -v p="$peak" -v m="$listing_mib" 'BEGIN { printf "%.1f", p / (m * 1024) }') times the listing's size"
echo "  records returned: ${records:-?}, listing ended: ${listed:-?} (0: stopped at the bound, the vector left as it was)"
[ -n "$peak" ] && [ "$peak" -le "$bound_kib" ]
