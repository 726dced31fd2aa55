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
  libxxhash-dev                                  # xxhash.h, header only, for the content hash
  nsis                                           # the installer (CPack NSIS)
  wixl msitools                                  # the MSI (wixl), read back (msiinfo)
  wine64                                         # runs the tests and the installer
  fonts-liberation fonts-wine                    # fonts for Qt under Wine
  xvfb xauth x11-utils imagemagick               # the installed program on a screen
  xdotool                                        # the wizard's pages, clicked through for pictures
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

# --- the MSI, from the same folder ---------------------------------------
# make_msi VERSION FILE: the program's folder, installed stripped as CPack
# stages it, as an MSI of that version (three numbers). wixl writes the
# tables' strings in the code page of the language WINDOWS_LANGUAGE names
# (Windows-1251 for Russian; without it they are Windows-1252 and the
# Cyrillic names are dropped), and the MSI says which code page its strings
# are in only once _ForceCodepage is set, afterwards, by msibuild.
staged=$out/staged
rm -rf "$staged"
cmake --install "$build" --prefix "$staged" --strip >/dev/null
make_msi() {
  local work
  work=$(mktemp -d)
  find "$staged" -type f | sort |
    wixl-heat -p "$staged/" --component-group ProgramFiles --var var.Staged \
      --directory-ref INSTALLDIR --win64 >"$work/files.wxs"
  # wixl takes the files' sources only relative to the folder it runs in.
  (cd "$staged" && WINDOWS_LANGUAGE=ru LANG=C.UTF-8 wixl -a x64 -D Version="$1" -D Staged=. \
    -D Win64=yes -o "$2" "$source/packaging/phonebook.wxs" "$work/files.wxs")
  printf '\n\n1251\t_ForceCodepage\n' >"$work/_ForceCodepage.idt"
  WINDOWS_LANGUAGE=ru LANG=C.UTF-8 msibuild "$2" -i "$work/_ForceCodepage.idt"
  rm -rf "$work"
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi_version=$version
while [[ $(tr -cd . <<<"$msi_version" | wc -c) -lt 2 ]]; do msi_version+=.0; done
step "MSI $msi_version"
make_msi "$msi_version" "$out/phonebook-$version-win64.msi"
ls -l "$out"/*.exe "$out"/*.msi "$out"/*.zip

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

# --- the Windows writer on a file server beside a Linux one ----------------
# The file server test's Wine mode (Samba on loopback in a namespace of its
# own, two smbnetfs mounts): share_writer.exe under Wine on a network drive
# over one mount, the Linux share_writer, built here for the host, on the
# other. As scripts/test.sh runs the Linux one, it needs root (or a user
# that may make namespaces and FUSE mounts) and skips itself, saying why,
# where Samba, smbnetfs or FUSE are missing.
step "a Windows and a Linux writer on a Samba share"
host_build=$out/host
cmake -S "$source" -B "$host_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHONEBOOK_GUI=OFF \
  >/dev/null
nice cmake --build "$host_build" -j "$jobs" --target share_writer >/dev/null
"$source/tests/share/samba_share_test.sh" --wine "$build/tests/share/share_writer.exe" "$host_build"

# --- the installers, each into a new prefix --------------------------------
scratch=$(mktemp -d)
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# fresh_prefix NAME: a new Wine prefix, booted, its server kept up.
fresh_prefix() {
  export WINEPREFIX=$scratch/$1
  new_prefix
  wineserver -p30
  wine64 wineboot >/dev/null 2>&1
}
installed_files() {
  local installed="$WINEPREFIX/drive_c/Program Files/Phonebook"
  for file in Project1.exe qt.conf Qt6Widgets.dll plugins/platforms/qwindows.dll \
    translations/qtbase_ru.qm libstdc++-6.dll "$@"; do
    [[ -f $installed/$file ]] || { echo "not installed: $file" >&2; return 1; }
  done
}
# entry NAME [FOLDER]: the shortcut of that name in the prefix, in a folder
# whose path matches FOLDER.
entry() {
  find "$WINEPREFIX/drive_c" -path "*${2:-}*" -name "$1.lnk" | head -1
}
left_files() {
  find "$WINEPREFIX/drive_c/Program Files/Phonebook" -type f 2>/dev/null
}

shots=$out/installed
rm -rf "$shots"
mkdir -p "$shots"
contacts='\xc1\xf3\xf5\xe3\xe0\xeb\xf2\xe5\xf0\xe8\xff\r\n2-31-15\r\n\xd1\xea\xeb\xe0\xe4\r\n3-07-15\r\n'
# started NAME ENTRY...: for each shortcut, the program started through it
# on a virtual screen, as a user's click starts it, on a database
# remembered as the program remembers it: once with two Windows-1251
# contacts (NAME-listed-N.png), and through the first entry once more on an
# empty one (NAME-empty.png). Its main window must come up without an error
# box every time, and the pictures with contacts must differ from the empty
# one by far more than two pictures of the same run (a blinking text
# cursor): the contacts were read and listed.
started() {
  local name=$1
  shift
  wine64 reg add 'HKCU\Software\Quilmaro' /v Path /t REG_SZ /d 'C:\base.dat' /f >/dev/null
  # The Wine server started without a screen is ended first, so that the
  # program's windows go to this one.
  wineserver -k
  wineserver -w
  LANG=C.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -u
    database=$1 shots=$2 contacts=$3 name=$4
    shift 4
    main_window() {
      xwininfo -root -tree | awk "/\"Телефонный справочник\": \\(/ { print \$1; exit }"
    }
    # shot NAME BYTES ENTRY: the program started through ENTRY on BYTES,
    # its main window taken twice.
    shot() {
      printf "%b" "$2" >"$database"
      wine64 start /unix "$3" &
      local id=
      for _ in $(seq 120); do
        id=$(main_window)
        [[ -n $id ]] && break
        sleep 0.5
      done
      [[ -n $id ]] || { echo "no main window ($1, through $3)" >&2; return 1; }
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
      wait || true
    }
    n=0
    for entry in "$@"; do
      n=$((n + 1))
      shot "$name-listed-$n" "$contacts" "$entry" || exit 1
    done
    shot "$name-empty" "" "$1"' bash \
    "$WINEPREFIX/drive_c/base.dat" "$shots" "$contacts" "$name" "$@" ||
    { echo "the program did not come up as it should through its shortcuts ($name)" >&2; return 1; }
  differing() { compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true; }
  local n=0 entry noise listed
  for entry in "$@"; do
    n=$((n + 1))
    noise=$(differing "$shots/$name-listed-$n.png" "$shots/$name-listed-$n-again.png")
    listed=$(differing "$shots/$name-listed-$n.png" "$shots/$name-empty.png")
    echo "pixels that differ ($name, entry $n): same run $noise, with and without the contacts $listed"
    if ! [[ $noise =~ ^[0-9]+$ && $listed =~ ^[0-9]+$ ]] || ((listed < noise + 200)); then
      echo "the program started through ${entry#"$WINEPREFIX/"} did not list the database: see $shots" >&2
      return 1
    fi
  done
  echo "started through its shortcuts, the program listed the Windows-1251 database ($name)"
}

step "NSIS installer under Wine"
installer=$out/phonebook-$version-win64.exe
fresh_prefix nsis
wine64 "$installer" /S
wineserver -w
wineserver -p30
installed_files Uninstall.exe
menu_entry=$(entry 'Телефонный справочник' 'Start Menu')
uninstall_entry=$(entry 'Удалить «Телефонный справочник»' 'Start Menu')
desktop_entry=$(entry 'Телефонный справочник' Desktop)
for found in "$menu_entry" "$uninstall_entry" "$desktop_entry"; do
  [[ -n $found ]] || { echo "a shortcut is missing: menu '$menu_entry', uninstall '$uninstall_entry', desktop '$desktop_entry'" >&2; exit 1; }
done
echo "menu entries: ${menu_entry#"$WINEPREFIX/"}, ${uninstall_entry#"$WINEPREFIX/"}; desktop: ${desktop_entry#"$WINEPREFIX/"}"
started nsis "$menu_entry" "$desktop_entry"
wine64 "C:\\Program Files\\Phonebook\\Uninstall.exe" /S
wineserver -w
sleep 2  # the uninstaller goes on from a copy of itself
wineserver -w
if [[ -n $(left_files) || -n $(entry 'Телефонный справочник') ]]; then
  echo "the uninstaller left files or shortcuts:" >&2
  left_files >&2
  exit 1
fi
echo "uninstalled, no program file or shortcut left"

step "MSI under Wine"
msi=$out/phonebook-$version-win64.msi
# The same folder one version up, as the next release would be.
newer_version=${msi_version%.*}.$((${msi_version##*.} + 1))
newer=$scratch/phonebook-newer.msi
make_msi "$newer_version" "$newer"
fresh_prefix msi
# The versions of the program that "Программы и компоненты" lists, known by
# its publisher (Wine writes the Russian name to a pipe as question marks).
product_versions() {
  wine64 reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
    2>/dev/null | tr -d '\r' | awk '
      function flush() { if (ours) print version; ours = 0; version = "" }
      /^HKEY/ { flush() }
      $1 == "Publisher" && $NF == "Quilmaro" { ours = 1 }
      $1 == "DisplayVersion" { version = $NF }
      END { flush() }' | sort
}
wine64 msiexec /i "$(wine64 winepath -w "$msi" 2>/dev/null)" /qn
wineserver -w
wineserver -p30
installed_files
[[ $(product_versions) == "$msi_version" ]] ||
  { echo "MSI: no uninstall entry of $msi_version: $(product_versions)" >&2; exit 1; }
msi_entry=$(entry 'Телефонный справочник' 'Start Menu')
[[ -n $msi_entry ]] || { echo "MSI: no Start-menu entry" >&2; exit 1; }
echo "MSI installed, menu entry: ${msi_entry#"$WINEPREFIX/"}"
started msi "$msi_entry"
wine64 msiexec /i "$(wine64 winepath -w "$newer" 2>/dev/null)" /qn
wineserver -w
installed_files
[[ $(product_versions) == "$newer_version" ]] ||
  { echo "MSI: $newer_version did not replace $msi_version: $(product_versions)" >&2; exit 1; }
echo "MSI $newer_version took the place of $msi_version"
wine64 msiexec /x "$(wine64 winepath -w "$newer" 2>/dev/null)" /qn
wineserver -w
if [[ -n $(left_files) || -n $(product_versions) || -n $(entry 'Телефонный справочник') ]]; then
  echo "MSI: the removal left files, shortcuts or its entry: $(left_files) $(product_versions)" >&2
  exit 1
fi
echo "MSI removed, no program file, shortcut or entry left"
step "done"
