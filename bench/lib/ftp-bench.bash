# Shared by the FTP transfer benchmarks (sourced, not run): a scratch folder in
# /dev/shm with a 1 GiB file to download and one to upload, anonymous vsftpd
# servers on loopback that are stopped by their pids at the end, and the
# timing of interleaved runs compared by their medians, with their spread,
# and the processor time each run took on the client's and the server's core.
#
# The machine is shared and noisy, so one run says little. Every round runs
# each step once, the order reversed in every second round so that neither
# side always runs first; every timed client is pinned to a core and the
# servers to BENCH_SERVER_CORES cores (default 1; BENCH_CPUS="CLIENT SERVER",
# SERVER a core or a list such as 3,4,5,6; by default the cores that were
# idle the longest in the second before the runs), so that the tool and its
# peer see the same caches and neither migrates.

# bench_prepare NAME TOOL...: the tools must exist and the user must be root
# (vsftpd chroots its anonymous user); picks the cores and sets $work, with
# the server's root, its empty chroot folder and a local folder in it.
bench_prepare() {
  local name=$1 tool
  shift
  for tool in /usr/sbin/vsftpd /usr/bin/python3 "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done
  [ "$(id -u)" -eq 0 ] || { echo "$name: needs root for vsftpd" >&2; exit 1; }
  command -v taskset >/dev/null || { echo "$name: taskset is missing" >&2; exit 1; }
  local cores
  cores=${BENCH_CPUS:-$(idle_cores $((1 + ${BENCH_SERVER_CORES:-1})))}
  read -r client_cpu server_cpu <<<"$(echo "$cores" | awk '{ s = $2; for (i = 3; i <= NF; i++) s = s "," $i; print $1, s }')"
  [ -n "$server_cpu" ] || { echo "$name: BENCH_CPUS needs two cores, CLIENT SERVER" >&2; exit 1; }
  work=$(mktemp -d /dev/shm/tarntools-bench-XXXXXX)
  server_pids=()
  trap bench_cleanup EXIT
  chmod 755 "$work"
  mkdir -p "$work/root" "$work/empty" "$work/local"
  export TARN_FTP_PASSWORD=bench@localhost
}

# bench_start NAME TOOL...: bench_prepare, then a file to download, one to
# upload and a folder to upload into. The file is $bench_big_size (head -c
# units) large, 1 GiB unless the script sets it.
bench_start() {
  bench_prepare "$@"
  mkdir -p "$work/root/pub"
  chown ftp:ftp "$work/root/pub"
  head -c "${bench_big_size:-1G}" /dev/zero > "$work/root/big.bin"
  cp "$work/root/big.bin" "$work/local/up.bin"
}

# idle_cores N: the N cores that were idle the longest over one second.
idle_cores() {
  local before after
  before=$(grep '^cpu[0-9]' /proc/stat); sleep 1; after=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$before") <(echo "$after") |
    awk '{ n = NF / 2; print $(n + 5) + $(n + 6) - $5 - $6, substr($1, 4) }' | sort -rn | head -n "$1" |
    awk '{ printf "%s ", $2 }'
}

# Run at the end after the servers are stopped: the commands a script adds
# to bench_cleanup_steps (its own network namespaces, helper processes).
bench_cleanup_steps=()
bench_cleanup() {
  local pid step
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  for step in "${bench_cleanup_steps[@]}"; do eval "$step" || true; done
  rm -rf "$work"
}

# free_port FAMILY ADDRESS: a free TCP port (FAMILY is AF_INET or AF_INET6).
free_port() {
  /usr/bin/python3 -c "import socket; s=socket.socket(socket.$1); s.bind(('$2',0)); print(s.getsockname()[1])"
}

# start_vsftpd NAME LISTEN-LINES PORT [EXTRA-LINES]: an anonymous server with
# uploads allowed, rooted in $work/root, waited for until it answers. With
# $server_netns set it runs in that network namespace, and is asked from
# $client_netns.
start_vsftpd() {
  local conf="$work/vsftpd-$1.conf" host
  cat > "$conf" <<CONF
$2
listen_port=$3
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_root=$work/root
ftp_username=ftp
secure_chroot_dir=$work/empty
seccomp_sandbox=NO
xferlog_enable=NO
use_localtime=NO
connect_from_port_20=NO
pasv_enable=YES
${4:-}
CONF
  local -a in_server=() in_client=()
  [ -z "${server_netns:-}" ] || in_server=(ip netns exec "$server_netns")
  [ -z "${client_netns:-}" ] || in_client=(ip netns exec "$client_netns")
  taskset -c "$server_cpu" "${in_server[@]}" /usr/sbin/vsftpd "$conf" > "$work/vsftpd-$1.log" 2>&1 &
  server_pids+=($!)
  case $2 in *listen_address6=*) host=::1 ;; *listen_address=*) host=${2##*listen_address=} ;; *) host=127.0.0.1 ;; esac
  host=${host%%$'\n'*}
  for _ in $(seq 100); do
    "${in_client[@]}" bash -c "exec 3<>/dev/tcp/$host/$3" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "vsftpd ($1) did not answer on port $3" >&2
  exit 1
}

