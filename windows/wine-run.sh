#!/usr/bin/env bash
# Runs a Windows program of the build under Wine; CMake's emulator for the
# cross build, so that CTest and test discovery run the tests through it.
#   wine-run.sh QT_BIN_FOLDER PROGRAM [ARGUMENTS...]
# WINEPREFIX names the Wine prefix to use (scripts/build-windows.sh makes
# one). Qt's libraries and the mingw-w64 runtime are found through WINEPATH.
# Wine does not pass QT_* variables on, so each is handed over as WINEQT_*,
# which Wine passes as QT_*; Qt's own messages go to the console, not to
# the debugger's log where nothing would show them.
set -euo pipefail
qt_bin=$1
shift
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export PATH=/usr/lib/wine:$PATH WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="Z:$qt_bin;Z:$runtime;Z:/usr/x86_64-w64-mingw32/lib"
for name in $(compgen -e); do
  [[ $name == QT_* ]] && export "WINE$name=${!name}"
done
export WINEQT_FORCE_STDERR_LOGGING=1
# The offscreen platform reads its fonts from a folder.
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-Z:/usr/share/fonts/truetype/liberation}
exec wine64 "$@"
