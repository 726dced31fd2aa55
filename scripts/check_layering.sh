#!/usr/bin/env bash
# Fails when a library includes a layer above it. The arrows point down
# only: ui/ -> settings/, ui/ -> interchange/ -> database/ and
# ui/ -> database/; database/ knows no
# Qt and no other layer of the program.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# forbid FOLDER PATTERN WHAT: no source under FOLDER includes PATTERN.
forbid() {
  local folder=$1 pattern=$2 what=$3
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" \
    "$folder" || true)
  if [[ -n "$hits" ]]; then
    echo "layering: $folder/ must not include $what:" >&2
    echo "$hits" >&2
    status=1
  fi
}

forbid database 'Q|qt|settings/|ui/' 'Qt, settings/ or ui/'
forbid settings 'ui/' 'ui/'
# The file formats build on QtCore alone (their library links nothing else).
forbid interchange 'settings/|ui/' 'settings/ or ui/'

if [[ $status -eq 0 ]]; then echo "layering: database/, settings/ and interchange/ include only what lies below them"; fi
exit $status