# seconds COMMAND...: the elapsed seconds of one pinned run and the processor
# seconds (user and system) its process used, as "ELAPSED CPU". The kernel
# counts the loopback work it does within the client's system calls to the
# client, so CPU shows how much of the transfer's work landed on its core.
seconds() {
  local start end
  start=$(date +%s%N); taskset -c "$client_cpu" "$@" >/dev/null; end=$(date +%s%N)
  times > "$work/times.txt"
  awk -v ns=$((end - start)) -v cpu="$(sed -n 2p "$work/times.txt")" 'BEGIN {
    split(cpu, t, /[ms]+/); printf "%.6f %.2f", ns / 1e9, t[1] * 60 + t[2] + t[3] * 60 + t[4] }'
}

ticks_seconds() { awk -v n="$1" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", n / hz }'; }

# core_busy_ticks CORES: the clock ticks the cores (one, or a list such as
# 3,4) have spent on any task (user, nice, system, irq, softirq) since boot.
core_busy_ticks() {
  awk -v cores="$1" 'BEGIN { n = split(cores, c, ","); for (i = 1; i <= n; i++) want["cpu" c[i]] = 1 }
    $1 in want { sum += $2 + $3 + $4 + $7 + $8 } END { print sum + 0 }' /proc/stat
}

declare -A times client_cpu_times client_core_times server_core_times
# run NAME COMMAND...: one timed run, its files removed afterwards; besides
# its time, the processor time of the client's process and how long the
# client's and the server's cores were busy meanwhile (the server's sessions
# and the client are the only tasks pinned there, but others may run there
# too: a client core busier than its client shows such a neighbour).
run() {
  local measured t cpu client_before client_after server_before server_after
  client_before=$(core_busy_ticks "$client_cpu"); server_before=$(core_busy_ticks "$server_cpu")
  measured=$(seconds "${@:2}")
  client_after=$(core_busy_ticks "$client_cpu"); server_after=$(core_busy_ticks "$server_cpu")
  read -r t cpu <<<"$measured"
  times[$1]+="$t "
  client_cpu_times[$1]+="$cpu "
  client_core_times[$1]+="$(ticks_seconds $((client_after - client_before))) "
  server_core_times[$1]+="$(ticks_seconds $((server_after - server_before))) "
  rm -f "$work/local/down.bin" "$work/root/pub/"*.bin
}

# interleave ROUND STEP...: runs the step functions in their order, in every
# even round in the reverse order.
interleave() {
  local steps=("${@:2}") i
  if (( $1 % 2 )); then
    for i in "${steps[@]}"; do "$i"; done
  else
    for (( i = ${#steps[@]} - 1; i >= 0; i-- )); do "${steps[$i]}"; done
  fi
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
rate() { awk -v s="$1" 'BEGIN { printf "%.3f", 1024 / s }'; }   # MiB/s for 1 GiB
# spread TIMES: how far the slowest and the fastest run lie from the median,
# in per cent of it.
spread() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk -v m="$(median "$1")" \
  'NR == 1 {lo = $1} {hi = $1} END { printf "-%.0f/+%.0f %%", 100 * (m - lo) / m, 100 * (hi - m) / m }'; }

# round_ratios OURS OTHER: per round, the other side's mean time over ours
# (a step that runs twice a round counts by its mean), as "median, lowest..highest".
round_ratios() {
  awk -v ours="$1" -v other="$2" -v rounds="$rounds" '
    function means(text, out,   n, v, k, i, r) {
      n = split(text, v, " "); k = n / rounds
      for (r = 0; r < rounds; r++) { out[r] = 0; for (i = 1; i <= k; i++) out[r] += v[r * k + i] / k }
    }
    BEGIN {
      means(ours, o); means(other, c)
      for (r = 0; r < rounds; r++) q[r] = c[r] / o[r]
      for (r = 1; r < rounds; r++) for (i = r; i > 0 && q[i - 1] > q[i]; i--) { t = q[i]; q[i] = q[i - 1]; q[i - 1] = t }
      m = rounds % 2 ? q[(rounds - 1) / 2] : (q[rounds / 2 - 1] + q[rounds / 2]) / 2
      printf "%.2f, %.2f..%.2f", m, q[0], q[rounds - 1]
    }'
}

# compare LABEL OURS OTHER OTHER-NAME GOAL: the medians of two named runs as
# rates and as the ratio of their throughputs, with each side's spread and
# the range of the ratio within one round; below, the median processor
# seconds of a run on each side: the client process's own, its core's and
# the server core's busy time.
compare() {
  local ours other ratio
  ours=$(median "${times[$2]}"); other=$(median "${times[$3]}")
  ratio=$(awk -v o="$ours" -v c="$other" 'BEGIN { printf "%.3f", c / o }')
  printf '%-24s %5.0f MiB/s (%s)  %-4s %5.0f MiB/s (%s)  ratio %.2f; by round %s (goal %.1f)\n' "$1" \
    "$(rate "$ours")" "$(spread "${times[$2]}")" "$4" "$(rate "$other")" "$(spread "${times[$3]}")" "$ratio" \
    "$(round_ratios "${times[$2]}" "${times[$3]}")" "$5"
  printf '%-24s processor s: client %.2f (core %.2f), server core %.2f  %-4s client %.2f (core %.2f), server core %.2f\n' \
    "" "$(median "${client_cpu_times[$2]}")" "$(median "${client_core_times[$2]}")" \
    "$(median "${server_core_times[$2]}")" "$4" "$(median "${client_cpu_times[$3]}")" \
    "$(median "${client_core_times[$3]}")" "$(median "${server_core_times[$3]}")"
}

# bench_header TEXT: what was measured, the rounds and the cores.
bench_header() {
  echo "$1, median of $rounds interleaved rounds, client on core $client_cpu, server on core $server_cpu"
  echo "(spread: the fastest and the slowest run's time from the median; by round: the median and the range of"
  echo " the ratio within single rounds; processor s: the medians of the client process's processor time, its"
  echo " core's and the server core's busy time in a run: loopback TCP work lands on the core whose system call did it)"
}

# slow_link NAME ONE-WAY-MS: two network namespaces of the benchmark's own,
# $ns_a for the clients (10.201.0.1) and $ns_b for the server (10.201.0.2),
# joined by lib/delay-line.py, which holds every frame ONE-WAY-MS in each
# direction (this kernel has no netem). The namespaces and the delay line go
# with bench_cleanup.
slow_link() {
  local lib side ns tap
  lib=$(dirname "${BASH_SOURCE[0]}")
  ns_a=tarntools-bench-$$-a ns_b=tarntools-bench-$$-b
  ip netns add "$ns_a"; bench_cleanup_steps+=("ip netns del $ns_a")
  ip netns add "$ns_b"; bench_cleanup_steps+=("ip netns del $ns_b")
  /usr/bin/python3 "$lib/delay-line.py" "tta$$" "$ns_a" "ttb$$" "$ns_b" "$2" > "$work/delay-line.log" 2>&1 &
  delay_pid=$!
  bench_cleanup_steps=("kill $delay_pid; wait $delay_pid" "${bench_cleanup_steps[@]}")
  for _ in $(seq 100); do grep -q ready "$work/delay-line.log" && break; sleep 0.05; done
  grep -q ready "$work/delay-line.log" || { echo "$1: the delay line did not start" >&2; cat "$work/delay-line.log" >&2; exit 1; }
  for side in a b; do
    ns=ns_$side; tap=tt$side$$
    ip -n "${!ns}" link set lo up
    ip -n "${!ns}" addr add "10.201.0.$([ $side = a ] && echo 1 || echo 2)/24" dev "$tap"
    ip -n "${!ns}" link set "$tap" mtu 65000 up
  done
  # Static neighbours: no address resolution adds a round trip to a first connection.
  ip -n "$ns_a" neigh replace 10.201.0.2 dev "tta$$" nud permanent \
    lladdr "$(ip -n "$ns_b" -o link show "ttb$$" | sed -n 's|.*link/ether \([0-9a-f:]*\).*|\1|p')"
  ip -n "$ns_b" neigh replace 10.201.0.1 dev "ttb$$" nud permanent \
    lladdr "$(ip -n "$ns_a" -o link show "tta$$" | sed -n 's|.*link/ether \([0-9a-f:]*\).*|\1|p')"
}
