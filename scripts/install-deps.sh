#!/usr/bin/env bash
# Installs the Debian packages Folianto needs, when missing:
#   scripts/install-deps.sh run    what building and running the program need (make run)
#   scripts/install-deps.sh test   those and what the tests, benchmarks, fuzzing and the Debian
#                                  package need (make test, make build, make deb; the default)
set -euo pipefail

run_packages=(
  cmake make g++ pkg-config gettext
  libgtkmm-3.0-dev libboost-regex-dev libcsv-dev libx11-dev libwayland-dev
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick locales-all
  clang libclang-rt-14-dev
  # llvm-symbolizer and the C library's symbols: the sanitizers name the frames of a report,
  # and the suppressions match those names (tests/lsan.supp: the loader's _dl_init)
  llvm libc6-dbg
  desktop-file-utils appstream groff man-db lintian dpkg-dev debhelper build-essential file
  weston dbus at-spi2-core python3-pyatspi
  # network folders of the tests' own: Samba opened through gvfs, OpenSSH through sshfs
  samba smbclient gvfs gvfs-backends gvfs-fuse openssh-server openssh-client sshfs fuse3
  libglib2.0-bin
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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
