#!/usr/bin/env bash
# Builds Folianto's Debian source package and binary packages from this tree with
# dpkg-buildpackage, in a copy of the sources under OUT (the build trees of the checkout
# left out), and leaves the .dsc, the source tarball, the .deb files and the .changes in OUT.
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES are dpkg-buildpackage's own (nocheck, parallel=N).
# Usage: packaging/build-deb.sh OUT
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUT" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$1
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
tree=$out/folianto-$version

rm -rf "$tree"
mkdir -p "$tree"
out=$(cd "$out" && pwd)
tree=$out/folianto-$version
# The sources as the checkout holds them, changes not yet committed included; outside a git
# checkout, every file but the build trees and built packages.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard \
    | (cd "$source_dir" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) \
    | tar -C "$source_dir" --null --files-from=- -cf - | tar -C "$tree" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./folianto_*.deb' -cf - . | tar -C "$tree" -xf -
fi

rm -f "$out"/folianto_"$version"*
cd "$tree"
dpkg-buildpackage -us -uc
