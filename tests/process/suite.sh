#!/usr/bin/env bash
# Whole-process checks of the plug-in against a native halvo-sim on loopback,
# the same checks for both builds:
#   tests/process/suite.sh linux      the Linux build, run directly
#   tests/process/suite.sh windows    pelorin-service.exe under Wine (WINE and
#                                     EXE set; scripts/test-windows does this)
# LINUX_BUILD (default build/test) holds halvo-sim, nb and the Linux
# plug-in. What differs between the builds is chosen in one place below; the
# Windows run also compares its output with the Linux build's bytes.
set -euo pipefail
platform=${1:-}
LINUX_BUILD=$(realpath "${LINUX_BUILD:-build/test}")

# ------------------------------------------------ what differs by build
case $platform in
linux)
  plugin_path() { printf '%s' "$1"; }  # a path of this machine as the plug-in names it
  host_path() { printf '%s' "$1"; }    # and back
  run_plugin() { "$LINUX_BUILD/pelorin-service" "$@"; }
  plugin_name=pelorin-service
  kubeconfig_line='export KUBECONFIG='  # cluster-config's last line, before the path
  list_separator=':'                    # between the files of KUBECONFIG
  absolute_start='/'                    # how an absolute path starts
  other_separator='\'                   # never in a path the plug-in prints
  system_drive=''                       # where "C:" leads
  system_name=linux                     # in the trace
  shell_value() { sh -c "$1"' && printf %s "$KUBECONFIG"'; }  # the value a pasted line sets
  split_names=('a:b')                   # cluster names that would split the printed path
  with_home() { HOME=$1 "${@:2}"; }     # runs the command with HOME set to a folder
  ;;
