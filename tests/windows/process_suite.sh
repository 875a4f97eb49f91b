#!/usr/bin/env bash
# Whole-process checks of pelorin-service.exe under Wine against a native
# halvo-sim on loopback, compared with the Linux build where both behave
# alike. Called by scripts/test-windows with WINE, EXE and LINUX_BUILD set.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-wine.XXXXXX")
sim_pid=""
cleanup() {
  if [[ -n $sim_pid ]]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { printf '  ok    %s\n' "$1"; }
failed() { printf '  FAIL  %s\n' "$1"; failures=$((failures + 1)); }
check() {  # name, then a command that must succeed
  local name=$1; shift
  if "$@" >"$work/check.log" 2>&1; then pass "$name"; else failed "$name"; sed 's/^/        /' "$work/check.log"; fi
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The Windows program, with NUBIRA_HOME given as a Windows path; its
# standard output, standard error and status go to $work/win.{out,err,status}.
run_windows() {
  local home=$1; shift
  set +e
  NUBIRA_HOME=$(windows_path "$home") NUBIRA_PLUGIN_NAMESPACE=pel "$WINE" "$EXE" "$@" \
    >"$work/win.out" 2>"$work/win.err" </dev/null
  echo $? >"$work/win.status"
  set -e
}
run_linux() {
  local home=$1; shift
  set +e
  NUBIRA_HOME=$home NUBIRA_PLUGIN_NAMESPACE=pel "$LINUX_BUILD/pelorin-service" "$@" \
    >"$work/linux.out" 2>"$work/linux.err" </dev/null
  echo $? >"$work/linux.status"
  set -e
}
same_as_linux() {  # the Windows run printed the bytes the Linux run printed, with the same status
  cmp "$work/win.out" "$work/linux.out" && cmp "$work/win.status" "$work/linux.status"
}
# Both builds, one command, same home.
both() {
  local home=$1; shift
  run_linux "$home" "$@"
  run_windows "$home" "$@"
}

apikey="wine-$RANDOM$RANDOM"
"$LINUX_BUILD/halvo-sim" --port 0 --port-file "$work/port" --apikey "$apikey" --clusters 2 --workers 2 \
  >"$work/halvo-sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do [[ -s $work/port ]] && break; sleep 0.05; done
port=$(<"$work/port")
service="http://127.0.0.1:$port"
export NUBIRA_COLOR=false
export PELORIN_API_ENDPOINT_DEFAULT=$service PELORIN_PLATFORM_HOST="api.localhost:$port"
export PELORIN_PLUGIN_REPO_URL="$service/nb/list/pelorin-service"

home=$work/home
mkdir -p "$home"
both "$home" SendMetadata
check "handshake document byte-identical to the Linux build's" same_as_linux
cp "$work/win.out" "$work/english.json"

both "$home" help
check "help" bash -c "sed 's/pelorin-service\.exe/pelorin-service/g' '$work/win.out' | cmp - '$work/linux.out'"
both "$home" clusters --no-such-flag
check "a flag error" same_as_linux

# Log in with the host stand-in (it writes the host's settings files).
printf '%s' "$apikey" >"$work/apikey"
NUBIRA_HOME=$home "$LINUX_BUILD/nb" login -a "http://api.localhost:$port" --apikey "@$work/apikey" >/dev/null
run_windows "$home" init
check "init" grep -q '^OK' "$work/win.out"

for command in "clusters" "cluster-get cluster-1" "workers cluster-1"; do
  # shellcheck disable=SC2086
  both "$home" $command
  check "$command" same_as_linux
done
run_windows "$home" worker-add cluster-1 1
check "worker-add" grep -q '^OK' "$work/win.out"

run_windows "$home" cluster-get no-such-cluster
check "a service error with its incident ID" bash -c \
  "grep -q '^FAILED' '$work/win.out' && grep -qi 'incident' '$work/win.out' && [[ \$(<'$work/win.status') == 1 ]]"

run_windows "$home" cluster-config cluster-1
set_line=$(tail -n 1 "$work/win.out" | tr -d '\r')
kubeconfig_file() {
  [[ $set_line == 'SET KUBECONFIG=Z:\'* ]] || { echo "last line: $set_line"; return 1; }
  local path=${set_line#SET KUBECONFIG=Z:}
  path=${path//\\//}
  [[ -f $path ]] && grep -q 'apiVersion' "$path"
}
check "cluster-config ends with SET KUBECONFIG=<file from the archive>" kubeconfig_file

# cluster-config --merge: KUBECONFIG is a list separated by ";" on Windows,
# and only its first file changes; the CA file reference becomes absolute.
kube=$work/kube
mkdir -p "$kube"
printf 'apiVersion: v1\nkind: Config\nclusters: []\ncontexts: []\nusers: []\n' >"$kube/second"
cp "$kube/second" "$kube/second.before"
KUBECONFIG="$(windows_path "$kube/first");$(windows_path "$kube/second")" \
  run_windows "$home" cluster-config cluster-1 --merge
merged_first_file() {
  [[ $(<"$work/win.status") == 0 ]] || { cat "$work/win.out" "$work/win.err"; return 1; }
  ! grep -q 'KUBECONFIG' "$work/win.out" &&
    grep -Eq 'current-context: "?cluster-1"?' "$kube/first" &&
    grep -Eq 'certificate-authority: "?Z:' "$kube/first" &&
    cmp "$kube/second" "$kube/second.before"
}
check "cluster-config --merge into the first of two KUBECONFIG files" merged_first_file

# The system's locale (Wine takes it from LANG), then the host's (its Cloud
# Foundry settings file, which wins), each giving the handshake of the Linux
# build in that language.
locale_home=$work/locale-home
mkdir -p "$locale_home"
LANG=de_DE.UTF-8 both "$locale_home" SendMetadata
check "the system locale de_DE" bash -c "cmp '$work/win.out' '$work/linux.out' && grep -q 'Plug-in f' '$work/win.out'"
mkdir -p "$locale_home/.nubira/.cf"
printf '{"ConfigVersion":3,"Locale":"fr_FR"}' >"$locale_home/.nubira/.cf/config.json"
LANG=de_DE.UTF-8 both "$locale_home" SendMetadata
check "the host's locale fr_FR over the system's" bash -c \
  "cmp '$work/win.out' '$work/linux.out' && grep -q 'Plug-in pour' '$work/win.out'"

# A home folder whose name is not ASCII.
unicode_home=$work/Jürgen山田
mkdir -p "$unicode_home"
cp -r "$home/.nubira" "$unicode_home/"
run_windows "$unicode_home" clusters
check "a home folder with non-ASCII characters" grep -q '^OK' "$work/win.out"

# HTTPS with a test certificate authority given as a CA file, against a
# second halvo-sim whose access tokens live six seconds: an expired IAM token
# is renewed over TLS and stored. Wine's Schannel checks names only for host
# names, so the service is reached as localhost.
tls=$work/tls
mkdir -p "$tls"
make_ca() {  # name
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=pelorin test $1" \
    -keyout "$tls/$1.key" -out "$tls/$1.pem" 2>/dev/null
}
make_ca ca
make_ca other
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost,DNS:api.localhost,DNS:iam.localhost,DNS:uaa.localhost\n' >"$tls/san.ext"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
  -extfile "$tls/san.ext" -out "$tls/server.pem" 2>/dev/null
"$LINUX_BUILD/halvo-sim" --port 0 --port-file "$work/tls-port" --apikey "$apikey" --clusters 1 --workers 1 \
  --token-lifetime 6 --cert "$tls/server.pem" --key "$tls/server.key" >"$work/halvo-sim-tls.log" 2>&1 &
tls_sim_pid=$!
for _ in $(seq 200); do [[ -s $work/tls-port ]] && break; sleep 0.05; done
tls_port=$(<"$work/tls-port")
tls_home=$work/tls-home
mkdir -p "$tls_home"
SSL_CERT_FILE=$tls/ca.pem NUBIRA_HOME=$tls_home "$LINUX_BUILD/nb" login -a "https://api.localhost:$tls_port" \
  --apikey "@$work/apikey" >/dev/null
iam_token() { grep -o '"IAMToken": *"[^"]*"' "$tls_home/.nubira/config.json"; }
before=$(iam_token)
sleep 7
tls_run() {  # CA file, then the command
  local ca=$1; shift
  PELORIN_API_ENDPOINT_DEFAULT="https://localhost:$tls_port" PELORIN_PLATFORM_HOST="api.localhost:$tls_port" \
    SSL_CERT_FILE="$(windows_path "$ca")" run_windows "$tls_home" "$@"
}
tls_run "$tls/ca.pem" workers cluster-1
check "HTTPS with a CA file" bash -c "grep -q '^OK' '$work/win.out' || { cat '$work/win.out' '$work/win.err'; exit 1; }"
after=$(iam_token)
check "an expired IAM token renewed and stored" test -n "$after" -a "$before" != "$after"
tls_run "$tls/other.pem" workers cluster-1
check "a certificate from another authority refused" bash -c \
  "grep -q '^FAILED' '$work/win.out' && [[ \$(<'$work/win.status') == 1 ]]"
kill "$tls_sim_pid" 2>/dev/null || true
wait "$tls_sim_pid" 2>/dev/null || true

if ((failures)); then
  echo "$failures Windows whole-process check(s) failed" >&2
  exit 1
fi
