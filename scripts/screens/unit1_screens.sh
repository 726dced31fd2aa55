#!/usr/bin/env bash
# Photographs the main window with the table's pop-up menu open from the
# keyboard, with a name being edited in the table, with the found text of
# an as-you-type search marked, the "Таблица" window and the "БД" window
# under a virtual display, on a small database of its own.
#   scripts/screens/unit1_screens.sh BUILD_DIR OUTPUT_FOLDER
# Needs xvfb-run and ImageMagick's import (scripts/setup.sh --screens).
set -euo pipefail
show=$(cd "$1" && pwd)/scripts/screens/ui_unit1_show
out=$2
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=0
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Software"
# A database as another program may have written it: LF line ends in part,
# one record out of order, an end-of-file mark.
printf 'Библиотека\r\n2-15-40\r\nБухгалтерия\r\n2-31-15\r\nСклад\n3-07-15\nГараж\n5-40-12\n\x1a' |
  iconv -f UTF-8 -t CP1251 > "$home/base.dat"
printf '[General]\nPath=%s\n' "$home/base.dat" > "$home/Software/Quilmaro.conf"
shoot() {  # name, commands...
  local name=$1
  shift
  XDG_CONFIG_HOME=$home xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
    '$show' $* --quit-after=5000 & pid=\$!
    sleep 3
    import -window root '$out/$name.png'
    wait \$pid
  "
  echo "$out/$name.png"
}
shoot popup-menu popup
shoot edit-in-table edit
shoot found-text search
shoot table-settings N12
shoot database-window N13
shoot save-note N4
