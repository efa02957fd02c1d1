#!/bin/sh
# The rules of the program's folders that docs/DEVELOPING.md states and a script can check.
# The includes go down only: app/ puts the program together, gui/ is the window over core/,
# core/ holds the interfaces and the controller, database/ implements them; core/ and
# database/ need no toolkit. Prints every line that breaks a rule, with its file and line, or
# the file, under the rule it breaks.
# Usage: check-layers.sh SOURCE_DIR
set -eu
cd "$1"
found=0

# sources FOLDER...: the headers and sources of the folders, subfolders included.
sources() {
  find "$@" -type f \( -name '*.h' -o -name '*.cc' \) | LC_ALL=C sort
}

# breaks WHAT PATTERN FILES...: the lines of FILES that match the extended PATTERN.
breaks() {
  what=$1
  pattern=$2
  shift 2
  [ $# -gt 0 ] || return 0
  lines=$(grep -HnE "$pattern" "$@" || true)
  if [ -n "$lines" ]; then
    echo "$what:"
    echo "$lines"
    found=1
  fi
}

# fails WHAT LINES: the LINES that break the rule, each naming its file, when there are any.
fails() {
  if [ -n "$2" ]; then
    echo "$1:"
    echo "$2"
    found=1
  fi
}

core=$(sources core)
database=$(sources database)
gui=$(sources gui)
program=$(sources core database gui app)

# The folders, one above the other.
breaks "the window reaches the catalogue through the controller only" \
  '^#include "database/' $gui
breaks "the window reaches the catalogue through the controller and the failure types, never the database's interface" \
  '^#include "core/Database\.h"' $gui
breaks "nothing below the program includes it" '^#include "app/' $core $database $gui
breaks "the window is included by no layer below it" '^#include "gui/' $core $database
breaks "no header of core/ includes the database" '^#include "database/' $(echo "$core" | grep '\.h$')
breaks "only core/Controller.cc includes the database (to create it)" \
  '^#include "database/' $(echo "$core" | grep -v '^core/Controller\.cc$')
fails "core/Controller.cc includes database/TextDatabase.h and database/exchange/CsvImportReader.h alone of the database" \
  "$(grep -HnE '^#include "database/' core/Controller.cc |
    grep -vE ':#include "database/(TextDatabase|exchange/CsvImportReader)\.h"$' || true)"

# The database's rooms: the file and the search stand on nothing else of the database, the
# exchange on the file alone.
fails "database/file/ includes nothing else of the database" \
  "$(grep -HnE '^#include "database/' $(sources database/file) |
    grep -vE ':#include "database/file/' || true)"
fails "database/search/ includes nothing else of the database" \
  "$(grep -HnE '^#include "database/' $(sources database/search) |
    grep -vE ':#include "database/search/' || true)"
fails "database/exchange/ includes nothing of the database but the file" \
  "$(grep -HnE '^#include "database/' $(sources database/exchange) |
    grep -vE ':#include "database/(exchange|file)/' || true)"

# What the catalogue's library is without.
breaks "no toolkit in core/ or database/ (GTK, GLib, GIO, sigc++, Pango, Cairo, ATK, X11)" \
  '^#include <(gtk|gdk|glib|gio|sigc\+\+|pango|cairo|atk|X11)[a-z0-9]*[/.-]' $core $database
breaks "the program includes nothing of the tests, the benchmarks or the fuzz targets" \
  '^#include ("(tests|bench|fuzz)/|<(gtest|gmock|benchmark)/)' $program

# The house's rules for every file of the program.
breaks "a thread is a JoinedThread (core/JoinedThread.h), which joins it on every way out" \
  '(std::(thread|jthread|async)|pthread_create|g_thread_new|Glib::Thread)([^A-Za-z0-9_]|$)' \
  $(echo "$program" | grep -vE '^core/JoinedThread\.(h|cc)$')
breaks "no friend classes: a test goes through a class's own operations" \
  '(^|[^A-Za-z0-9_])(friend[[:space:]]+(class|struct)|FRIEND_TEST)([^A-Za-z0-9_]|$)' $program
breaks "every include of the program's own files names its folder from the top of the tree" \
  '^#include "[^/"]*"' $program $(sources tests bench fuzz)
alone=""
for file in $(echo "$program" | grep '\.cc$' | grep -v '^app/main\.cc$'); do
  [ -f "${file%.cc}.h" ] || alone="$alone${alone:+
}$file: no ${file%.cc}.h beside it"
done
fails "a source and its header make a pair, named alike" "$alone"
outside=""
for file in $(echo "$program" | grep -v '^app/main\.cc$'); do
  grep -q '^namespace folianto {' "$file" || outside="$outside${outside:+
}$file: no namespace folianto"
done
fails "every name of the program is in the namespace folianto" "$outside"

exit $found
