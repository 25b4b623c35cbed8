#!/usr/bin/env bash
# make demo: installs the client into build/demo/, starts the simulated exam platform (which
# writes the demo settings, conf_ini/ files and database into that folder), and runs the client
# against it. With no display, the client runs under a private Xvfb and a screenshot of the
# screen is saved every few seconds to build/demo/screens/; DEMO_SECONDS (default 60) ends it.
set -euo pipefail
# The client, the simulator and Xvfb run under a private session bus that ends with the demo, so
# nothing autolaunches a bus of its own (a dbus-launch left behind).
if [ -z "${TAVRO_DEMO_BUS:-}" ]; then
  export TAVRO_DEMO_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
DEMO="$BUILD/demo"
rm -rf "$DEMO"
cmake --install "$BUILD" --prefix "$DEMO" >/dev/null
mkdir -p "$DEMO/screens" "$DEMO/runtime"
chmod 700 "$DEMO/runtime"
export XDG_RUNTIME_DIR="$ROOT/$DEMO/runtime"
export TAVRO_COMMON_APPDATA="$ROOT/$DEMO/appdata"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

SIM="$BUILD/bin/platform-sim"
if [ -x "$SIM" ]; then
  # The environment check stays off in the demo (a virtual machine or a machine without a camera
  # stops there); DEMO_CHECK=1 turns it on, its probes asking the simulator.
  sim_check=()
  [ "${DEMO_CHECK:-0}" = 1 ] && sim_check=(--config start.environment_check=1)
  "$SIM" --write-install "$ROOT/$DEMO" --ports-file "$ROOT/$DEMO/sim-ports.json" "${sim_check[@]}" > "$DEMO/sim.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$DEMO/sim-ports.json" ] && break; sleep 0.1; done
  echo "demo: simulated platform running ($(cat "$DEMO/sim-ports.json" 2>/dev/null))"
else
  echo "demo: no simulated platform in this build"
fi

# What the platform delivers with an installation: the unit's encrypted database and the
# input-method rules (protected values of the pinyin engines' names).
"$BUILD/bin/make-unit-db" --db "$DEMO/UserExamInfo.db" --unit-id 1001 --unit-name "示范学校" \
  --token demo-token --third 0 --settings "$DEMO/settings.ini" --force >/dev/null
allowed="$("$BUILD/bin/protect-value" 拼音)|$("$BUILD/bin/protect-value" Pinyin)"
printf '[USE_INPUT]\r\nfield=%s\r\n[DEFAULT_INPUT]\r\nfield=%s\r\n' "$allowed" "$allowed" > "$DEMO/config.ini"
[ -f "$DEMO/face_check_config.ini" ] || printf '[system]\r\nname=示范学校\r\n' > "$DEMO/face_check_config.ini"

if [ -z "${DISPLAY:-}" ]; then
  disp=:$((90 + RANDOM % 100))
  Xvfb "$disp" -screen 0 1600x900x24 -nolisten tcp > "$DEMO/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=$disp
  sleep 1
  headless=1
else
  headless=0
fi

echo "demo: starting the client from $DEMO"
"$DEMO/TavroWebExamSystem" &
client=$!
if [ "$headless" = 1 ]; then
  end=$((SECONDS + ${DEMO_SECONDS:-60}))
  n=0
  while kill -0 "$client" 2>/dev/null && [ $SECONDS -lt $end ]; do
    sleep 3
    n=$((n + 1))
    if command -v import >/dev/null; then import -window root "$DEMO/screens/screen_$n.png" 2>/dev/null || true; fi
  done
  kill "$client" 2>/dev/null || true
fi
wait "$client" 2>/dev/null || true
echo "demo: client ended; logs in $DEMO/log/"
ls "$DEMO/log" 2>/dev/null || true
