#!/bin/sh
# The includes between the program's folders go down only: app/ puts the program together,
# gui/ is the window over core/, core/ holds the interfaces and the controller, database/
# implements them. Prints every include that breaks that, with its file and line.
# Usage: check-layers.sh SOURCE_DIR
set -eu
cd "$1"
found=0
# breaks WHAT FILES PATTERN: the include lines of FILES that match PATTERN.
breaks() {
  what=$1
  shift
  pattern=$1
  shift
  lines=$(grep -Hn "^#include \"$pattern" "$@" 2>/dev/null || true)
  if [ -n "$lines" ]; then
    echo "$what:"
    echo "$lines"
    found=1
  fi
}
breaks "the window reaches the catalogue through the controller only" 'database/' gui/*.h gui/*.cc
breaks "the window reaches the catalogue through the controller and the failure types, never the database's interface" 'core/Database\.h' gui/*.h gui/*.cc
breaks "nothing below the program includes it" 'app/' core/* database/* gui/*
breaks "the window is included by no layer below it" 'gui/' core/* database/*
breaks "no header of core/ includes the database" 'database/' core/*.h
cores=$(grep -l '^#include "database/' core/*.cc 2>/dev/null | grep -v '^core/Controller\.cc$' || true)
if [ -n "$cores" ]; then
  echo "only core/Controller.cc includes the database (to create it):"
  grep -Hn '^#include "database/' $cores
  found=1
fi
controller=$(grep '^#include "database/' core/Controller.cc |
  grep -v '"database/TextDatabase.h"\|"database/CsvImportReader.h"' || true)
if [ -n "$controller" ]; then
  echo "core/Controller.cc includes database/TextDatabase.h and database/CsvImportReader.h alone of the database:"
  echo "$controller"
  found=1
fi
exit $found
