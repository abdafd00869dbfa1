#!/usr/bin/env bash
# Runs a command inside a throwaway desktop session: an Xvfb display with a window manager, a D-Bus
# session bus with a notification daemon and an unlocked keyring, and empty XDG folders. Everything
# started here ends with the session. The logs of the X server, the window manager, the
# notification daemon and the keyring stay in tests/artifacts/sessions/<session>/. An X server that
# does not answer is replaced by another, up to three tries; a session whose X server, window
# manager or notification daemon does not come up ends before its command and says which, with the
# end of that one's log.
set -euo pipefail

session="$(mktemp -d /tmp/pomizell-session.XXXXXX)"
logs="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/artifacts/sessions/$(basename "$session")"
mkdir -p "$logs"
export POMIZELL_SESSION_DIR="$session" POMIZELL_SESSION_LOGS="$logs"
export XDG_DATA_HOME="$session/data" XDG_CONFIG_HOME="$session/config"
export XDG_CACHE_HOME="$session/cache" XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
# A program that a fault ends leaves a core dump for the harness to show (tests/e2e/support/crash-report.mjs).
ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"

pids=()
cleanup() {
  # The harness notes here a window manager that it had to start again.
  [ -f "$session/restarted.pids" ] && mapfile -t -O "${#pids[@]}" pids <"$session/restarted.pids"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

# fail WHAT LOG: ends the session before its command runs, with the end of the log that tells why.
fail() {
  echo "desktop session: $1; the end of its log ($2):" >&2
  tail -n 30 "$2" >&2 || true
  exit 1
}

# wait_until SECONDS PID COMMAND...: true once COMMAND succeeds, false when SECONDS pass or the
# process PID ends first.
wait_until() {
  local tries=$(($1 * 10)) pid=$2
  shift 2
  for _ in $(seq "$tries"); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# stop PID: ends that process and waits for it, so that its display is free again.
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# start_x_server: one X server that answers, in DISPLAY and POMIZELL_X_SERVER_PID. The server takes
# a free display number itself and writes it out once it listens, so that two sessions that start
# together never share one display; one that then does not answer (another server took the display
# from under it) is stopped and another started, up to three times. Each try writes its lines to
# the one log.
x_server_tries=3
x_server_seconds="${POMIZELL_X_SERVER_SECONDS:-10}"
start_x_server() {
  local try pid
  for try in $(seq "$x_server_tries"); do
    echo "== desktop session: X server, try $try of $x_server_tries ($(date +%T.%N))" >>"$logs/xvfb.log"
    rm -f "$session/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/display" >>"$logs/xvfb.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    if wait_until "$x_server_seconds" "$pid" test -s "$session/display"; then
      DISPLAY=":$(cat "$session/display")"
      export DISPLAY
      if wait_until "$x_server_seconds" "$pid" xdpyinfo_answers; then
        # The benchmarks count the X server's CPU time with their programs'.
        export POMIZELL_X_SERVER_PID=$pid
        return 0
      fi
      echo "== desktop session: the X server on $DISPLAY did not answer in $x_server_seconds s" \
        >>"$logs/xvfb.log"
    else
      echo "== desktop session: the X server named no display in $x_server_seconds s" >>"$logs/xvfb.log"
    fi
    stop "$pid"
    unset 'pids[-1]'
  done
  return 1
}
xdpyinfo_answers() { xdpyinfo >/dev/null 2>&1; }
start_x_server ||
  fail "the X server (Xvfb) did not answer in $x_server_tries tries" "$logs/xvfb.log"

eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")

openbox --sm-disable >"$logs/openbox.log" 2>&1 &
pids+=($!)
openbox_pid=$!
# Found after everything on PATH, where a test can put a stand-in of its own.
PATH="$PATH:/usr/lib/notification-daemon" notification-daemon >"$logs/notifications.log" 2>&1 &
pids+=($!)
notifications_pid=$!
# An unlocked login keyring for the secret store. The daemon makes the login keyring only for a
# non-empty password; it stays in the foreground so that it ends with the session.
gnome-keyring-daemon --foreground --unlock --components=secrets \
  < <(printf 'pomizell-session') >"$logs/keyring.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -f "$XDG_DATA_HOME/keyrings/login.keyring" ] && break; sleep 0.1; done

# The window manager is up once its check window, named on the root window, names itself too.
window_manager_up() {
  local id
  id="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*')" &&
    xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$id"
}
wait_until 20 "$openbox_pid" window_manager_up ||
  fail "the window manager (openbox) is not up" "$logs/openbox.log"

notifications_up() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null |
    grep -q true
}
wait_until 20 "$notifications_pid" notifications_up ||
  fail "the notification daemon is not up" "$logs/notifications.log"

"$@"
