#!/usr/bin/env bash
# Runs a command with a throw-away gnome-keyring Secret Service on the current D-Bus session.
# The keyring lives in a temporary folder that is removed afterwards.
set -euo pipefail
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home/data"
export XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The empty password unlocks (and creates) the login keyring without a prompt.
eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export QUORVEL_SECRET_SERVICE_AVAILABLE=1
"$@"
