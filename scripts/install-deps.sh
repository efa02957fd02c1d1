#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Folianto need, when missing.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  libgtkmm-3.0-dev libboost-regex-dev libcsv-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils libx11-dev imagemagick
  clang libclang-rt-14-dev
  desktop-file-utils appstream groff man-db lintian dpkg-dev file
  libwayland-dev weston dbus at-spi2-core python3-pyatspi
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
