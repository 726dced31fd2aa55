#!/usr/bin/env bash
# Photographs every page of the Windows installer's wizard and of the
# uninstaller under Wine on a virtual display, as a user goes through them
# with the default button (Enter), and the installed program with a menu
# open and with a message box.
#   scripts/screens/installer_screens.sh INSTALLER OUTPUT_FOLDER
# INSTALLER is build/windows/phonebook-VERSION-win64.exe of
# scripts/build-windows.sh, which installs what this needs (Wine, Xvfb,
# ImageMagick, xdotool). Writes installer-1-welcome.png ...
# installer-6-finish.png, uninstaller-1-confirm.png, installed-menu.png and
# installed-message.png.
set -euo pipefail
installer=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
export PATH=/usr/lib/wine:$PATH WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$WINEPREFIX"
wine64 wineboot --init >/dev/null 2>&1
wineserver -w
cp /usr/share/wine/fonts/*.ttf /usr/share/fonts/truetype/liberation/*.ttf \
  "$WINEPREFIX/drive_c/windows/Fonts/"
# A remembered database for the installed program's pictures.
printf '\xc1\xf3\xf5\xe3\xe0\xeb\xf2\xe5\xf0\xe8\xff\r\n2-31-15\r\n\xd1\xea\xeb\xe0\xe4\r\n3-07-15\r\n' \
  >"$WINEPREFIX/drive_c/base.dat"
wine64 reg add 'HKCU\Software\Quilmaro' /v Path /t REG_SZ /d 'C:\base.dat' /f >/dev/null
wineserver -k
wineserver -w

LANG=C.UTF-8 xvfb-run -a -s "-screen 0 1400x1050x24" bash -c '
  set -euo pipefail
  installer=$1 out=$2
  # window TITLE: the id of the shown window of that title, once there.
  window() {
    local id=
    for _ in $(seq 120); do
      id=$(xdotool search --onlyvisible --name "^$1 *\$" 2>/dev/null | tail -1) || true
      [[ -n $id ]] && { echo "$id"; return 0; }
      sleep 0.5
    done
    echo "no window \"$1\"" >&2
    return 1
  }
  # page ID NAME: the window as it is now, after its page has settled.
  page() {
    sleep 1.5
    import -window "$1" "$out/$2.png"
    echo "$out/$2.png"
  }
  next() {
    xdotool windowactivate --sync "$1" key Return 2>/dev/null || xdotool key --window "$1" Return
  }

  wine64 "$installer" &
  setup=$(window "Установка программы «Телефонный справочник»")
  page "$setup" installer-1-welcome; next "$setup"
  page "$setup" installer-2-folder; next "$setup"
  page "$setup" installer-3-components; next "$setup"
  page "$setup" installer-4-start-menu; next "$setup"
  # The files go in while the page is shown; it moves on by itself.
  sleep 0.3
  import -window "$setup" "$out/installer-5-installing.png"
  echo "$out/installer-5-installing.png"
  sleep 6
  page "$setup" installer-6-finish
  # "Готово" with "Запустить «Телефонный справочник»" ticked starts it.
  next "$setup"
  main=$(window "Телефонный справочник")
  sleep 3
  # The file menu open, then the question before a deletion.
  xdotool mousemove --window "$main" 22 10 click 1
  sleep 1.5
  import -window root -trim +repage "$out/installed-menu.png"
  echo "$out/installed-menu.png"
  xdotool key Escape
  sleep 0.5
  xdotool mousemove --window "$main" 300 145 click 1
  sleep 0.5
  xdotool mousemove --window "$main" 805 583 click 1
  window "Удаление" >/dev/null
  sleep 1.5
  import -window root -trim +repage "$out/installed-message.png"
  echo "$out/installed-message.png"
  xdotool key Escape
  sleep 0.5
  wineserver -k || true
  sleep 1

  wine64 "C:\\Program Files\\Phonebook\\Uninstall.exe" &
  remove=$(window "Удаление программы «Телефонный справочник»")
  page "$remove" uninstaller-1-confirm
  xdotool key --window "$remove" Escape 2>/dev/null || true
  sleep 1
  wineserver -k || true
' bash "$installer" "$out"
