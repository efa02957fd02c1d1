#!/usr/bin/env bash
# The Debian package: its source package and binary packages build with dpkg-buildpackage
# (packaging/build-deb.sh), twice, in two folders; the two builds give the same .deb files
# byte for byte, every file in them dated no later than debian/changelog's entry; and
# lintian --pedantic --display-info finds nothing in the .dsc or the .deb files beyond
# debian/'s overrides.
# Both builds leave the tests out (DEB_BUILD_OPTIONS=nocheck and the nocheck profile): the
# test suite that a package build runs is this suite's own, run here already, and leaving
# it out keeps the two builds to a minute or two.
# Skipped (status 77) where dpkg-buildpackage, debhelper, lintian or the packages the build
# needs are not installed; `scripts/install-deps.sh test` installs them on Debian.
# Usage: check-debian-package.sh SOURCE_DIR JOBS
set -uo pipefail
source_dir=$1 jobs=$2
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

skip() {
  echo "SKIP: $*"
  exit 77
}

for tool in dpkg-buildpackage dpkg-checkbuilddeps dh lintian; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
export DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck
missing=$(cd "$source_dir" && dpkg-checkbuilddeps 2>&1) \
  || skip "the build needs packages that are not installed: ${missing#*: }"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for build in first second; do
  if ! "$source_dir/packaging/build-deb.sh" "$work/$build" >"$work/$build.log" 2>&1; then
    fail "the $build package build failed:"
    tail -n 40 "$work/$build.log"
  fi
done
[ "$failures" -eq 0 ] || exit 1

# The same .deb files, byte for byte; where two differ, the files in them that differ.
debs=$(cd "$work/first" && ls ./*.deb)
[ -n "$debs" ] || fail "the build made no .deb file"
for deb in $debs; do
  deb=${deb#./}
  if [ ! -f "$work/second/$deb" ]; then
    fail "the second build made no $deb"
  elif ! cmp -s "$work/first/$deb" "$work/second/$deb"; then
    fail "$deb differs between two builds of the same sources:"
    for build in first second; do
      mkdir -p "$work/unpacked/$build"
      dpkg-deb -R "$work/$build/$deb" "$work/unpacked/$build/$deb"
    done
    diff -r --no-dereference "$work/unpacked/first/$deb" "$work/unpacked/second/$deb" | head -n 20
    # In a program, the texts that differ (a build folder, a date) tell where it came from.
    diff -rq --no-dereference "$work/unpacked/first/$deb" "$work/unpacked/second/$deb" \
      | sed -n 's/^Files \(.*\) and \(.*\) differ$/\1 \2/p' | head -n 3 \
      | while read -r first second; do
          echo "texts that differ in ${first#"$work/unpacked/first/"}:"
          diff <(strings -n 8 "$first") <(strings -n 8 "$second") | head -n 6
        done
  fi
done

# Every file of the package dated no later than the changelog's entry (SOURCE_DATE_EPOCH).
epoch=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
for deb in $debs; do
  late=$(dpkg-deb --fsys-tarfile "$work/first/${deb#./}" \
    | tar --list --verbose --full-time --utc -f - \
    | while read -r _ _ _ day time name; do
        [ "$(date -u -d "$day $time" +%s)" -le "$epoch" ] || echo "$day $time $name"
      done)
  [ -z "$late" ] || fail "${deb#./} has files dated after the changelog's entry: $(head -n 5 <<<"$late")"
done

# lintian: not a tag, pedantic and informational ones included, on the source package or the
# binary packages (what debian/folianto.lintian-overrides overrides, with its reason, aside).
dsc=$(ls "$work/first"/*.dsc)
# An override that a build does not need is no fault of the package: whether lintian sees the
# log's fixed misspelling in the binary depends on how the linker lays out its strings.
said=$(cd "$work/first" && lintian --pedantic --display-info "$dsc" ./*.deb 2>&1 \
  | grep -v -e '^running with root privileges' -e ': unused-override ' \
    -e '^N: [0-9]* hints overridden; [0-9]* unused overrides\?$')
[ -z "$said" ] || fail "lintian --pedantic --display-info: $said"

[ "$failures" -eq 0 ] || exit 1
echo "source package and .deb built twice, byte for byte the same; lintian --pedantic --display-info clean"
