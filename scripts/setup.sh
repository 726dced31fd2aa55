#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Safe to run again. Uses sudo when not run as root.
#   scripts/setup.sh             what building and testing need
#   scripts/setup.sh --screens   also Xvfb and ImageMagick, for screenshots
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config   # compiler and build
  qt6-base-dev                                   # Qt 6 Widgets, Core, Test
  qt6-translations-l10n                          # Qt's own Russian texts
  libgtest-dev libgmock-dev                      # unit and GUI tests
  libbenchmark-dev                               # benchmarks
  clang libclang-rt-14-dev                       # libFuzzer target
  fonts-liberation fonts-urw-base35              # metric-similar window fonts
  dpkg-dev file                                  # Debian package (CPack)
  desktop-file-utils                             # checks the desktop entry
  appstream                                      # checks the AppStream metainfo
  poppler-utils                                  # renders and reads the printed list in tests
  libxlsxwriter-dev                              # "Книга Excel (*.xlsx)" export
  libxxhash-dev                                  # the hash of each change's read
  libreoffice-calc-nogui                         # tests read the exported files back in Calc
  samba smbclient smbnetfs                       # a database on a real file server in tests
)
if [[ "${1:-}" == "--screens" ]]; then
  # openbox: a window manager on the virtual display, so that the pictures
  # of the first day show the windows' title bars (the error box's caption).
  packages+=(xvfb x11-apps imagemagick openbox)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
