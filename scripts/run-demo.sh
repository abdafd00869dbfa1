#!/usr/bin/env bash
# A demo of the program against a local stand-in of the game server: builds the program in its
# release form, starts the fake game server of the tests (tests/peers/game-server/, with the demo's
# answers of demo-routes.js) on a loopback address of its own, and starts the program on this
# desktop inside a private mount namespace where the server's host name resolves to that address
# and the stand-in's throwaway CA is trusted, as the end-to-end tests do. The program keeps its
# data, settings, cache and lock in a folder of the demo's own, removed at the end; quitting it
# (from the tray, or Ctrl-C here) ends the demo and everything it started.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target pomizell
program="$root/build/release/host/pomizell"
server_dir="$root/tests/peers/game-server"
identifier="$(node -p 'require("./config/build-settings.json").applicationIdentifier')"
server_host="$(node -p 'new URL(require("./config/build-settings.json").serverOrigin).host')"

say() { printf 'run-demo: %s\n' "$*" >&2; }

[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || {
  say "no desktop here (neither DISPLAY nor WAYLAND_DISPLAY is set)"
  exit 1
}
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
fi
# A program already running would take the demo's start as a second start and show itself.
if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$identifier" 2>/dev/null | grep -q true; then
  say "포미젤 is running on this desktop: quit it first, then start the demo again"
  exit 1
fi

# The server listens on port 443 and the namespace binds files over the system's: both need root,
# which sudo gives where the demo runs as a user; the program itself runs as that user.
as_root=()
if ((EUID != 0)); then
  as_root=(sudo --)
  # Asked here, once, before the server starts in the background.
  sudo -v
fi
user_id="$(id -u)" group_id="$(id -g)"

demo="$(mktemp -d "${TMPDIR:-/tmp}/pomizell-demo.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    "${as_root[@]}" kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$demo"
}
trap cleanup EXIT

"$server_dir/gen-cert.sh" "$demo/certs"
node "$server_dir/demo-routes.js" >"$demo/routes.json"
cat /etc/ssl/certs/ca-certificates.crt "$demo/certs/ca.pem" >"$demo/ca-certificates.crt"
# A loopback address other than 127.0.0.1, so that port 443 is free there.
address="127.$((RANDOM % 186 + 64)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
printf '%s\n%s\t%s www.%s\n' "$(cat /etc/hosts)" "$address" "$server_host" "$server_host" \
  >"$demo/hosts"

"${as_root[@]}" node "$server_dir/server.js" --cert "$demo/certs/server.pem" \
  --key "$demo/certs/server-key.pem" --routes "$demo/routes.json" --host "$address" --port 443 \
  >"$demo/server.out" 2>"$demo/server.log" &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$demo/server.out" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$demo/server.out" ] || {
  say "the stand-in of the game server did not start:"
  cat "$demo/server.log" >&2
  exit 1
}
say "the stand-in of the game server answers for $server_host on $address:443"

# The program's own folders, and its lock, inside the demo's folder; the desktop's sockets are
# named in full, since the runtime folder they sit in is no longer the program's.
mkdir -p "$demo/data" "$demo/config" "$demo/cache" "$demo/state" "$demo/runtime"
chmod 700 "$demo/runtime"
program_env=(
  HOME="$HOME"
  PATH="$PATH"
  LANG="${LANG:-C.UTF-8}"
  XDG_DATA_HOME="$demo/data"
  XDG_CONFIG_HOME="$demo/config"
  XDG_CACHE_HOME="$demo/cache"
  XDG_STATE_HOME="$demo/state"
  XDG_RUNTIME_DIR="$demo/runtime"
)
[ -z "${DISPLAY:-}" ] || program_env+=(DISPLAY="$DISPLAY")
[ -z "${XAUTHORITY:-}" ] || program_env+=(XAUTHORITY="$XAUTHORITY")
[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] ||
  program_env+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  case "$WAYLAND_DISPLAY" in
  /*) program_env+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY") ;;
  *) program_env+=(WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY") ;;
  esac
fi
if [ -z "${PULSE_SERVER:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
  program_env+=(PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native")
fi

say "starting 포미젤 (quit it from its tray menu, or press Ctrl-C here)"
say "for a reply in the bubble, enter any six digits as the access code in its settings"
# Inside the namespace: the hosts file and the CA bundle of the demo over the system's, then the
# program as the user who started the demo, with the environment named above (sudo keeps no other).
status=0
"${as_root[@]}" unshare -m --propagation private sh -c '
  mount --bind "$1" /etc/hosts && mount --bind "$2" /etc/ssl/certs/ca-certificates.crt &&
    shift 2 && exec "$@"' sh "$demo/hosts" "$demo/ca-certificates.crt" \
  setpriv --reuid="$user_id" --regid="$group_id" --init-groups -- \
  env "${program_env[@]}" "$program" || status=$?
say "포미젤 ended ($status); the stand-in and the demo's folder go with it"
exit "$status"
