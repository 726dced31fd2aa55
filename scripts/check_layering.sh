#!/usr/bin/env bash
# Fails when a library, or a folder within one, includes a layer above it.
# The arrows point down only: ui/ -> settings/, ui/ -> interchange/ ->
# database/ and ui/ -> database/; database/ knows no Qt and no other layer
# of the program. The build refuses most of these too (each library has its
# own include root); this also catches relative includes and the folders
# within a library.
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

forbid database 'Q|qt|settings/|ui/|interchange/' 'Qt, settings/, interchange/ or ui/'
forbid settings 'ui/' 'ui/'
# The file formats build on QtCore alone (their library links nothing else).
forbid interchange 'settings/|ui/' 'settings/ or ui/'

# Within the core: the platform layer at the bottom, the format (the list in
# memory and everything that reads or writes bytes without a file) over it,
# the store (the database in use, its history, its file reading) on top.
forbid database/platform 'database/(format|store)/' 'database/format/ or database/store/'
forbid database/format 'database/store/' 'database/store/'
# Within the windows: the common parts at the bottom, the table over them,
# exchange and the other windows over the table, the main window over all,
# and the program's set-up and window maker at the top of ui/.
upper_ui='ui/(main_window|exchange|windows|table)/|ui/(application_setup|program_windows)\.h'
forbid ui/common "$upper_ui" 'the table, exchange, the windows, the main window or the set-up'
forbid ui/table 'ui/(main_window|exchange|windows)/|ui/(application_setup|program_windows)\.h' \
  'exchange, the windows, the main window or the set-up'
forbid ui/exchange 'ui/(main_window|windows)/|ui/(application_setup|program_windows)\.h' \
  'the windows, the main window or the set-up'
forbid ui/windows 'ui/(main_window|exchange)/|ui/(application_setup|program_windows)\.h' \
  'exchange, the main window or the set-up'
forbid ui/main_window 'ui/(application_setup|program_windows)\.h' 'the set-up'

if [[ $status -eq 0 ]]; then
  echo "layering: every folder includes only what lies below it"
fi
exit $status
