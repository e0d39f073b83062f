#!/usr/bin/env bash
# Folder work through vsftpd: a tree of 2,000 files of 8 KiB, one of 200 files
# of 1 MiB and one 256 MiB file, downloaded by tarntool and by the peers
# (lftp mirror, mirror --parallel, pget -n; curl -Z with several URLs in one
# process; wget -r) in interleaved rounds of one session, on loopback and over
# a link with a 20 ms round trip between two network namespaces of the
# benchmark's own (this kernel has no netem: lib/delay-line.py delays every
# frame), removed at the end. Reported as the peers' time over ours, the
# median of the rounds with its range.
#
# tarntool's side is a command line, so that whatever the tool offers for a
# folder is measured by the same harness: OURS_TREE downloads a tree,
# OURS_FILE one large file, each a shell text run by bash with
#   $tarntool   the tool,    $url  the folder's URL (ending in /) or the file's,
#   $dir        the local folder to fill (it exists; empty, or for the
#               unchanged-tree case holding the finished tree),
#   $list       a file naming the tree's files, one relative path a line,
#   $parallel   the sessions the peers may use (BENCH_PARALLEL, default 8).
# By default OURS_TREE is `tarntool ftp mirror --parallel $parallel`, the
# same number of sessions as the peers (lftp mirror --parallel, curl -Z
# --parallel-max), and OURS_FILE one `tarntool ftp get`; another command
# line replaces them, a shell loop of single `ftp get`s for example:
#   OURS_TREE='while read -r f; do "$tarntool" ftp get -q "$url$f" "$dir/$f" || exit 1; done < "$list"'
# (that one needs the tree's folders made first). The round-trip tree holds
# BENCH_RTT_FILES (default 2000) of the small files.
# BENCH_ONLY picks steps by name (see below).
# Needs root (vsftpd chroots its anonymous user, and the namespaces), lftp,
# curl and wget.
# Usage: ftp_mirror.sh TARNTOOL [ROUNDS]
# The server gets four cores (BENCH_SERVER_CORES): vsftpd runs a process or
# two per session, and on one core its own work for each data connection
# bounds every client alike, so the clients' differences would not show; a
# server of the office has several cores.
set -euo pipefail
: "${BENCH_SERVER_CORES:=4}"
export BENCH_SERVER_CORES
here=$(dirname "$(realpath "$0")")
source "$here/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
rounds=${2:-3}
parallel=${BENCH_PARALLEL:-8}
rtt_files=${BENCH_RTT_FILES:-2000}
one_way_ms=10
: "${OURS_TREE:=\"\$tarntool\" ftp mirror -q --parallel \"\$parallel\" \"\$url\" \"\$dir\"}"
: "${OURS_FILE:=\"\$tarntool\" ftp get -q \"\$url\" \"\$dir/big.bin\"}"
export tarntool parallel

bench_big_size=256M
bench_start ftp_mirror lftp curl wget ip
for tool in lftp curl wget; do command -v "$tool" >/dev/null || { echo "ftp_mirror: $tool is missing" >&2; exit 1; }; done

# make_tree FOLDER FILES SIZE: FILES files of SIZE bytes in folders of 100,
# and the list of their relative paths beside the tree.
make_tree() {
  local folder=$1 files=$2 size=$3 i
  mkdir -p "$work/root/$folder"
  head -c "$size" /dev/urandom > "$work/one"
  for (( i = 0; i < files; i++ )); do
    (( i % 100 )) || mkdir -p "$work/root/$folder/d$(( i / 100 ))"
    echo "d$(( i / 100 ))/f$i.bin"
  done > "$work/$folder.list"
  while read -r f; do cp "$work/one" "$work/root/$folder/$f"; done < "$work/$folder.list"
}
make_tree small 2000 8192
make_tree medium 200 1048576
mkdir -p "$work/root/rtt"
head -n "$rtt_files" "$work/small.list" > "$work/rtt.list"

while read -r f; do mkdir -p "$work/root/rtt/${f%/*}"; cp "$work/root/small/$f" "$work/root/rtt/$f"; done < "$work/rtt.list"
chmod -R a+rX "$work/root"

port=$(free_port AF_INET 127.0.0.1)
start_vsftpd loop $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port" 'pasv_address=127.0.0.1'
loop_host="127.0.0.1:$port"

slow_link ftp_mirror "$one_way_ms"
rtt_port=$(free_port AF_INET 127.0.0.1)
server_netns=$ns_b client_netns=$ns_a \
  start_vsftpd rtt $'listen=YES\nlisten_ipv6=NO\nlisten_address=10.201.0.2' "$rtt_port" 'pasv_address=10.201.0.2'
