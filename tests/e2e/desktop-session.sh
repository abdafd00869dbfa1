#!/usr/bin/env bash
# Runs a command inside a throwaway desktop session: an Xvfb display with a window manager, a D-Bus
# session bus with a notification daemon and an unlocked keyring, and empty XDG folders. Everything
# started here ends with the session.
set -euo pipefail

session="$(mktemp -d /tmp/pomizell-session.XXXXXX)"
export POMIZELL_SESSION_DIR="$session"
export XDG_DATA_HOME="$session/data" XDG_CONFIG_HOME="$session/config"
export XDG_CACHE_HOME="$session/cache" XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
# A program that a fault ends leaves a core dump for the harness to show (tests/e2e/crash-report.mjs).
ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

# The server takes a free display number itself and writes it out once it listens, so that two
# sessions that start together never share one display.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/display" >"$session/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
[ -s "$session/display" ] || { echo "Xvfb did not start:" >&2; cat "$session/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$session/display")"
export DISPLAY
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")

openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
/usr/lib/notification-daemon/notification-daemon >"$session/notifications.log" 2>&1 &
pids+=($!)
# An unlocked login keyring for the secret store. The daemon makes the login keyring only for a
# non-empty password; it stays in the foreground so that it ends with the session.
gnome-keyring-daemon --foreground --unlock --components=secrets \
  < <(printf 'pomizell-session') >"$session/keyring.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -f "$XDG_DATA_HOME/keyrings/login.keyring" ] && break; sleep 0.1; done

for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

"$@"
