#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
  libcurl4-openssl-dev libexpat1-dev libsqlite3-dev zlib1g-dev libssl-dev
  libsecret-1-dev libplist-dev libicu-dev tzdata locales
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libxml2-utils openssl sqlite3 unzip
  dbus dbus-x11 gnome-keyring libsecret-tools
  xvfb xauth
  gocryptfs fuse3 squashfuse squashfs-tools zip libavahi-client-dev libxml2-dev qt6-svg-dev qt6-image-formats-plugins
  pkexec qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
