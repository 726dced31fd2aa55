#!/usr/bin/env bash
# Builds the program for 64-bit Windows on Debian 12, with Debian's mingw-w64
# compilers, and packs it as an installer and a portable zip in
# build/windows/. Qt for Windows is not packaged in Debian: it is built once
# from Debian's own qtbase source into a cache folder outside the clone and
# reused from there.
#   scripts/build-windows.sh          installer and zip
#   scripts/build-windows.sh --test   also runs the tests under Wine, installs
#                                     the installer into a new Wine prefix and
#                                     starts the installed program
# Runs as root or as a user with sudo. The cache is
# ${PHONEBOOK_CACHE:-/var/cache/phonebook}; PHONEBOOK_JOBS sets the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

run_tests=no
case "${1:-}" in
  --test) run_tests=yes ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

jobs=${PHONEBOOK_JOBS:-$(nproc)}
cache=${PHONEBOOK_CACHE:-/var/cache/phonebook}
out=$source/build/windows
toolchain=$source/windows/mingw-w64-x86_64.cmake
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
started=$SECONDS

step() { echo "== $* ($((SECONDS - started)) s) =="; }

# --- Debian packages -------------------------------------------------------
step "packages"
packages=(
  cmake ninja-build                              # build
  qt6-base-dev qt6-base-dev-tools                # Qt's host tools: moc, rcc, uic
  qt6-translations-l10n                          # Qt's Russian texts, shipped along
  g++-mingw-w64-x86-64-posix                     # the Windows compilers and runtime
  dpkg-dev                                       # unpacks the qtbase source
  libgtest-dev                                   # GoogleTest source, cross-built
  libxlsxwriter-dev                              # its version names the source cross-built
  libz-mingw-w64-dev                             # zlib for Windows, for libxlsxwriter
  nsis                                           # the installer (CPack NSIS)
  wine64                                         # runs the tests and the installer
  fonts-liberation fonts-wine                    # fonts for Qt under Wine
  xvfb xauth x11-utils imagemagick               # the installed program on a screen
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# fetch_source PACKAGE=VERSION FOLDER: Debian's source package into FOLDER.
# It needs deb-src lines for the suites the system uses, added when missing.
fetch_source() {
  local wanted=$1 folder=$2
  (cd "$folder" && apt-get source --download-only "$wanted" >/dev/null 2>&1) && return 0
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for list in /etc/apt/sources.list.d/*.sources; do
    [[ $list == */phonebook-deb-src.sources ]] && continue
    # deb822 stanzas of the system's own suites, as deb-src.
    awk -v suite="$suite" 'BEGIN { RS = ""; ORS = "\n\n" }
      $0 ~ "(^|\n)Types:[^\n]*deb([ \n]|$)" && $0 ~ "(^|\n)Suites:[ ]*" suite {
        gsub(/(^|\n)#[^\n]*/, ""); sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$list"
  done | "${as_root[@]}" tee /etc/apt/sources.list.d/phonebook-deb-src.sources >/dev/null
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n "s/^deb \(.* $suite\(-[a-z]*\)\? .*\)/deb-src \1/p" /etc/apt/sources.list |
      "${as_root[@]}" tee /etc/apt/sources.list.d/phonebook-deb-src.list >/dev/null
  fi
  "${as_root[@]}" apt-get update -qq
  (cd "$folder" && apt-get source --download-only "$wanted" >/dev/null)
}

# --- Qt for Windows, built once into the cache -----------------------------
# The same version as the host's Qt, whose tools the cross build uses.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  # Only Core, Gui, Widgets, PrintSupport and Test are used.
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_printsupport=ON
  # Wintab is not in Debian's source.
  -DFEATURE_tabletevent=OFF
  # Third-party code from Qt's own copies: none of it is there for Windows.
  -DFEATURE_system_freetype=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
)
qt_key=$(printf '%s\n' "$qt_version" "${qt_options[@]}" | cat - "$toolchain" | sha256sum | cut -c1-12)
qt_prefix=$cache/qt-${qt_version//[^A-Za-z0-9.]/_}-mingw-$qt_key
if [[ ! -f $qt_prefix/.complete ]]; then
  step "Qt $qt_version for Windows into $qt_prefix"
  "${as_root[@]}" mkdir -p "$cache"
  "${as_root[@]}" chown "$(id -u):$(id -g)" "$cache"
  work=$cache/qt-build-$qt_key
  rm -rf "$work" "$qt_prefix"
  mkdir -p "$work"
  fetch_source "qt6-base=$qt_version" "$work"
  (cd "$work" && dpkg-source --skip-patches -x qt6-base_*.dsc src >/dev/null 2>&1)
  # Debian's security fixes; its other patches are about Linux packaging.
  grep -i '^cve' "$work/src/debian/patches/series" | while read -r patch; do
    patch -d "$work/src" -p1 -s <"$work/src/debian/patches/$patch"
  done
  nice cmake -S "$work/src" -B "$work/build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${qt_options[@]}" >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log"; exit 1; }
  nice cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
  cmake --install "$work/build" >/dev/null
  touch "$qt_prefix/.complete"
  rm -rf "$work"
fi
echo "Qt for Windows: $qt_prefix"

# --- GoogleTest for Windows, from Debian's source, into the cache ----------
gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
gtest_key=$(printf '%s\n' "$gtest_version" | cat - "$toolchain" | sha256sum | cut -c1-12)
gtest_prefix=$cache/googletest-${gtest_version//[^A-Za-z0-9.]/_}-mingw-$gtest_key
if [[ ! -f $gtest_prefix/.complete ]]; then
  step "GoogleTest $gtest_version for Windows"
  work=$cache/googletest-build-$gtest_key
  rm -rf "$work" "$gtest_prefix"
  nice cmake -S /usr/src/googletest -B "$work" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
  nice cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
  touch "$gtest_prefix/.complete"
  rm -rf "$work"
fi

# --- libxlsxwriter for Windows, from Debian's source, into the cache -------
# The same version as the host's libxlsxwriter-dev, a static library (zlib
# from libz-mingw-w64-dev is linked statically into the program too).
# The source's version: a binary rebuild adds +bN to the package's own.
xlsx_version=$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev)
xlsx_key=$(printf '%s\n' "$xlsx_version" | cat - "$toolchain" | sha256sum | cut -c1-12)
xlsx_prefix=$cache/libxlsxwriter-${xlsx_version//[^A-Za-z0-9.]/_}-mingw-$xlsx_key
if [[ ! -f $xlsx_prefix/.complete ]]; then
  step "libxlsxwriter $xlsx_version for Windows"
  work=$cache/libxlsxwriter-build-$xlsx_key
  rm -rf "$work" "$xlsx_prefix"
  mkdir -p "$work"
  fetch_source "libxlsxwriter=$xlsx_version" "$work"
  (cd "$work" && dpkg-source -x libxlsxwriter_*.dsc src >/dev/null 2>&1)
  nice cmake -S "$work/src" -B "$work/build" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$xlsx_prefix" >/dev/null
  nice cmake --build "$work/build" -j "$jobs" >/dev/null
  cmake --install "$work/build" >/dev/null
  touch "$xlsx_prefix/.complete"
  rm -rf "$work"
fi

# --- the program and its tests ---------------------------------------------
step "the program for Windows"
build=$out/build
mkdir -p "$out"
# Tests are listed when CTest runs them, under Wine, not while building.
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
  -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
  -DPHONEBOOK_XLSXWRITER_PREFIX="$xlsx_prefix" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$source/windows/wine-run.sh;$qt_prefix/bin" >/dev/null
nice cmake --build "$build" -j "$jobs"

step "installer and zip"
(cd "$build" && cpack -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -l "$out"/*.exe "$out"/*.zip

[[ $run_tests == yes ]] || exit 0

# --- the tests under Wine ----------------------------------------------------
# A Wine prefix of the build's own, made once. Wine's fonts are only seen
# once they are in the prefix's Fonts folder. Debian's wine64 keeps its
# programs in its own folder.
export PATH=/usr/lib/wine:$PATH
export WINEPREFIX=$out/wine WINEARCH=win64 WINEDEBUG=-all
# Neither .NET nor the HTML engine is needed, nor offered for download.
export WINEDLLOVERRIDES="mscoree,mshtml="
new_prefix() {
  mkdir -p "$WINEPREFIX"
  wine64 wineboot --init >/dev/null 2>&1
  wineserver -w
  cp /usr/share/wine/fonts/*.ttf /usr/share/fonts/truetype/liberation/*.ttf \
    "$WINEPREFIX/drive_c/windows/Fonts/"
}
step "Wine prefix"
[[ -f $WINEPREFIX/system.reg ]] || new_prefix
# A server that outlives each program by 30 s, so that every test does not
# start and stop one, and Wine's own background programs started now, away
# from CTest: started by the first test, they would hold its output open.
wineserver -p30
wine64 wineboot >/dev/null 2>&1
# Right after a new prefix is booted, a program started while Wine's own
# services are still coming up can end before its first line, with nothing
# to show; one program run to its end first lets them settle.
"$source/windows/wine-run.sh" "$qt_prefix/bin" \
  "$build/tests/database/database_logic_tests.exe" --gtest_list_tests >/dev/null

step "tests under Wine"
# A test that fails is run once more, and fails the job only when it fails
# again: such a start under Wine says nothing of the program. The Linux
# suite before this job runs every test once.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2

# --- the installer, installed silently into a new prefix -------------------
step "installer under Wine"
installer=$(ls "$out"/phonebook-*-win64.exe)
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
new_prefix
wineserver -p30
wine64 wineboot >/dev/null 2>&1
wine64 "$installer" /S
wineserver -w
wineserver -p30
installed="$WINEPREFIX/drive_c/Program Files/Phonebook"
for file in Project1.exe Uninstall.exe qt.conf Qt6Widgets.dll plugins/platforms/qwindows.dll \
  translations/qtbase_ru.qm libstdc++-6.dll; do
  [[ -f $installed/$file ]] || { echo "not installed: $file" >&2; exit 1; }
done
menu_entry=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Телефонный справочник.lnk' | head -1)
[[ -n $menu_entry ]] || { echo "no Start-menu entry" >&2; exit 1; }
echo "installed: $installed; menu entry: ${menu_entry#"$WINEPREFIX/"}"

# The installed program on a virtual screen, on a database remembered as
# the program remembers it: once with two Windows-1251 contacts, once empty.
# Its main window must come up without an error box both times, and the two
# pictures of it must differ by far more than two pictures of the same run
# (a blinking text cursor): the contacts were read and listed.
wine64 reg add 'HKCU\Software\Quilmaro' /v Path /t REG_SZ /d 'C:\base.dat' /f >/dev/null
# The Wine server started without a screen is ended first, so that the
# program's windows go to this one.
wineserver -k
wineserver -w
shots=$out/installed
rm -rf "$shots"
mkdir -p "$shots"
contacts='\xc1\xf3\xf5\xe3\xe0\xeb\xf2\xe5\xf0\xe8\xff\r\n2-31-15\r\n\xd1\xea\xeb\xe0\xe4\r\n3-07-15\r\n'
LANG=C.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  database=$1 shots=$2 contacts=$3
  main_window() {
    xwininfo -root -tree | awk "/\"Телефонный справочник\": \\(/ { print \$1; exit }"
  }
  # shot NAME BYTES: the program started on BYTES, its main window taken twice.
  shot() {
    printf "%b" "$2" >"$database"
    wine64 "C:\\Program Files\\Phonebook\\Project1.exe" &
    local program=$! id=
    for _ in $(seq 120); do
      id=$(main_window)
      [[ -n $id ]] && break
      sleep 0.5
    done
    [[ -n $id ]] || { echo "no main window ($1)" >&2; return 1; }
    sleep 3
    if xwininfo -root -tree | grep -q "\"Project1\": ("; then
      import -window root "$shots/$1-error.png"
      echo "an error box came up ($1): $shots/$1-error.png" >&2
      return 1
    fi
    import -window "$id" "$shots/$1.png"
    sleep 1
    import -window "$id" "$shots/$1-again.png"
    wineserver -k
    wait "$program" || true
  }
  shot listed "$contacts" && shot empty ""' bash \
  "$WINEPREFIX/drive_c/base.dat" "$shots" "$contacts" ||
  { echo "the installed program did not come up as it should" >&2; exit 1; }
differing() { compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true; }
noise=$(differing "$shots/listed.png" "$shots/listed-again.png")
listed=$(differing "$shots/listed.png" "$shots/empty.png")
echo "pixels that differ: same run $noise, with and without the contacts $listed"
if ! [[ $noise =~ ^[0-9]+$ && $listed =~ ^[0-9]+$ ]] || ((listed < noise + 200)); then
  echo "the installed program did not list the database: see $shots" >&2
  exit 1
fi
echo "the installed program listed the Windows-1251 database: $shots/listed.png"
step "done"
