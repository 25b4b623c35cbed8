#!/usr/bin/env bash
# make demo: installs the client into build/demo/install/, then
#  - without a display: runs the scripted exam (demo-run, tests/e2e/DemoRun.cpp) on a private
#    desktop (Xvfb + openbox + xcompmgr + panel, session bus, IBus with Debian's pinyin engine,
#    prosody, the simulated platform, the blink clip as the camera), prints a table of the stages and keeps a picture of each in
#    build/demo/shots/; exits 1 when a stage failed;
#  - with a display: starts the simulated platform and a throwaway prosody and runs the client on
#    that display for the candidate to use (the blink clip as its camera); the proctor's orders come from proctor-send in another
#    terminal (the demo prints the command lines).
# DEMO_CHECK=1 turns the environment check on; DEMO_EXAM_PAGES=DIR (with a display) serves DIR as
# the exam site instead of the simulator's pages. Ctrl+C stops everything the demo started.
set -euo pipefail
# With a display the whole demo runs under a private session bus that ends with it.
if [ -n "${DISPLAY:-}" ] && [ -z "${TAVRO_DEMO_BUS:-}" ]; then
  export TAVRO_DEMO_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BUILD=$(cd "$BUILD" && pwd)
DEMO="$BUILD/demo"
rm -rf "$DEMO"
mkdir -p "$DEMO"
echo "demo: installing the client into $DEMO/install/"
cmake --install "$BUILD" --prefix "$DEMO/install" >/dev/null
check=()
[ "${DEMO_CHECK:-0}" = 1 ] && check=(--check)

# Everything runs under a private session bus that ends with the demo, so nothing autolaunches a
# bus of its own (a dbus-launch left behind). The demo's programs die with it.
if [ -z "${DISPLAY:-}" ]; then
  echo "demo: no display: the scripted exam on a private desktop (each stage has its limit; Ctrl+C stops it)"
  set +e
  TAVRO_E2E_OUTPUT="$DEMO" timeout --kill-after=10 "${DEMO_TIMEOUT:-900}" \
    dbus-run-session -- "$BUILD/bin/demo-run" --install "$DEMO/install" --shots "$DEMO/shots" "${check[@]}" ${DEMO_DOCS:+--docs "$DEMO_DOCS"}
  rc=$?
  set -e
  echo "demo: pictures of the stages in $DEMO/shots/, the program's logs in $DEMO/install/log/,"
  echo "demo: its output and prosody's log in $DEMO/e2e/"
  [ "$rc" = 124 ] && echo "demo: the demo ran past ${DEMO_TIMEOUT:-900} s and was stopped"
  exit "$rc"
fi

echo "demo: display $DISPLAY: the client opens there for you to use"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "demo: stopped everything it started"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  return 1
}

# An IBus daemon of the demo's own with Debian's pinyin engine (ibus-libpinyin), for the client
# only: the desktop's own input methods are left alone. Its engine list is a keyfile; the engine
# waits for a configuration service (never ready with --config=disable), so memconf provides it.
export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$DEMO/config" IBUS_ADDRESS="unix:path=$DEMO/ibus.sock"
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
printf "[desktop/ibus/general]\npreload-engines=['libpinyin']\n" >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
ibus-daemon --panel=disable --emoji-extension=disable --config=/usr/libexec/ibus-memconf --cache=refresh --address="$IBUS_ADDRESS" \
  >"$DEMO/ibus.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do ibus list-engine 2>/dev/null | grep -q libpinyin && break; sleep 0.1; done
if ibus list-engine 2>/dev/null | grep -q libpinyin; then
  echo "demo: IBus with the pinyin engine at $IBUS_ADDRESS, log $DEMO/ibus.log"
else
  echo "demo: IBus did not list the pinyin engine (is ibus-libpinyin installed?); the input-method check will say so"
fi

# A throwaway prosody for the IM channel: loopback only, TLS required as in production, its own
# self-signed certificate, configuration, accounts and log in build/demo/prosody/.
PROS="$DEMO/prosody"
DOMAIN=im.tavro.test
mkdir -p "$PROS/data"
IM_PORT=$(free_port)
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=$DOMAIN" \
  -addext "subjectAltName=DNS:$DOMAIN" -keyout "$PROS/key.pem" -out "$PROS/cert.pem" >"$PROS/openssl.txt" 2>&1
run_as_root=false
[ "$(id -u)" = 0 ] && run_as_root=true
cat >"$PROS/prosody.cfg.lua" <<CFG
run_as_root = $run_as_root
daemonize = false
pidfile = "$PROS/prosody.pid"
data_path = "$PROS/data"
certificates = "$PROS/"
interfaces = { "127.0.0.1" }
local_interfaces = { "127.0.0.1" }
c2s_ports = { $IM_PORT }
c2s_direct_tls_ports = { }
s2s_ports = { }
http_ports = { }
https_ports = { }
log = { info = "$PROS/prosody.log" }
authentication = "internal_plain"
storage = "internal"
modules_enabled = { "roster"; "saslauth"; "tls"; "ping"; "disco"; "offline"; "posix" }
modules_disabled = { "s2s"; "admin_socket" }
c2s_require_encryption = true
ssl = { key = "$PROS/key.pem"; certificate = "$PROS/cert.pem" }
VirtualHost "$DOMAIN"
CFG
prosody --config "$PROS/prosody.cfg.lua" >"$PROS/stdout.txt" 2>&1 &
pids+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$IM_PORT") 2>/dev/null && break; sleep 0.1; done
echo "demo: prosody on 127.0.0.1:$IM_PORT (domain $DOMAIN), log $PROS/prosody.log"

