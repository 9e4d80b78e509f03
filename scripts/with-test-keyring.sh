#!/usr/bin/env bash
# Runs a command with a throw-away gnome-keyring Secret Service on the current D-Bus session
# (start it under `dbus-run-session`). The keyring lives in a temporary folder that is removed
# afterwards; the daemon ends with the D-Bus session.
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "with-test-keyring: no D-Bus session; run it as: dbus-run-session -- bash $0 <command>" >&2
  exit 2
fi
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home/data"
export XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# --unlock reads a password from standard input and creates the login keyring with it, unlocked,
# so libsecret stores and reads without a prompt. An empty password does not work (the daemon then
# asks through a prompter that cannot show), so the keyring gets a random one.
password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
# Tests that lock the keyring unlock it again with this password, kept only for the run.
(umask 077 && printf '%s' "$password" >"$keyring_home/password")
unset password
export QUORVEL_SECRET_SERVICE_AVAILABLE=1
export QUORVEL_TEST_KEYRING_PASSWORD_FILE="$keyring_home/password"
"$@"
