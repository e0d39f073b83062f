#!/usr/bin/env bash
# Download and upload of a 1 GiB file through vsftpd over IPv6 loopback (::1)
# against the same over IPv4 loopback (127.0.0.1), into and out of /dev/shm:
# tarntool ftp get/put with a 64 KiB buffer, passive (EPSV on ::1, PASV on
# 127.0.0.1), in alternating runs of the same session, compared by the median
# of each. Goal: IPv6 within 10 % of IPv4 (ratio at least 0.9). Needs root
# (vsftpd chroots its anonymous user). Usage: ftp_transfer_ipv6.sh TARNTOOL [ROUNDS]
set -euo pipefail

tarntool=$(realpath "$1")
rounds=${2:-5}
for tool in /usr/sbin/vsftpd /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "ftp_transfer_ipv6: $tool is missing" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "ftp_transfer_ipv6: needs root for vsftpd" >&2; exit 1; }

work=$(mktemp -d /dev/shm/tarntools-bench6-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

chmod 755 "$work"
mkdir -p "$work/root/pub" "$work/empty" "$work/local"
chown ftp:ftp "$work/root/pub"
head -c 1G /dev/zero > "$work/root/big.bin"
cp "$work/root/big.bin" "$work/local/up.bin"

# One vsftpd per family: it listens on one of them only.
start_server() {  # family-lines port name
  cat > "$work/vsftpd-$3.conf" <<CONF
$1
listen_port=$2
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
CONF
  /usr/sbin/vsftpd "$work/vsftpd-$3.conf" > "$work/vsftpd-$3.log" 2>&1 &
  pids+=($!)
}
free_port() {  # family address
  /usr/bin/python3 -c "import socket; s=socket.socket(socket.$1); s.bind(('$2',0)); print(s.getsockname()[1])"
}
port4=$(free_port AF_INET 127.0.0.1)
port6=$(free_port AF_INET6 ::1)
start_server $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port4" 4
start_server $'listen=NO\nlisten_ipv6=YES\nlisten_address6=::1' "$port6" 6
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port4") 2>/dev/null && (exec 3<>"/dev/tcp/::1/$port6") 2>/dev/null && break
  sleep 0.05
done

export TARN_FTP_PASSWORD=bench@localhost
url4="ftp://127.0.0.1:$port4"
url6="ftp://[::1]:$port6"
seconds() {
  local start end
  start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }'
}

declare -A times
run() {  # name command...
  local t
  t=$(seconds "${@:2}")
  times[$1]+="$t "
  rm -f "$work/local/down.bin" "$work/root/pub/"*.bin
}

for _ in $(seq "$rounds"); do
  run get6 "$tarntool" ftp get "$url6/big.bin" "$work/local/down.bin" --passive --buffer-size 65536
  run get4 "$tarntool" ftp get "$url4/big.bin" "$work/local/down.bin" --passive --buffer-size 65536
  run put6 "$tarntool" ftp put "$work/local/up.bin" "$url6/pub/t.bin" --passive --buffer-size 65536
  run put4 "$tarntool" ftp put "$work/local/up.bin" "$url4/pub/t.bin" --passive --buffer-size 65536
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
rate() { awk -v s="$1" 'BEGIN { printf "%.3f", 1024 / s }'; }   # MiB/s for 1 GiB
report() {  # label ipv6 ipv4
  local six four ratio
  six=$(median "${times[$2]}"); four=$(median "${times[$3]}")
  ratio=$(awk -v s="$six" -v f="$four" 'BEGIN { printf "%.3f", f / s }')
  printf '%-10s IPv6 %8.0f MiB/s   IPv4 %8.0f MiB/s   ratio %.2f (goal 0.9)\n' "$1" "$(rate "$six")" "$(rate "$four")" "$ratio"
}
echo "1 GiB through vsftpd on ::1 and 127.0.0.1, /dev/shm, 64 KiB buffer, median of $rounds alternating runs"
report download get6 get4
report upload put6 put4
