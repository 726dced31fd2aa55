#!/usr/bin/env bash
# Photographs the About (2), new-database (3) and Help (4) windows under a
# virtual display, each alone, cut to its client area at its own place.
#   scripts/screens/forms_screens.sh BUILD_DIR OUTPUT_FOLDER
# Needs xvfb-run and ImageMagick's import (scripts/setup.sh --screens).
set -euo pipefail
show=$(cd "$1" && pwd)/scripts/screens/ui_forms_show
out=$2
mkdir -p "$out"
# A leak check of the display libraries is not what this is for.
export ASAN_OPTIONS=detect_leaks=0
for n in 2 3 4; do
  case $n in  # client size and position: outer size less 8 x 32
    2) geometry=451x243+192+107 ;;
    3) geometry=528x238+192+115 ;;
    4) geometry=620x468+328+260 ;;
  esac
  xvfb-run -a -s "-screen 0 800x600x24" bash -c "
    '$show' $n --quit-after=5000 & pid=\$!
    sleep 2.5
    import -window root -crop $geometry +repage '$out/form$n.png'
    wait \$pid
  "
  echo "$out/form$n.png"
done
