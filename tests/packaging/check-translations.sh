#!/usr/bin/env bash
# The translations: every language of po/LINGUAS passes msgfmt --check with every text
# translated and none fuzzy; the template holds exactly the texts marked in the sources today
# and every language translates each; the texts that stay English are in none of them; the
# built desktop entry and metainfo carry each language's keys.
# Usage: check-translations.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build_dir=$2
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Not the jobserver of a make that runs this test (a package build's): it is not open here.
env -u MAKEFLAGS -u MFLAGS make -s -C "$source_dir" pot POT="$work/folianto.pot" >/dev/null \
  || fail "make pot failed"
# msgcmp DEF REF: every text of REF is in DEF, translated.
msgcmp --use-untranslated "$source_dir/po/folianto.pot" "$work/folianto.pot" >/dev/null 2>&1 \
  || fail "po/folianto.pot lacks texts of the sources (make pot): $(msgcmp --use-untranslated "$source_dir/po/folianto.pot" "$work/folianto.pot" 2>&1 | head -5)"
msgcmp --use-untranslated "$work/folianto.pot" "$source_dir/po/folianto.pot" >/dev/null 2>&1 \
  || fail "po/folianto.pot holds texts the sources no longer have (make pot)"

languages=$(grep -v '^#' "$source_dir/po/LINGUAS")
[ -n "$languages" ] || fail "po/LINGUAS names no language"
desktop=$build_dir/share/applications/org.example.folianto.desktop
metainfo=$build_dir/share/metainfo/org.example.folianto.metainfo.xml
for language in $languages; do
  po=$source_dir/po/$language.po
  said=$(msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1) \
    || fail "msgfmt --check $language.po: $said"
  grep -qE '^[0-9]+ translated messages\.$' <<<"$said" \
    || fail "$language.po is not complete: $said"
  msgcmp "$po" "$work/folianto.pot" >/dev/null 2>&1 \
    || fail "$language.po does not translate every text: $(msgcmp "$po" "$work/folianto.pot" 2>&1 | head -5)"
  for key in Name GenericName Comment Keywords; do
    grep -q "^$key\[$language\]=" "$desktop" || fail "the desktop entry has no $key[$language]"
  done
  for element in summary p li; do
    grep -q "<$element xml:lang=\"$language\">" "$metainfo" \
      || fail "the metainfo has no $element in $language"
  done
  [ -f "$build_dir/locale/$language/LC_MESSAGES/folianto.mo" ] \
    || fail "the build tree has no $language translation"
done
# Files and scripts read these in English.
for text in "an unexpected error occured" "unable to guarantee data consistensy"; do
  grep -lF "msgid \"$text\"" "$work/folianto.pot" "$source_dir"/po/*.po "$source_dir"/po/*.pot \
    && fail "\"$text\" is offered for translation"
done

[ "$failures" -eq 0 ] || exit 1
echo "translations: $(wc -w <<<"$languages") languages, $(($(grep -c "^msgid " "$work/folianto.pot") - 1)) texts"
