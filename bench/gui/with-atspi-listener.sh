#!/usr/bin/env bash
# Runs a command on a private session bus with its own accessibility bus and a client listening
# to it as a screen reader does (atspi-listener.py). GTK's accessibility bridge (atk-bridge) is
# then on, and every event it sends has a taker:
#   dbus-run-session -- bench/gui/with-atspi-listener.sh xvfb-run -a build/bench/gui/folianto_window_bench
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ready=$(mktemp)
trap 'kill "${listener:-}" "${launcher:-}" 2>/dev/null || true; rm -f "$ready"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.05
done
/usr/bin/python3 "$here/atspi-listener.py" >"$ready" &
listener=$!
for _ in $(seq 200); do
  grep -q listening "$ready" && break
  sleep 0.05
done
unset NO_AT_BRIDGE
"$@"
