#!/usr/bin/env bash
# The window's figures beside the catalogue's own, in one run (after make build):
#   bench/gui/goals.sh [SIZE]      SIZE books, 1000000 unless given
# First folianto_bench's load, save, add, remove, books_copy, genres and genres_first at SIZE
# (the least a click can cost), then the built program's start until its window is mapped and
# its first row listed at 10,000 books and SIZE beside the catalogue's load and first genres of
# the same file in the same run (its floor), without and with assistive technology listening,
# then the window benchmark at SIZE (its empty search beside a copy of the catalogue) with the
# file in title order and not, without and with assistive technology listening, then 20,000
# books with the generator's handful of genres and with 20,000 distinct genres, without and with
# assistive technology.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../../build}
size=${1:-1000000}
window=(xvfb-run -a "$build/bench/gui/folianto_window_bench")
listening=(dbus-run-session -- "$here/with-atspi-listener.sh")

echo "== the catalogue's own work (folianto_bench), $size books"
"$build/bench/folianto_bench" --benchmark_filter="^(load|save|add|remove|books_copy|genres|genres_first)/$size/" \
  2>/dev/null | grep -E "^(load|save|add|remove|books_copy|genres|genres_first)/"
start=(xvfb-run -a "$build/bench/gui/folianto_start_bench")
echo "== the program's start, no assistive technology"
"${start[@]}" 10000 "$size"
echo "== the program's start, an AT-SPI client listening"
"${listening[@]}" "${start[@]}" 10000 "$size" 2>/dev/null
for order in "" --unsorted; do
  echo "== the window, no assistive technology"
  "${window[@]}" $order "$size"
  echo "== the window, an AT-SPI client listening"
  "${listening[@]}" "${window[@]}" $order "$size" 2>/dev/null
done
for genres in "" --genres=20000; do
  echo "== the window, no assistive technology"
  "${window[@]}" $genres 20000
  echo "== the window, an AT-SPI client listening"
  "${listening[@]}" "${window[@]}" $genres 20000 2>/dev/null
done
