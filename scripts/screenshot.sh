#!/usr/bin/env bash
# Makes docs/screenshot.png: the window on a small catalogue, on a private Xvfb display.
# Usage: scripts/screenshot.sh [path/to/folianto]   (default: build/folianto)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/build/folianto}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/books.txt" <<'BOOKS'
Dune
Frank Herbert
Science fiction
first of six
Emma
Jane Austen
Novel
1815
Leaves of Grass
Walt Whitman
Poetry
deathbed edition
The Hobbit
J. R. R. Tolkien
Fantasy
there and back again
The Left Hand of Darkness
Ursula K. Le Guin
Science fiction
Hainish cycle
BOOKS

export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
xvfb-run -a -s "-screen 0 800x600x24 -nocursor" bash -c '
  cd "$1"
  "$2" & app=$!
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  # Select a row (the second) so that the fields show what selecting does.
  sleep 0.5
  xdotool mousemove --window "$window" 120 320 click 1
  sleep 0.5
  import -window "$window" "$3"
  # The program saves its catalogue as it ends: the folder goes only once it has.
  kill "$app"
  wait "$app"
' screenshot "$work" "$program" "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"