rtt_host="10.201.0.2:$rtt_port"
measured_rtt=$(ip netns exec "$ns_a" /usr/bin/python3 -c "
import socket, time
best = 1e9
for _ in range(5):
    t = time.monotonic(); s = socket.create_connection(('10.201.0.2', $rtt_port)); best = min(best, time.monotonic() - t); s.close()
print('%.1f' % (best * 1000))")

# target NAME: an empty local folder for one run.
target() { rm -rf "$work/local/$1"; mkdir -p "$work/local/$1"; echo "$work/local/$1"; }
# The same tree at the same place for every client: checked after each run,
# so a fast client that leaves files out is not counted fast.
check_tree() {
  diff -rq "$work/root/$1" "$2" > "$work/diff" || { echo "ftp_mirror: $3 did not copy $1:" >&2; head -n 3 "$work/diff" >&2; exit 1; }
}

ours_tree() { url=$1 dir=$2 list=$3 bash -c "$OURS_TREE"; }
ours_file() { url=$1 dir=$2 bash -c "$OURS_FILE"; }
lftp_mirror() { lftp -c "set cmd:fail-exit yes; set net:max-retries 1; open ftp://anonymous:bench@$1; mirror $3 $4 $2"; }
curl_many() {
  local host=$1 folder=$2 dir=$3 list=$4
  sed "s|.*|url = \"ftp://$host/$folder/&\"\noutput = \"$dir/&\"|" "$list" > "$dir.curl"
  curl -sS --no-progress-meter -Z --parallel-max "$parallel" --create-dirs -K "$dir.curl"
}
wget_tree() { wget -q -r -np -nH --cut-dirs=1 -P "$2" "ftp://$1/$3/"; }

# tree_step NAME NETNS HOST FOLDER HOW: one client (HOW, as with_tree_args
# names them) copies FOLDER into an empty target, here or in namespace NETNS.
tree_step() {
  local name=$1 host=$3 folder=$4 dir
  local -a in_netns=()
  [ "$2" = - ] || in_netns=(ip netns exec "$2")
  dir=$(target "$name")
  run "$name" "${in_netns[@]}" bash -c 'with_tree_args "$@"' _ "$5" "$host" "$folder" "$dir" "$work/$folder.list"
  check_tree "$folder" "$dir" "$name"
}
# with_tree_args HOW HOST FOLDER DIR LIST: the client's own command line.
with_tree_args() {
  local how=$1 host=$2 folder=$3 dir=$4 list=$5
  case $how in
    ours) ours_tree "ftp://$host/$folder/" "$dir" "$list" ;;
    lftp) lftp_mirror "$host" "$dir" "" "$folder" ;;
    lftp8) lftp_mirror "$host" "$dir" "--parallel=$parallel" "$folder" ;;
    curl) curl_many "$host" "$folder" "$dir" "$list" ;;
    wget) wget_tree "$host" "$dir" "$folder" ;;
  esac
}
export -f with_tree_args ours_tree ours_file lftp_mirror curl_many wget_tree
export OURS_TREE OURS_FILE

step_small_ours() { tree_step small_ours - "$loop_host" small ours; }
step_small_lftp() { tree_step small_lftp - "$loop_host" small lftp; }
step_small_lftp8() { tree_step small_lftp8 - "$loop_host" small lftp8; }
step_small_curl() { tree_step small_curl - "$loop_host" small curl; }
step_small_wget() { tree_step small_wget - "$loop_host" small wget; }
step_medium_ours() { tree_step medium_ours - "$loop_host" medium ours; }
step_medium_lftp8() { tree_step medium_lftp8 - "$loop_host" medium lftp8; }
step_medium_curl() { tree_step medium_curl - "$loop_host" medium curl; }

# The unchanged second run: the finished tree is already in the target.
again_step() { # NAME HOW
  local dir="$work/local/again_$2"
  [ -d "$dir" ] || { mkdir -p "$dir"; cp -a "$work/root/small/." "$dir/"; }
  run "$1" bash -c 'with_tree_args "$@"' _ "$2" "$loop_host" small "$dir" "$work/small.list"
  check_tree small "$dir" "$1"
}
step_again_ours()  { again_step again_ours ours; }
step_again_lftp8() { again_step again_lftp8 lftp8; }

step_big_ours() {
  local dir; dir=$(target big_ours)
  run big_ours bash -c 'ours_file "$@"' _ "ftp://$loop_host/big.bin" "$dir"
}
step_big_pget() {
  local dir; dir=$(target big_pget)
  run big_pget lftp -c "set cmd:fail-exit yes; open ftp://anonymous:bench@$loop_host; pget -n $parallel big.bin -o $dir/big.bin"
}
step_big_curl() { local dir; dir=$(target big_curl); run big_curl curl -sS -o "$dir/big.bin" "ftp://$loop_host/big.bin"; }