# The simulated platform writes the installation's settings.ini (with [im]) and conf_ini/.
PROCTOR_PASSWORD="proctor-$$-$RANDOM$RANDOM"
sim_check=()
[ "${DEMO_CHECK:-0}" = 1 ] && sim_check=(--config start.environment_check=1)
# DEMO_EXAM_PAGES=DIR: the institution's own exam pages as the exam site (docs/integration.md).
[ -n "${DEMO_EXAM_PAGES:-}" ] && sim_check+=(--exam-pages "$(realpath "$DEMO_EXAM_PAGES")")
"$BUILD/bin/platform-sim" --write-install "$DEMO/install" --ports-file "$DEMO/sim-ports.json" \
  --config im.host=127.0.0.1 --config "im.port=$IM_PORT" --config "im.domain=$DOMAIN" \
  --config "im.ca_file=$PROS/cert.pem" --config im.proctor_user=proctor --config "im.proctor_password=$PROCTOR_PASSWORD" \
  --config login.verify_nth=1 "${sim_check[@]}" >"$DEMO/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$DEMO/sim-ports.json" ] && break; sleep 0.1; done
HTTP_BASE=$(grep -o '"http_base":"[^"]*"' "$DEMO/sim-ports.json" | cut -d'"' -f4)
echo "demo: simulated platform at $HTTP_BASE, log $DEMO/sim.log"

# The IM accounts of the platform's users, and the proctor's.
curl -fsS "$HTTP_BASE/sim/users" | grep -o '"im_user":"[^"]*"\|"im_password":"[^"]*"' | cut -d'"' -f4 |
  while read -r user && read -r password; do
    prosodyctl --config "$PROS/prosody.cfg.lua" register "$user" "$DOMAIN" "$password" >>"$PROS/prosodyctl.txt" 2>&1
  done
prosodyctl --config "$PROS/prosody.cfg.lua" register proctor "$DOMAIN" "$PROCTOR_PASSWORD" >>"$PROS/prosodyctl.txt" 2>&1
(umask 077; echo "$PROCTOR_PASSWORD" >"$PROS/proctor-password")

# What the platform delivers with an installation: the unit's database, the input-method rules
# (the protected names of the pinyin engines), the face window's instructions.
I="$DEMO/install"
"$BUILD/bin/make-unit-db" --db "$I/UserExamInfo.db" --unit-id 1001 --unit-name "示范学校" \
  --token demo-token --third 0 --settings "$I/settings.ini" --force >/dev/null
allowed=""
for name in 拼音 智能拼音 "Intelligent Pinyin"; do
  allowed="${allowed:+$allowed|}$("$BUILD/bin/protect-value" --settings "$I/settings.ini" "$name")"
done
printf '[USE_INPUT]\r\nfield=%s\r\n[DEFAULT_INPUT]\r\nfield=%s\r\n' "$allowed" "$allowed" >"$I/config.ini"
printf '[info]\r\nfield_count=2\r\nfield_1=请正对摄像头，保持面部在画面中央\r\nfield_2=请按提示眨眼\r\n' >"$I/face_check_config.ini"
# The camera: the blink clip made from the face photograph, as in the demo without a display (a
# machine's own camera stays untouched).
"$BUILD/bin/demo-run" --camera-for "$I" || echo "demo: the face check will find no camera"

send="$BUILD/bin/proctor-send --host 127.0.0.1 --port $IM_PORT --domain $DOMAIN --ca-file $PROS/cert.pem --user proctor --password-file $PROS/proctor-password --to im10001"
cat <<TXT
demo: web login: student1 / Passw0rd! (the first login in the client's own login window asks for a
demo: verification code once). The proctor, from another terminal:
  $send \\
    --alert '{"alert":{"title":"监考提醒","msg":"请将面部保持在摄像头画面内","okTitle":"我知道了"},"data":{"id":1}}'
  $send \\
    --capture '{"enable":1,"funconfig":{"by":"proctor"}}'
demo: the program's logs: $I/log/; to stop: end the exam in the client (Ctrl+Q) or Ctrl+C here
TXT
XDG_RUNTIME_DIR="$DEMO/runtime" TAVRO_COMMON_APPDATA="$DEMO/appdata" bash -c 'mkdir -p -m 700 "$XDG_RUNTIME_DIR"; exec "$0"' "$I/TavroWebExamSystem" &
client=$!
pids+=($client)
wait "$client" || true
echo "demo: the client ended; its logs are in $I/log/"
