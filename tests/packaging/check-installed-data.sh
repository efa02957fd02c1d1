#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo (as built, their translations in them) and the
# manual page pass their validators without a warning, and an installed copy holds them all,
# the translations, and the documentation folder that the about box names. A validator that is not installed is skipped (status 77: the test skips).
# Usage: check-installed-data.sh SOURCE_DIR BUILD_DIR PROGRAM
set -uo pipefail
source_dir=$1 build_dir=$2 program=$3
failures=0 skipped=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

have() {
  command -v "$1" >/dev/null && return 0
  echo "SKIP: $1 is not installed"
  skipped=$((skipped + 1))
  return 1
}

# Runs a validator; any word of it on either stream, or a status not 0, is a failure.
quiet() {
  local said
  said=$("$@" 2>&1) || fail "$* ended with status $?: $said"
  [ -z "$said" ] || fail "$* says: $said"
}

# man renders a page without a word on standard error.
renders() {
  local said
  said=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) || fail "man -l $1 ended with status $?: $said"
  [ -z "$said" ] || fail "man -l $1 warns: $said"
}

# appstreamcli always prints a verdict; only warnings and errors count.
appstream() {
  local said
  said=$(appstreamcli "$@" --no-net --pedantic 2>&1) || fail "appstreamcli $*: $said"
  if grep -qE '^(W|E):' <<<"$said"; then fail "appstreamcli $* warns: $said"; fi
}

# As the build made them from their templates, with their translations.
desktop=$build_dir/share/applications/org.example.folianto.desktop
metainfo=$build_dir/share/metainfo/org.example.folianto.metainfo.xml
manual=$source_dir/docs/folianto.1

have desktop-file-validate && quiet desktop-file-validate "$desktop"
have appstreamcli && appstream validate "$metainfo"
if have groff; then
  quiet groff -man -ww -z "$manual"
  have man && renders "$manual"
fi

# The manual page and the program's help know the same options.
help=$("$program" --help) || fail "folianto --help ended with status $?"
for option in --help --version --display; do
  grep -q -- "$option" <<<"$help" || fail "folianto --help does not list $option"
  grep -q -- "${option//-/\\\\-}" "$manual" || fail "the manual page does not describe $option"
done

# An installed copy.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build_dir" >/dev/null || fail "cmake --install failed"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")
root=$stage$prefix
files=(bin/folianto share/applications/org.example.folianto.desktop
  share/metainfo/org.example.folianto.metainfo.xml share/icons/hicolor/scalable/apps/folianto.svg
  share/man/man1/folianto.1.gz share/doc/folianto/README.md share/locale/de/LC_MESSAGES/folianto.mo
  share/locale/es/LC_MESSAGES/folianto.mo share/locale/fr/LC_MESSAGES/folianto.mo)
# The licence, the copyright file and the changelog, unless the build leaves them to a Debian
# package's debhelper.
if ! grep -q '^FOLIANTO_INSTALL_LICENSE:BOOL=OFF$' "$build_dir/CMakeCache.txt"; then
  files+=(share/doc/folianto/LICENSE share/doc/folianto/copyright share/doc/folianto/changelog.gz)
fi
for file in "${files[@]}"; do
  [ -f "$root/$file" ] || fail "an installed copy has no $file"
done
# The about box's address: the installed documentation folder.
address=$(grep -ao 'file://[^[:cntrl:]]*' "$program" | head -n 1)
[ -n "$address" ] || fail "the program names no file:// address"
[ -d "$stage${address#file://}" ] || fail "the about box names $address, which an installed copy lacks"
if [ -f "$root/share/man/man1/folianto.1.gz" ] && have man; then
  renders "$root/share/man/man1/folianto.1.gz"
fi
have desktop-file-validate && quiet desktop-file-validate "$root/share/applications/org.example.folianto.desktop"
# The tree as a software centre reads it: the metainfo with its desktop entry and icon.
have appstreamcli && appstream validate-tree "$root"

[ "$failures" -eq 0 ] || exit 1
[ "$skipped" -eq 0 ] || exit 77
echo "desktop entry, metainfo, manual page and installed copy: all clean"
