#!/usr/bin/env bash
# Installs the built program with cmake --install into a temporary prefix,
# builds the Debian package with CPack, unpacks it into a temporary root,
# and checks both trees: the program in the package's own folder, the
# command that links to it, a valid desktop entry that starts it, valid
# AppStream metainfo, and the icon in every size of the hicolor theme; and
# the package's dependencies on Debian's Qt, the platform plugins, Qt's
# Russian texts and the fonts.
#   check_package.sh BUILD_DIR APP_ID
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

app_id=${2:?usage: check_package.sh BUILD_DIR APP_ID}
icon_sizes=(16 24 32 48 64 128 256)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Width and height from a PNG's IHDR chunk.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' \n' ' ')
  read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
  echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

desktop_value() {  # key file: the value in the [Desktop Entry] group
  sed -n '/^\[Desktop Entry\]/,/^\[/p' "$2" | sed -n "s/^$1=//p" | head -n1
}

check_tree() {  # what: the prefix that holds bin/ and share/
  local what=$1 prefix=$2
  # Under its own name, so that its error boxes keep the caption "Project1".
  local program=$prefix/lib/phonebook/Project1
  if [[ ! -x $program ]]; then
    fail "$what: no executable $program"
  elif [[ $(head -c4 "$program" | od -An -c | tr -d ' ') != '177ELF' ]]; then
    fail "$what: $program is not an ELF program"
  fi
  local command=$prefix/bin/phonebook
  if [[ ! -L $command ]]; then
    fail "$what: no link $command"
  elif [[ $(readlink "$command") != ../lib/phonebook/Project1 ]]; then
    fail "$what: $command links to $(readlink "$command")"
  elif [[ ! $command -ef $program ]]; then
    fail "$what: $command does not reach the program"
  fi
  [[ ! -e $prefix/bin/Project1 ]] || fail "$what: bin/Project1 would clash with other programs"

  local desktop=$prefix/share/applications/$app_id.desktop
  if [[ ! -f $desktop ]]; then
    fail "$what: no desktop entry $desktop"
    return
  fi
  desktop-file-validate "$desktop" || fail "$what: the desktop entry does not validate"
  [[ $(desktop_value Type "$desktop") == Application ]] || fail "$what: Type is not Application"
  [[ $(desktop_value Name "$desktop") == 'Телефонный справочник' ]] || fail "$what: Name"
  [[ -n $(desktop_value Comment "$desktop") ]] || fail "$what: no Comment"
  local exec
  exec=$(desktop_value Exec "$desktop")
  [[ $exec == phonebook ]] || fail "$what: Exec=$exec does not start the program"
  [[ -x $prefix/bin/${exec%% *} ]] || fail "$what: Exec=$exec is not in bin/"
  local icon
  icon=$(desktop_value Icon "$desktop")
  [[ $icon == "$app_id" ]] || fail "$what: Icon=$icon"
  for size in "${icon_sizes[@]}"; do
    local png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [[ ! -f $png ]]; then
      fail "$what: no icon $png"
    elif [[ $(png_size "$png") != "${size}x${size}" ]]; then
      fail "$what: $png is $(png_size "$png"), not ${size}x${size}"
    fi
  done

  local metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
  if [[ ! -f $metainfo ]]; then
    fail "$what: no AppStream metainfo $metainfo"
    return
  fi
  appstreamcli validate --no-net "$metainfo" || fail "$what: the metainfo does not validate"
  grep -qF "<id>$app_id</id>" "$metainfo" || fail "$what: the metainfo's id is not $app_id"
  grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "$what: the metainfo does not name the desktop entry"
  grep -qF '<name xml:lang="ru">Телефонный справочник</name>' "$metainfo" ||
    fail "$what: the metainfo has no Russian name"
  grep -q '<summary xml:lang="ru">' "$metainfo" || fail "$what: the metainfo has no Russian summary"
  grep -q '<caption xml:lang="ru">' "$metainfo" ||
    fail "$what: the metainfo's screenshot has no Russian caption"
}

# 1. cmake --install
if cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  check_tree "cmake --install" "$work/prefix"
else
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi

# 2. the Debian package
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
  fail "expected one package, found ${#debs[@]}"
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

[[ $(dpkg-deb -f "$deb" Package) == phonebook ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture"
[[ $(dpkg-deb -f "$deb" Version) == 1.2* ]] || fail "version is not 1.2"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for p in libqt6widgets6 libqt6gui6 libqt6core6 libqt6printsupport6 qt6-qpa-plugins qt6-translations-l10n \
  fonts-liberation fonts-urw-base35; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done
# Everything under /usr, nothing of the build machine.
if dpkg-deb -c "$deb" | awk '{print $6}' | grep -vE '^\./(usr(/.*)?)?$'; then
  fail "files outside /usr"
fi

dpkg-deb -x "$deb" "$work/root"
check_tree "package" "$work/root/usr"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package and install tree complete"
