#!/usr/bin/env bash
# Download and upload of a 1 GiB file over FTPS (explicit TLS, protected data
# connections that resume the control session) through vsftpd on loopback,
# into and out of /dev/shm: tarntool ftp get/put --tls with its default buffer
# (1 MiB) against curl --ssl-reqd, in alternating runs of the
# same session, compared by the median of each. Goal: at least 1.0x curl's
# throughput both ways. Needs root (vsftpd chroots its anonymous user), curl
# and openssl. Usage: ftps_transfer.sh TARNTOOL [ROUNDS]
set -euo pipefail

tarntool=$(realpath "$1")
rounds=${2:-5}
for tool in /usr/sbin/vsftpd curl openssl /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "ftps_transfer: $tool is missing" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "ftps_transfer: needs root for vsftpd" >&2; exit 1; }

work=$(mktemp -d /dev/shm/tarntools-bench-XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

chmod 755 "$work"
mkdir -p "$work/root/pub" "$work/empty" "$work/local"
chown ftp:ftp "$work/root/pub"
head -c 1G /dev/zero > "$work/root/big.bin"
cp "$work/root/big.bin" "$work/local/up.bin"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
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
pasv_address=127.0.0.1
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$work/cert.pem
rsa_private_key_file=$work/key.pem
CONF
/usr/sbin/vsftpd "$work/vsftpd.conf" > "$work/vsftpd.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

export TARN_FTP_PASSWORD=bench@localhost
url="ftp://127.0.0.1:$port"
tls=(--tls --tls-ca "$work/cert.pem" --passive)
ssl=(--ssl-reqd --cacert "$work/cert.pem" -u anonymous:bench@localhost)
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
  run get     "$tarntool" ftp get "$url/big.bin" "$work/local/down.bin" "${tls[@]}"
  run getcurl curl -sS "${ssl[@]}" -o "$work/local/down.bin" "$url/big.bin"
  run put     "$tarntool" ftp put "$work/local/up.bin" "$url/pub/t.bin" "${tls[@]}"
  run putcurl curl -sS "${ssl[@]}" -T "$work/local/up.bin" "$url/pub/c.bin"
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
rate() { awk -v s="$1" 'BEGIN { printf "%.3f", 1024 / s }'; }   # MiB/s for 1 GiB
report() {  # label ours curl goal
  local ours curl ratio
  ours=$(median "${times[$2]}"); curl=$(median "${times[$3]}")
  ratio=$(awk -v o="$ours" -v c="$curl" 'BEGIN { printf "%.3f", c / o }')
  printf '%-26s %8.0f MiB/s   curl %8.0f MiB/s   ratio %.2f (goal %.1f)\n' "$1" "$(rate "$ours")" "$(rate "$curl")" "$ratio" "$4"
}
echo "1 GiB over FTPS through vsftpd on loopback, /dev/shm, median of $rounds alternating runs"
report "download, 1 MiB buffer" get getcurl 1.0
report "upload, 1 MiB buffer" put putcurl 1.0
