#!/usr/bin/env bash
# Download and upload of a 1 GiB file over FTPS (explicit TLS, protected data
# connections that resume the control session) through vsftpd on loopback,
# into and out of /dev/shm: tarntool ftp get/put --tls with its default buffer
# (1 MiB) against curl --ssl-reqd, in interleaved rounds of the same session
# (see lib/ftp-bench.bash), compared by the median of each. Goal: at least 1.0x curl's
# throughput both ways. Needs root (vsftpd chroots its anonymous user), curl
# and openssl. Usage: ftps_transfer.sh TARNTOOL [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/lib/ftp-bench.bash"

tarntool=$(realpath "$1")
rounds=${2:-7}
bench_start ftps_transfer curl openssl
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
port=$(free_port AF_INET 127.0.0.1)
start_vsftpd tls $'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1' "$port" "pasv_address=127.0.0.1
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$work/cert.pem
rsa_private_key_file=$work/key.pem"

url="ftp://127.0.0.1:$port"
tls=(--tls --tls-ca "$work/cert.pem" --passive)
ssl=(--ssl-reqd --cacert "$work/cert.pem" -u anonymous:bench@localhost)

step_get()     { run get "$tarntool" ftp get "$url/big.bin" "$work/local/down.bin" "${tls[@]}"; }
step_getcurl() { run getcurl curl -sS "${ssl[@]}" -o "$work/local/down.bin" "$url/big.bin"; }
step_put()     { run put "$tarntool" ftp put "$work/local/up.bin" "$url/pub/t.bin" "${tls[@]}"; }
step_putcurl() { run putcurl curl -sS "${ssl[@]}" -T "$work/local/up.bin" "$url/pub/c.bin"; }

for round in $(seq "$rounds"); do
  interleave "$round" step_get step_getcurl step_put step_putcurl
done

bench_header "1 GiB over FTPS through vsftpd on loopback, /dev/shm"
compare "download, 1 MiB buffer" get getcurl curl 1.0
compare "upload, 1 MiB buffer" put putcurl curl 1.0
