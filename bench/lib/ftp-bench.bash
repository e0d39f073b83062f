# Shared by the FTP transfer benchmarks (sourced, not run): a scratch folder in
# /dev/shm with a 1 GiB file to download and one to upload, anonymous vsftpd
# servers on loopback that are stopped by their pids at the end, and the
# timing of alternating runs compared by their medians.

# bench_start NAME TOOL...: the tools must exist and the user must be root
# (vsftpd chroots its anonymous user); sets $work.
bench_start() {
  local name=$1 tool
  shift
  for tool in /usr/sbin/vsftpd /usr/bin/python3 "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done
  [ "$(id -u)" -eq 0 ] || { echo "$name: needs root for vsftpd" >&2; exit 1; }
  work=$(mktemp -d /dev/shm/tarntools-bench-XXXXXX)
  server_pids=()
  trap bench_cleanup EXIT
  chmod 755 "$work"
  mkdir -p "$work/root/pub" "$work/empty" "$work/local"
  chown ftp:ftp "$work/root/pub"
  head -c 1G /dev/zero > "$work/root/big.bin"
  cp "$work/root/big.bin" "$work/local/up.bin"
  export TARN_FTP_PASSWORD=bench@localhost
}

bench_cleanup() {
  local pid
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# free_port FAMILY ADDRESS: a free TCP port (FAMILY is AF_INET or AF_INET6).
free_port() {
  /usr/bin/python3 -c "import socket; s=socket.socket(socket.$1); s.bind(('$2',0)); print(s.getsockname()[1])"
}

# start_vsftpd NAME LISTEN-LINES PORT [EXTRA-LINES]: an anonymous server with
# uploads allowed, rooted in $work/root, waited for until it answers.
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
  /usr/sbin/vsftpd "$conf" > "$work/vsftpd-$1.log" 2>&1 &
  server_pids+=($!)
  case $2 in *listen_address6=*) host=::1 ;; *) host=127.0.0.1 ;; esac
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/$host/$3") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "vsftpd ($1) did not answer on port $3" >&2
  exit 1
}

seconds() {
  local start end
  start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }'
}

declare -A times
# run NAME COMMAND...: one timed run, its files removed afterwards.
run() {
  local t
  t=$(seconds "${@:2}")
  times[$1]+="$t "
  rm -f "$work/local/down.bin" "$work/root/pub/"*.bin
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
rate() { awk -v s="$1" 'BEGIN { printf "%.3f", 1024 / s }'; }   # MiB/s for 1 GiB

# compare LABEL OURS OTHER OTHER-NAME GOAL: the medians of two named runs as
# rates and as the ratio of their throughputs.
compare() {
  local ours other ratio
  ours=$(median "${times[$2]}"); other=$(median "${times[$3]}")
  ratio=$(awk -v o="$ours" -v c="$other" 'BEGIN { printf "%.3f", c / o }')
  printf '%-26s %8.0f MiB/s   %-5s %8.0f MiB/s   ratio %.2f (goal %.1f)\n' "$1" "$(rate "$ours")" "$4" \
    "$(rate "$other")" "$ratio" "$5"
}
