#!/usr/bin/env bash
# Runs the credential-store integration tests in a throw-away session: a temporary HOME and
# XDG_RUNTIME_DIR, no display, and (depending on MODE) a private D-Bus session bus with a
# keyring daemon of its own. The user's own session and keyring are never touched.
#
#   run_keyring_tests.sh MODE TEST_BINARY
#
#   secret-service  a private session bus with an unlocked gnome-keyring-daemon
#   no-dbus         no session bus at all
#   unresponsive    a private session bus whose keyring daemon is stopped, so it never answers
set -euo pipefail

mode=${1:?mode}
binary=${2:?test binary}

for tool in dbus-run-session gnome-keyring-daemon gdbus secret-tool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: run scripts/setup-deps" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
# Nothing may lead to the real session: no bus address, no display to autolaunch a bus on,
# no desktop hint that would pick another keychain backend, default XDG folders under HOME.
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY \
  XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION \
  XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME \
  GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
# The test binary refuses to touch a keyring unless it runs in here.
export ORVANTA_KEYRING_SANDBOX=1
password=orvanta-test-keyring

case "$mode" in
  secret-service)
    dbus-run-session -- sh -c '
      printf %s "$1" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      exec "$2" --gtest_filter="SecretService.*"' sh "$password" "$binary"
    ;;
  no-dbus)
    "$binary" --gtest_filter='NoSessionBus.*'
    ;;
  unresponsive)
    dbus-run-session -- bash -c '
      set -u
      printf %s "$1" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
      daemon=$!
      # Stop it only once it owns the Secret Service name, so requests reach it and wait.
      gdbus wait --session --timeout 30 org.freedesktop.secrets
      kill -STOP "$daemon"
      status=0
      ORVANTA_STOPPED_KEYRING_PID=$daemon "$2" --gtest_filter="UnresponsiveStore.*" || status=$?
      kill -CONT "$daemon" 2>/dev/null || true
      kill "$daemon" 2>/dev/null || true
      wait "$daemon" 2>/dev/null || true
      exit "$status"' bash "$password" "$binary"
    ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
