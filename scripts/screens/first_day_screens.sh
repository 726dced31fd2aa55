#!/usr/bin/env bash
# Pictures of a new user's first day, under a virtual display with a window
# manager (so that title bars, the error box's caption among them, show):
#   first-start.png   the first start, nothing remembered: the error box
#                     with its Russian next step;
#   created-note.png  the main window after "Создать" and "Ok": the note
#                     with "Открыть сейчас";
#   help-window.png   the Help window with its guide.
#   scripts/screens/first_day_screens.sh BUILD_DIR OUTPUT_FOLDER
# Needs xvfb-run, ImageMagick and openbox (scripts/setup.sh --screens).
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
export ASAN_OPTIONS=detect_leaks=0
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/first/Software" "$home/used/Software"
# A database in use for the note, nothing remembered for the first start.
printf 'Бухгалтерия\r\n2-31-15\r\nСклад\r\n3-07-15\r\n' | iconv -f UTF-8 -t CP1251 > "$home/base.dat"
printf '[General]\nPath=%s\n' "$home/base.dat" > "$home/used/Software/Quilmaro.conf"

# shoot NAME CONFIG_HOME PROGRAM ARGS...: the screen after 3 s, cut to what
# is not the black background.
shoot() {
  local name=$1 config=$2
  shift 2
  (cd "$home" && XDG_CONFIG_HOME=$config xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
    openbox >/dev/null 2>&1 & sleep 1
    $* & pid=\$!
    sleep 3.5
    import -window root '$out/$name.png'
    # The first start's box waits for its OK: the program is ended by the
    # id it was started with.
    kill \$pid
    wait \$pid || true
  ")
  convert "$out/$name.png" -trim +repage "$out/$name.png"
  echo "$out/$name.png"
}
# The program itself, so that the box carries its own caption.
shoot first-start "$home/first" "'$build/Project1'"
shoot created-note "$home/used" "'$build/scripts/screens/ui_unit1_show' create"
shoot help-window "$home/used" "'$build/scripts/screens/ui_forms_show' 4"