step_rtt_ours() { tree_step rtt_ours "$ns_a" "$rtt_host" rtt ours; }
step_rtt_curl() { tree_step rtt_curl "$ns_a" "$rtt_host" rtt curl; }
step_rtt_lftp8() { tree_step rtt_lftp8 "$ns_a" "$rtt_host" rtt lftp8; }
step_rttbig_ours() {
  local dir; dir=$(target rttbig_ours)
  run rttbig_ours ip netns exec "$ns_a" bash -c 'ours_file "$@"' _ "ftp://$rtt_host/big.bin" "$dir"
  cmp -s "$dir/big.bin" "$work/root/big.bin" || { echo "ftp_mirror: rttbig_ours is wrong" >&2; exit 1; }
}
step_rttbig_pget() {
  local dir; dir=$(target rttbig_pget)
  run rttbig_pget ip netns exec "$ns_a" lftp -c \
    "set cmd:fail-exit yes; open ftp://anonymous:bench@$rtt_host; pget -n $parallel big.bin -o $dir/big.bin"
  cmp -s "$dir/big.bin" "$work/root/big.bin" || { echo "ftp_mirror: rttbig_pget is wrong" >&2; exit 1; }
}

steps=(step_small_ours step_small_lftp step_small_lftp8 step_small_curl step_small_wget
       step_medium_ours step_medium_lftp8 step_medium_curl
       step_again_ours step_again_lftp8
       step_big_ours step_big_pget step_big_curl
       step_rtt_ours step_rtt_curl step_rtt_lftp8
       step_rttbig_ours step_rttbig_pget)
# BENCH_ONLY, an extended regular expression, keeps the steps whose names
# match (BENCH_ONLY='small|again' leaves out the slow round-trip cases).
if [ -n "${BENCH_ONLY:-}" ]; then
  mapfile -t steps < <(printf '%s\n' "${steps[@]}" | grep -E "^step_(${BENCH_ONLY})")
  [ ${#steps[@]} -gt 0 ] || { echo "ftp_mirror: BENCH_ONLY=$BENCH_ONLY names no step" >&2; exit 1; }
fi
for round in $(seq "$rounds"); do
  interleave "$round" "${steps[@]}"
done

# compare_times LABEL OURS OTHER OTHER-NAME [FILES [RTT-MS]]: the medians in
# seconds (and per file, and in round trips per file), each side's spread, and
# the other side's time over ours; below, as compare does, each side's
# processor time (for a namespace's client: that of `ip netns exec` and all
# it ran).
compare_times() {
  local ours other per=""
  [ -n "${times[$2]:-}" ] && [ -n "${times[$3]:-}" ] || return 0
  ours=$(median "${times[$2]}"); other=$(median "${times[$3]}")
  [ -z "${5:-}" ] || per=$(awk -v o="$ours" -v c="$other" -v n="$5" -v rtt="${6:-0}" 'BEGIN {
    printf " (%.1f / %.1f ms a file", 1000 * o / n, 1000 * c / n
    if (rtt > 0) printf ", %.1f / %.1f round trips", 1000 * o / n / rtt, 1000 * c / n / rtt
    printf ")" }')
  printf '%-34s ours %7.3f s (%s)  %-14s %7.3f s (%s)  ratio %.2f; by round %s%s\n' "$1" \
    "$ours" "$(spread "${times[$2]}")" "$4" "$other" "$(spread "${times[$3]}")" \
    "$(awk -v o="$ours" -v c="$other" 'BEGIN { printf "%.3f", c / o }')" "$(round_ratios "${times[$2]}" "${times[$3]}")" "$per"
  printf '%-34s processor s: client %.2f (core %.2f), server core %.2f  %-14s client %.2f (core %.2f), server core %.2f\n' \
    "" "$(median "${client_cpu_times[$2]}")" "$(median "${client_core_times[$2]}")" \
    "$(median "${server_core_times[$2]}")" "$4" "$(median "${client_cpu_times[$3]}")" \
    "$(median "${client_core_times[$3]}")" "$(median "${server_core_times[$3]}")"
}

echo "tarntool's side: tree: $OURS_TREE"
echo "                 file: $OURS_FILE"
bench_header "Folder downloads through vsftpd, /dev/shm, peers with $parallel sessions"
echo "(ratio: the peer's time over ours, above 1 when ours is faster; the round trip measured: $measured_rtt ms by TCP connect)"
compare_times "2,000 x 8 KiB, loopback" small_ours small_lftp8 "lftp mirror -P" 2000
compare_times "" small_ours small_lftp "lftp mirror" 2000
compare_times "" small_ours small_curl "curl -Z" 2000
compare_times "" small_ours small_wget "wget -r" 2000
compare_times "200 x 1 MiB, loopback" medium_ours medium_lftp8 "lftp mirror -P" 200
compare_times "" medium_ours medium_curl "curl -Z" 200
compare_times "unchanged 2,000 files, loopback" again_ours again_lftp8 "lftp mirror -P" 2000
compare_times "256 MiB, loopback" big_ours big_pget "lftp pget -n" 
compare_times "" big_ours big_curl "curl"
compare_times "$rtt_files x 8 KiB, ${measured_rtt} ms round trip" rtt_ours rtt_curl "curl -Z" "$rtt_files" "$measured_rtt"
compare_times "" rtt_ours rtt_lftp8 "lftp mirror -P" "$rtt_files" "$measured_rtt"
compare_times "256 MiB, ${measured_rtt} ms round trip" rttbig_ours rttbig_pget "lftp pget -n"