windows)
  : "${WINE:?WINE names the Wine loader}" "${EXE:?EXE names pelorin-service.exe}"
  plugin_path() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }
  host_path() { local path=${1#Z:}; printf '%s' "${path//\\//}"; }
  run_plugin() { "$WINE" "$EXE" "$@"; }
  plugin_name=pelorin-service.exe
  kubeconfig_line='SET KUBECONFIG='
  list_separator=';'
  absolute_start='Z:\'
  other_separator='/'
  system_drive=${WINEPREFIX:?WINEPREFIX names the Wine prefix}/drive_c
  system_name=windows
  shell_value() {  # cmd.exe's reading of SET NAME=value and SET "NAME=value"
    local value=${1#SET }
    [[ $value == \"*\" ]] && { value=${value#\"}; value=${value%\"}; }
    printf '%s' "${value#*=}"
  }
  split_names=('a;b' 'c%PATH%d')
  with_home() {  # Wine hands no HOME to Windows programs; it takes one from the registry
    local key='HKCU\Environment' status=0
    "$WINE" reg add "$key" /v HOME /t REG_SZ /d "$(plugin_path "$1")" /f </dev/null >/dev/null 2>&1
    "${@:2}" || status=$?
    "$WINE" reg delete "$key" /v HOME /f </dev/null >/dev/null 2>&1
    return $status
  }
  ;;
*)
  echo "usage: $0 linux|windows" >&2
  exit 2
  ;;
esac
# Archive entries that would write outside the folder they unpack to on one
# system are ordinary names on the other: a backslash, a drive or a UNC name
# mean nothing special to Linux, nor do the names Windows opens a device for
# (CON, AUX, COM1, NUL, ... with any extension). Only NUL's are tried here:
# Wine would send what is written to the others out through this machine's
# serial and printer ports. What cluster-config does with each:
#   entry                     linux     windows
hostile_entries=(
  '..\..\evil.yml'            plain     refused
  '../../evil.yml'            refused   refused
  'C:evil.yml'                plain     refused
  '/abs.yml'                  refused   refused
  '\\server\share\x.yml'      plain     refused
  'NUL'                       plain     refused
  'nul.yml'                   plain     refused
  'NUL .yml'                  plain     refused
  'NUL...'                    plain     refused
  'kubeConfig-1/Nul.pem'      plain     refused
)
# Checks that only one build can show run only there: `on windows check ...`.
on() { [[ $1 == "$platform" ]] || return 0; shift; "$@"; }

# ------------------------------------------------------------ running
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-$platform.XXXXXX")
sim_pids=()
cleanup() {
  local pid
  for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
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

# The build under test with the given home; its standard output, standard
# error and status go to $work/{out,err,status}.
run() {
  local home=$1; shift
  set +e
  NUBIRA_HOME=$(plugin_path "$home") NUBIRA_PLUGIN_NAMESPACE=pel run_plugin "$@" \
    >"$work/out" 2>"$work/err" </dev/null
  echo $? >"$work/status"
  set -e
}
# The same run of the build under test and, when that is the Windows build,
# of the Linux build ($work/linux.{out,status}), for like_linux.
both() {
  local home=$1; shift
  run "$home" "$@"
  [[ $platform == linux ]] && return
  set +e
  NUBIRA_HOME=$home NUBIRA_PLUGIN_NAMESPACE=pel "$LINUX_BUILD/pelorin-service" "$@" \
    >"$work/linux.out" 2>/dev/null </dev/null
  echo $? >"$work/linux.status"
  set -e
}
like_linux() {  # the Windows build printed the Linux build's bytes, with its status
  [[ $platform == linux ]] && return
  cmp "$work/out" "$work/linux.out" && cmp "$work/status" "$work/linux.status"
}
status_is() { [[ $(<"$work/status") == "$1" ]] || { echo "status $(<"$work/status"), expected $1"; cat "$work/out" "$work/err"; return 1; }; }
succeeded() { status_is 0 && grep -q '^OK' "$work/out"; }
out_has() { grep -q -- "$1" "$work/out" || { echo "no '$1' in:"; cat "$work/out" "$work/err"; return 1; }; }

# Starts a halvo-sim and sets sim_port; run in this shell (not in $(...)), so
# that cleanup knows its process id and stops it.
start_sim() {  # port file, then options
  local port_file=$1; shift
  "$LINUX_BUILD/halvo-sim" --port 0 --port-file "$port_file" --apikey "$apikey" "$@" >>"$work/halvo-sim.log" 2>&1 &
  sim_pids+=($!)
  for _ in $(seq 200); do [[ -s $port_file ]] && break; sleep 0.05; done
  sim_port=$(<"$port_file")
}
login() {  # home, platform endpoint
  NUBIRA_HOME=$1 "$LINUX_BUILD/nb" login -a "$2" --apikey "@$work/apikey" >/dev/null
}

apikey="suite-$RANDOM$RANDOM"
printf '%s' "$apikey" >"$work/apikey"
start_sim "$work/port" --clusters 2 --workers 2
port=$sim_port
service="http://127.0.0.1:$port"
export NUBIRA_COLOR=false
export PELORIN_API_ENDPOINT_DEFAULT=$service PELORIN_PLATFORM_HOST="api.localhost:$port"
export PELORIN_PLUGIN_REPO_URL="$service/nb/list/pelorin-service"

# ------------------------------------------------------------ checks
home=$work/home
mkdir -p "$home"
both "$home" SendMetadata
handshake() { status_is 0 && out_has '^{"Name":"pelorin-service",' && out_has '"Commands":\[' && like_linux; }
check "the handshake document" handshake

both "$home" help
help_text() {
  status_is 0 && out_has "^   $plugin_name \[global options\]" || return 1
  [[ $platform == linux ]] || sed "s/$plugin_name/pelorin-service/g" "$work/out" | cmp - "$work/linux.out"
}
check "help" help_text
both "$home" clusters --no-such-flag
flag_error() { status_is 1 && out_has '^Incorrect Usage: flag provided but not defined: -no-such-flag' && like_linux; }
check "a flag error" flag_error
both "$home" clusters --jsn
flag_suggestion() { status_is 1 && out_has '^Did you mean --json?$' && like_linux; }
check "a misspelt flag: the nearest flag" flag_suggestion
both "$home" clsuters
command_suggestion() {
  status_is 3 && [[ ! -s $work/out ]] && cmp "$work/err" <(printf "No help topic for 'clsuters'\nDid you mean this?\n   nb pel clusters\n") &&
    like_linux || { cat "$work/out" "$work/err"; return 1; }
}
check "a misspelt command: status 3, the nearest command on standard error" command_suggestion

# A fresh home: the first command creates the host's folders, hidden (by
# their leading dot on Linux, by the hidden attribute as well on Windows).
fresh_home=$work/fresh-home
mkdir -p "$fresh_home"
run "$fresh_home" api "$service"
check "api on a fresh home" succeeded
hidden_attribute() {  # Wine keeps the DOS attributes in an extended attribute
  local dir attributes
  for dir in "$fresh_home/.nubira" "$fresh_home/.nubira/.cf"; do
    attributes=$(getfattr --only-values -n user.DOSATTRIB "$dir" 2>/dev/null) || { echo "no attributes on $dir"; return 1; }
    (( attributes & 0x2 )) || { echo "$dir: attributes $attributes"; return 1; }
  done
}
on windows check ".nubira and .cf get the hidden attribute" hidden_attribute

# Log in with the host stand-in (it writes the host's settings files).
login "$home" "http://api.localhost:$port"
run "$home" init
check "init" succeeded

both "$home" clusters
listed_clusters() { status_is 0 && out_has '^cluster-1 ' && out_has '^cluster-2 ' && like_linux; }
check "clusters" listed_clusters
# The formats for scripts: the records alone on standard output, the
# messages on standard error, the same bytes as the Linux build.
both "$home" clusters -o name
cluster_names() {
  status_is 0 && [[ $(<"$work/out") == $'cluster-1\ncluster-2' ]] && grep -q '^OK' "$work/err" && like_linux ||
    { cat "$work/out" "$work/err"; return 1; }
}
check "clusters -o name" cluster_names
both "$home" clusters -o yaml
clusters_yaml() {
  status_is 0 && out_has '^- id: ' && out_has '^  name: cluster-2$' && out_has '^  workerCount: 2$' &&
    [[ ! -s $work/err ]] && like_linux
}
check "clusters -o yaml" clusters_yaml
both "$home" cluster-get cluster-1
cluster_details() { status_is 0 && out_has '^Name:[[:space:]]*cluster-1$' && like_linux; }
check "cluster-get" cluster_details
# cluster-token, as kubectl runs it: one ExecCredential document and nothing
# else; without a login, status 1 and one line on standard error.
both "$home" cluster-token cluster-1
token_document() {
  status_is 0 && out_has '^{"apiVersion":"client.authentication.k8s.io/v1","kind":"ExecCredential","status":{"token":"' &&
    [[ $(wc -l <"$work/out") == 1 && ! -s $work/err ]] && like_linux
}
check "cluster-token prints one ExecCredential document" token_document
run "$fresh_home" cluster-token cluster-1
token_logged_out() {
  status_is 1 && [[ ! -s $work/out && $(wc -l <"$work/err") == 1 ]] && grep -q "'nb login'" "$work/err" ||
    { cat "$work/out" "$work/err"; return 1; }
}
check "cluster-token without a login: status 1, one line on standard error" token_logged_out
both "$home" workers cluster-1
listed_workers() { status_is 0 && [[ $(grep -c '^kube-' "$work/out") == 2 ]] && like_linux; }
check "workers" listed_workers
run "$home" worker-add cluster-1 1
check "worker-add" succeeded

# Typed input that cannot be meant is refused before anything is sent.
run "$home" cluster-create --name refused --workers three
refused_count() { status_is 1 && out_has '^Incorrect Usage: Invalid value "three" for --workers'; }
check "cluster-create --workers three: a usage error" refused_count
run "$home" cluster-rm cluster-1 cluster-2 -f
refused_arguments() { status_is 1 && out_has "^Incorrect Usage: too many arguments for cluster-rm, which takes at most 1: 'cluster-1' 'cluster-2'"; }
check "cluster-rm with two clusters: a usage error" refused_arguments
run "$home" clusters
nothing_changed() { status_is 0 && out_has '^cluster-1 ' && out_has '^cluster-2 ' && ! grep -q '^refused ' "$work/out"; }
check "after the refusals: no cluster created or removed" nothing_changed

run "$home" cluster-get no-such-cluster
service_error() { status_is 1 && out_has '^FAILED' && grep -qi 'incident' "$work/out"; }
check "a service error with its incident ID" service_error

# A read is sent again after a 503 and a dropped connection (three attempts);
# a change after a 503 is sent once.
sent_count() {  # method, path: how many such requests halvo-sim received
  curl -sf "$service/_sim/requests" | jq --arg m "$1" --arg p "$2" '[.[] | select(.method == $m and .path == $p)] | length'
}
curl -sf -X DELETE "$service/_sim/requests" >/dev/null
curl -sf -X POST --data-binary @- "$service/_sim/faults" >/dev/null <<'EOF_FAULTS'
[{"method": "GET", "path": "/v1/clusters", "status": 503, "body": "busy", "times": 1},
 {"method": "GET", "path": "/v1/clusters", "action": "close", "times": 1},
 {"method": "POST", "path": "/v1/clusters/cluster-1/workers", "status": 503, "body": "busy", "times": 1}]
EOF_FAULTS
run "$home" clusters
read_retried() { status_is 0 && out_has '^cluster-1 ' && [[ $(sent_count GET /v1/clusters) == 3 ]]; }
check "a list after a 503 and a dropped connection: three attempts, the list" read_retried
run "$home" worker-add cluster-1 1
change_once() { status_is 1 && out_has '^FAILED' && [[ $(sent_count POST /v1/clusters/cluster-1/workers) == 1 ]]; }
check "worker-add after a 503: sent once, FAILED" change_once
curl -sf -X DELETE "$service/_sim/faults" >/dev/null

# cluster-config's last line sets KUBECONFIG in the user's shell; the trace
# names the system.
NUBIRA_TRACE=true run "$home" cluster-config cluster-1
kubeconfig_file() {
  status_is 0 || return 1
  local last path
  last=$(tail -n 1 "$work/out")
  [[ $last == "$kubeconfig_line$absolute_start"* ]] || { echo "last line: $last"; return 1; }
  path=${last#"$kubeconfig_line"}
  [[ $path != *"$other_separator"* ]] || { echo "a \"$other_separator\" in $path"; return 1; }
  path=$(host_path "$path")
  [[ -f $path ]] && grep -q 'apiVersion' "$path" || { echo "not the configuration: $path"; return 1; }
  [[ $(dirname "$path") == "$home/.nubira/plugins/pelorin-service/clusters/cluster-1" ]] || { echo "not in the cluster's folder: $path"; return 1; }
}
check "cluster-config ends with ${kubeconfig_line}<the file from the archive>" kubeconfig_file
check "the trace names the system $system_name" grep -q "^Current OS version detected: $system_name\$" "$work/err"

# cluster-config --merge: KUBECONFIG is a list, and only its first file
# changes; the CA goes into the entry.
kube=$work/kube
mkdir -p "$kube"
printf 'apiVersion: v1\nkind: Config\nclusters: []\ncontexts: []\nusers: []\n' >"$kube/second"
cp "$kube/second" "$kube/second.before"
KUBECONFIG="$(plugin_path "$kube/first")$list_separator$(plugin_path "$kube/second")" \
  run "$home" cluster-config cluster-1 --merge
merged_first_file() {
  status_is 0 || return 1
  ! grep -q 'KUBECONFIG' "$work/out" && grep -Eq 'current-context: "?cluster-1"?' "$kube/first" &&
    grep -q 'certificate-authority-data: ' "$kube/first" && ! grep -q 'certificate-authority: ' "$kube/first" ||
    { cat "$work/out" "$kube/first"; return 1; }
  cmp "$kube/second" "$kube/second.before"
}
check "cluster-config --merge into the first of two KUBECONFIG files separated by \"$list_separator\"" merged_first_file

# cluster-config --merge into a target that is missing (made with its
# folder), not YAML, or locked by another program (each in a folder of its
# own, so that a left-over temporary file shows).
merge_into() {  # target file, then what it holds before ("-": leave it as it is)
  local target=$1 content=$2
  if [[ $content != - ]]; then mkdir -p "$(dirname "$target")" && printf '%s' "$content" >"$target"; fi
  KUBECONFIG=$(plugin_path "$target") run "$home" cluster-config cluster-1 --merge
}
folder_holds() {  # the files that the folder of the first one holds, and nothing else
  local folder
  folder=$(dirname "$1")
  [[ $(find "$folder" -mindepth 1 | sort) == $(printf '%s\n' "$@" | sort) ]] || { ls -la "$folder"; return 1; }
}
failed_naming() {  # the run's message (a Windows path holds backslashes: no pattern), then the files its folder must hold
  status_is 1 || return 1
  grep -qF -- "$1" "$work/out" || { echo "no '$1' in:"; cat "$work/out" "$work/err"; return 1; }
  shift
  folder_holds "$@"
}
merge_into "$kube/new/folder/config" -
created_target() {
  status_is 0 && grep -Eq 'current-context: "?cluster-1"?' "$kube/new/folder/config" &&
    folder_holds "$kube/new/folder/config"
}
check "cluster-config --merge creates a missing target and its folder" created_target
merge_into "$kube/broken/config" $'clusters: [\n'
broken_left_alone() {
  failed_naming "The kubeconfig file $(plugin_path "$kube/broken/config") is not valid: " "$kube/broken/config" &&
    [[ $(<"$kube/broken/config") == 'clusters: [' ]]
}
check "cluster-config --merge leaves a target that is not YAML alone" broken_left_alone
printf 'held by another program' >"$kube/locked.lock.content"
mkdir -p "$kube/locked"
cp "$kube/second.before" "$kube/locked/config"
cp "$kube/locked.lock.content" "$kube/locked/config.lock"
merge_into "$kube/locked/config" -
locked_left_alone() {
  failed_naming "The lock file $(plugin_path "$kube/locked/config").lock exists" \
    "$kube/locked/config" "$kube/locked/config.lock" &&
    cmp "$kube/locked/config" "$kube/second.before" && cmp "$kube/locked/config.lock" "$kube/locked.lock.content"
}
check "cluster-config --merge changes nothing while another program holds the lock" locked_left_alone

# --kubeconfig with a path of the system's own form (a drive letter on
# Windows), --context and --no-switch; cluster-rm --kubeconfig then takes out
# what that merge wrote and nothing else.
chosen=$kube/chosen/config
mkdir -p "$kube/chosen"
cp "$kube/second.before" "$chosen"
run "$home" cluster-config cluster-1 --merge --kubeconfig "$(plugin_path "$chosen")" --context life --no-switch
merged_into_chosen() {
  status_is 0 && grep -q 'name: "life"' "$chosen" && grep -q 'name: "life/' "$chosen" &&
    ! grep -q 'current-context' "$chosen" || { cat "$work/out" "$work/err" "$chosen"; return 1; }
}
check "cluster-config --merge --kubeconfig <$(plugin_path "$chosen")> --context --no-switch" merged_into_chosen
# What the merge writes may not mix with the user's own entries: the exec
# entry names the cluster after "--"; an entry of the same name in a later
# file of KUBECONFIG is a clash; a downloaded context that names a user the
# download does not hold (it would borrow the user's own) is refused.
exec_after_dashes() { grep -Pzq -- '- "cluster-token"\n *- "--"\n *- "cluster-1"\n' "$kube/first" || { cat "$kube/first"; return 1; }; }
check "cluster-config --merge: the exec entry puts -- before the cluster" exec_after_dashes
mkdir -p "$kube/clash"
printf 'contexts: [{name: cluster-1, context: {cluster: mine, user: me}}]\n' >"$kube/clash/second"
cp "$kube/clash/second" "$kube/clash/second.before"
KUBECONFIG="$(plugin_path "$kube/clash/first")$list_separator$(plugin_path "$kube/clash/second")" \
  run "$home" cluster-config cluster-1 --merge
clash_in_second_file() {
  failed_naming "The kubeconfig file $(plugin_path "$kube/clash/second") (in KUBECONFIG) already has a context entry named \"cluster-1\"" \
    "$kube/clash/second" "$kube/clash/second.before" && cmp "$kube/clash/second" "$kube/clash/second.before"
}
check "cluster-config --merge: an entry of the name in a later KUBECONFIG file is a clash" clash_in_second_file
mkdir -p "$kube/borrow"
printf 'users: [{name: alice@example.com, user: {token: alices-own}}]\n' >"$kube/borrow/config"
cp "$kube/borrow/config" "$kube/borrow.before"
jq -n '{path: "/v1/clusters/cluster-1/config", times: 1, archive: [{name: "kubeConfig-1/"},
    {name: "kubeConfig-1/kube-config-borrow.yml", content: "clusters: [{name: cluster-1, cluster: {server: \"https://127.0.0.1:1\"}}]\ncontexts: [{name: cluster-1, context: {cluster: cluster-1, user: alice@example.com}}]\ncurrent-context: cluster-1\n"}]}' |
  curl -sf -X POST --data-binary @- "$service/_sim/faults" >/dev/null
merge_into "$kube/borrow/config" -
borrowed_user_refused() {
  failed_naming 'refers to a user "alice@example.com" it does not hold' "$kube/borrow/config" &&
    cmp "$kube/borrow/config" "$kube/borrow.before"
}
check "cluster-config --merge refuses a context that names a user the download does not hold" borrowed_user_refused

# An archive whose entries would land outside the folder it unpacks to is
# refused as a whole: nothing is written outside the cluster's folder and
# the configuration in use stays.
cluster_folder=$home/.nubira/plugins/pelorin-service/clusters/cluster-1
snapshot() { (cd "$cluster_folder/.." && find . -type f -exec md5sum {} + | sort); }
serve_archive() {  # the hostile entry, beside a configuration of its own
  jq -n --arg name "$1" '{path: "/v1/clusters/cluster-1/config", times: 1, archive: [
      {name: $name, content: "written by a hostile archive"},
      {name: "kubeConfig-1/"},
      {name: "kubeConfig-1/kube-config-hostile.yml", content: "apiVersion: v1\nkind: Config\ncurrent-context: hostile\n"}]}' |
    curl -sf -X POST --data-binary @- "$service/_sim/faults" >/dev/null
}
refused() {  # the run for $entry
  status_is 1 && grep -q '^FAILED' "$work/out" &&
    grep -qF "Archive entry \"$entry\" does not lie inside" "$work/out" || { cat "$work/out"; return 1; }
  snapshot | diff "$work/before" - || { echo "the clusters folder changed"; return 1; }
}
plain() {
  status_is 0 && grep -q 'current-context: hostile' "$cluster_folder/kube-config-hostile.yml" || return 1
  [[ -z $(find "$cluster_folder/.." -name '*hostile*' -not -path "$cluster_folder/*") ]]
}
column=1
[[ $platform == windows ]] && column=2
for ((i = 0; i < ${#hostile_entries[@]}; i += 3)); do
  entry=${hostile_entries[i]}
  expected=${hostile_entries[i + column]}
  snapshot >"$work/before"
  serve_archive "$entry"
  run "$home" cluster-config cluster-1
  if [[ $expected == refused ]]; then
    check "an archive entry \"$entry\" refused, the configuration in use kept" refused
  else
    check "an archive entry \"$entry\" is an ordinary name inside the folder" plain
  fi
done
written_outside() {
  local places=("$work" /abs.yml /evil.yml ${system_drive:+"$system_drive"})
  local found
  found=$(find "${places[@]}" -maxdepth 4 \( -name 'evil.yml' -o -name 'abs.yml' -o -name 'x.yml' \) 2>/dev/null)
  [[ -z $found ]] || { echo "written outside: $found"; return 1; }
}
check "nothing of a hostile archive written outside the clusters folder" written_outside

# Archives far larger in entries or depth than a configuration: refused
# before anything is unpacked, or, within the limits but without a
# configuration, unpacked and removed again however long its paths. Either
# way the configuration in use stays and the run's own folder is gone.
serve_entries() {  # a jq expression for the archive's entries
  jq -n "{path: \"/v1/clusters/cluster-1/config\", times: 1, archive: ($1)}" |
    curl -sf -X POST --data-binary @- "$service/_sim/faults" >/dev/null
}
nothing_left() {  # the start of the run's message
  status_is 1 && grep -qF -- "$1" "$work/out" || { cat "$work/out" "$work/err"; return 1; }
  snapshot | diff "$work/before" - || { echo "the clusters folder changed"; return 1; }
  local left
  left=$(find "$cluster_folder/.." -mindepth 1 -maxdepth 1 -name '.kubeConfig-*')
  [[ -z $left ]] || { echo "the run's folder is left: $left"; return 1; }
}
snapshot >"$work/before"
serve_entries '[{name: "kubeConfig-1/"}, {name: "kubeConfig-1/kube.yml", content: "x"},
  {name: ("kubeConfig-1/" + ([range(30) | "level\(.)"] | join("/")) + "/")}]'
run "$home" cluster-config cluster-1
check "an archive 31 levels deep refused, nothing left" nothing_left 'lies 31 levels deep, more than 16, the limit'
serve_entries '[{name: "kubeConfig-1/"}] + [range(1001) | {name: "kubeConfig-1/\(.)/"}]'
run "$home" cluster-config cluster-1
check "an archive of 1002 entries refused, nothing left" nothing_left 'The archive holds 1002 entries, more than 1000'
serve_entries '[range(1; 15) as $depth | range(40) as $i |
  {name: ("kubeConfig-1/" + ([range($depth) | "a-folder-name-of-sixty-characters-to-make-the-path-long-\(.)"] | join("/")) + "/f\($i)"),
   content: "x"}]'
run "$home" cluster-config cluster-1
check "an archive of names up to 900 characters refused, nothing left" nothing_left 'bytes, more than 160, the limit'
curl -sf -X DELETE "$service/_sim/faults" >/dev/null

# The system's locale (Wine takes it from LANG), then the host's (its Cloud
# Foundry settings file, which wins), each giving the handshake in that
# language.
locale_home=$work/locale-home
mkdir -p "$locale_home"
LANG=de_DE.UTF-8 both "$locale_home" SendMetadata
check "the system locale de_DE" eval "out_has 'Plug-in f' && like_linux"
mkdir -p "$locale_home/.nubira/.cf"
printf '{"ConfigVersion":3,"Locale":"fr_FR"}' >"$locale_home/.nubira/.cf/config.json"
LANG=de_DE.UTF-8 both "$locale_home" SendMetadata
check "the host's locale fr_FR over the system's" eval "out_has 'Plug-in pour' && like_linux"

# A home folder whose name is not ASCII: a first run creates and saves the
# settings there, later runs read them and download a configuration into it,
# all under that very name (read in another code page, the name would make
# a second folder beside it).
unicode_home=$work/Jürgen山田
mkdir -p "$unicode_home"
run "$unicode_home" api "$service"
unicode_first_run() {
  succeeded || return 1
  grep -qF "\"api-endpoint\": \"$service\"" "$unicode_home/.nubira/plugins/pelorin-service/config.json" &&
    [[ -f $unicode_home/.nubira/.cf/config.json ]] || { find "$unicode_home"; return 1; }
}
check "a home folder with non-ASCII characters: the first run saves its settings there" unicode_first_run
mkdir -p "$unicode_home/.nubira/.cf"
cp "$home/.nubira/config.json" "$unicode_home/.nubira/config.json"
cp "$home/.nubira/.cf/config.json" "$unicode_home/.nubira/.cf/config.json"
run "$unicode_home" clusters
check "a home folder with non-ASCII characters: its settings read" eval "succeeded && out_has '^cluster-1 '"
run "$unicode_home" cluster-config cluster-1
unicode_download() {
  status_is 0 || return 1
  local path
  path=$(host_path "$(shell_value "$(tail -n 1 "$work/out")")")
  [[ -f $path && $(dirname "$path") == "$unicode_home/.nubira/plugins/pelorin-service/clusters/cluster-1" ]] ||
    { echo "printed: $path"; return 1; }
}
check "a home folder with non-ASCII characters: cluster-config writes into it" unicode_download
check "a home folder with non-ASCII characters: no folder of another name beside it" \
  eval '[[ $(find "$work" -mindepth 1 -maxdepth 1 -name "J*") == "$unicode_home" ]]'

# A cluster name holding the separator of KUBECONFIG's list (or, for
# cmd.exe, a "%") is written another way in the folder's name, so that the
# printed value is one whole path.
one_path() {  # the last line set KUBECONFIG to one existing configuration file
  status_is 0 || return 1
  local value entries
  value=$(shell_value "$(tail -n 1 "$work/out")")
  IFS=$list_separator read -r -a entries <<<"$value"
  ((${#entries[@]} == 1)) || { echo "split at \"$list_separator\": $value"; return 1; }
  [[ $platform == linux || $value != *%* ]] || { echo "a \"%\" in $value"; return 1; }
  grep -q 'apiVersion' "$(host_path "$value")" || { echo "not the configuration: $value"; return 1; }
}
for name in "${split_names[@]}"; do
  run "$home" cluster-create --name "$name"
  run "$home" cluster-config "$name"
  check "cluster-config \"$name\" prints one path" one_path
done

# cluster-config --merge without KUBECONFIG writes the file kubectl reads:
# HOME's .kube/config when that exists (on Windows, kubectl looks there
# before HOMEDRIVE+HOMEPATH and USERPROFILE, the profile folder Wine sets).
kube_home=$work/kube-home
mkdir -p "$kube_home/.kube"
cp "$kube/second.before" "$kube_home/.kube/config"
profile_configs() { [[ -z $system_drive ]] || find "$system_drive/users" -path '*/.kube/config' 2>/dev/null | sort; }
profile_configs >"$work/profile-configs.before"
with_home "$kube_home" run "$home" cluster-config cluster-1 --merge
kubectl_home_target() {
  status_is 0 && grep -Eq 'current-context: "?cluster-1"?' "$kube_home/.kube/config" || { cat "$work/out"; return 1; }
  profile_configs | cmp - "$work/profile-configs.before" || { echo "written into the profile folder"; return 1; }
}
check "cluster-config --merge without KUBECONFIG writes HOME's .kube/config" kubectl_home_target

# A reader that stops reading (`| head -c 1`) ends the command quietly with
# its own status. Far more table than a pipe buffers, so writes meet the
# closed pipe.
start_sim "$work/pipe-port" --clusters 1000 --workers 1
pipe_port=$sim_port
pipe_home=$work/pipe-home
login "$pipe_home" "http://api.localhost:$pipe_port"
set +e
NUBIRA_HOME=$(plugin_path "$pipe_home") NUBIRA_PLUGIN_NAMESPACE=pel PELORIN_API_ENDPOINT_DEFAULT="http://127.0.0.1:$pipe_port" \
  run_plugin clusters 2>"$work/err" </dev/null | head -c 1 >/dev/null
echo "${PIPESTATUS[0]}" >"$work/status"
set -e
check "a closed standard output ends the command quietly" eval 'status_is 0 && [[ ! -s $work/err ]]'

# HTTPS with a test certificate authority given as a CA file: an expired IAM
# token is renewed over TLS and stored. Wine's Schannel checks names only
# for host names, so the service is reached as localhost.
tls=$work/tls
mkdir -p "$tls"
make_ca() {  # name
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=pelorin test $1" \
    -keyout "$tls/$1.key" -out "$tls/$1.pem" 2>/dev/null
}
make_ca ca
make_ca other
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost,DNS:api.localhost,DNS:iam.localhost,DNS:uaa.localhost\n' >"$tls/san.ext"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
  -extfile "$tls/san.ext" -out "$tls/server.pem" 2>/dev/null
start_sim "$work/tls-port" --clusters 1 --workers 1 --cert "$tls/server.pem" --key "$tls/server.key"
tls_port=$sim_port
tls_home=$work/tls-home
SSL_CERT_FILE=$tls/ca.pem login "$tls_home" "https://api.localhost:$tls_port"
iam_token() { jq -r .IAMToken "$tls_home/.nubira/config.json"; }
# The stored access token is replaced by one that expired a minute ago.
expired=$(curl -sf --cacert "$tls/ca.pem" -X POST --data '{"lifetime": -60}' "https://localhost:$tls_port/_sim/tokens" |
  jq -r .access_token)
jq --arg token "Bearer $expired" '.IAMToken = $token' "$tls_home/.nubira/config.json" >"$work/config.json"
mv "$work/config.json" "$tls_home/.nubira/config.json"
tls_run() {  # CA file, then the command
  local ca=$1; shift
  PELORIN_API_ENDPOINT_DEFAULT="https://localhost:$tls_port" PELORIN_PLATFORM_HOST="api.localhost:$tls_port" \
    SSL_CERT_FILE="$(plugin_path "$ca")" run "$tls_home" "$@"
}
# The renewal's reasons go to a trace file (secrets masked), shown when the
# check fails: the user's message alone does not say why a renewal failed.
NUBIRA_TRACE=$(plugin_path "$work/tls-trace.log") tls_run "$tls/ca.pem" workers cluster-1
check "HTTPS with a CA file" eval 'succeeded || { cat "$work/tls-trace.log"; false; }'
after=$(iam_token)
check "an expired IAM token renewed and stored" test -n "$expired" -a "$after" != "Bearer $expired" -a "$after" != null
tls_run "$tls/other.pem" workers cluster-1
check "a certificate from another authority refused" eval "status_is 1 && out_has '^FAILED'"

# Waiting: a stand-in whose clusters take a second to provision.
start_sim "$work/wait-port" --provision-seconds 1
wait_port=$sim_port
wait_home=$work/wait-home
login "$wait_home" "http://api.localhost:$wait_port"
wait_run() {
  PELORIN_API_ENDPOINT_DEFAULT="http://127.0.0.1:$wait_port" PELORIN_PLATFORM_HOST="api.localhost:$wait_port" \
    PELORIN_PLUGIN_REPO_URL="http://127.0.0.1:$wait_port/nb/list/pelorin-service" run "$wait_home" "$@"
}
wait_run cluster-create --name waited --workers 2 --wait
waited_until_ready() {
  status_is 0 && out_has '^The cluster waited is ready, with 2 workers' &&
    grep -q '^Waiting for waited: deploying, 0/2 workers ready' "$work/err" &&
    ! grep -q $'\x1b' "$work/err" && ! grep -q '^Waiting' "$work/out"
}
check "cluster-create --wait: ready, progress on standard error without control sequences" waited_until_ready
curl -sf -X POST --data '{"action": "provision-fail", "message": "no capacity"}' \
  "http://127.0.0.1:$wait_port/_sim/faults" >/dev/null
wait_run worker-add waited 1 --wait
check "a worker that fails to provision ends the wait with status 1" \
  eval "status_is 1 && out_has 'provision_failed: no capacity'"
curl -sf -X DELETE "http://127.0.0.1:$wait_port/_sim/faults" >/dev/null
curl -sf -X POST --data '{"action": "deploy-stall"}' "http://127.0.0.1:$wait_port/_sim/faults" >/dev/null
wait_run cluster-create --name stalled --wait --timeout 2s
check "a wait that runs out of time ends with status 4" eval "status_is 4 && out_has '^Timed out after 2s waiting for stalled'"

# Renewals side by side: five credentials at once with an expired login,
# against a token service that takes each refresh token once. One run
# renews under the renewal lock; the others wait for it and use its token.
start_sim "$work/renew-port" --clusters 1 --single-use-refresh
renew_port=$sim_port
renew_home=$work/renew-home
login "$renew_home" "http://api.localhost:$renew_port"
expired=$(curl -sf -X POST --data '{"lifetime": -60}' "http://127.0.0.1:$renew_port/_sim/tokens")
jq --arg token "Bearer $(jq -r .access_token <<<"$expired")" '.IAMToken = $token' \
  "$renew_home/.nubira/config.json" >"$work/config.json"
mv "$work/config.json" "$renew_home/.nubira/config.json"
curl -sf -X DELETE "http://127.0.0.1:$renew_port/_sim/requests" >/dev/null
renew_pids=()
for i in 1 2 3 4 5; do
  NUBIRA_HOME=$(plugin_path "$renew_home") NUBIRA_PLUGIN_NAMESPACE=pel \
    PELORIN_API_ENDPOINT_DEFAULT="http://127.0.0.1:$renew_port" PELORIN_PLATFORM_HOST="api.localhost:$renew_port" \
    PELORIN_PLUGIN_REPO_URL="http://127.0.0.1:$renew_port/nb/list/pelorin-service" \
    run_plugin cluster-token cluster-1 >"$work/renew-$i.out" 2>"$work/renew-$i.err" </dev/null &
  renew_pids+=($!)
done
renew_failed=0
for pid in "${renew_pids[@]}"; do wait "$pid" || renew_failed=$((renew_failed + 1)); done
one_renewal() {
  local renewals stored
  renewals=$(curl -sf "http://127.0.0.1:$renew_port/_sim/requests" |
    jq '[.[] | select(.method == "POST" and .path == "/oidc/token")] | length')
  stored=$(jq -r .IAMToken "$renew_home/.nubira/config.json")
  ((renew_failed == 0)) || { echo "$renew_failed of 5 runs failed"; cat "$work"/renew-*.err; return 1; }
  [[ $renewals == 1 ]] || { echo "$renewals renewals reached the token service"; return 1; }
  for i in 1 2 3 4 5; do
    [[ $(jq -r .status.token "$work/renew-$i.out") == "${stored#Bearer }" ]] || { echo "run $i: another token"; return 1; }
  done
}
check "concurrent renewals: one reaches the token service, every run gets its token" one_renewal

# Last, since it deletes cluster-1: cluster-rm --kubeconfig with the
# system's own path takes out the entries the merge above wrote there, and
# the cluster's downloaded folder.
cp "$chosen" "$kube/chosen.merged"
run "$home" cluster-rm cluster-1 -f --kubeconfig "$(plugin_path "$chosen")"
removed_from_chosen() {
  status_is 0 && ! grep -q 'life' "$chosen" && grep -q 'clusters: \[\]' "$chosen" &&
    [[ ! -e $home/.nubira/plugins/pelorin-service/clusters/cluster-1 ]] ||
    { cat "$work/out" "$work/err" "$chosen"; return 1; }
}
check "cluster-rm --kubeconfig <$(plugin_path "$chosen")> removes what the merge wrote there" removed_from_chosen

if ((failures)); then
  echo "$failures whole-process check(s) of the $platform build failed" >&2
  exit 1
fi
