#!/usr/bin/env bash
# Runs every benchmark once at its smallest size, so that they stay working
# without taking the time of a real measurement.
#   bench/smoke.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench/smoke.sh BUILD_DIR}" && pwd)

"$build/bench/database_bench" --benchmark_filter='/1000$' --benchmark_min_time=0

# The main window's benchmark keeps its own smoke mode.
if [[ -f $here/ui/smoke.sh ]]; then
  bash "$here/ui/smoke.sh" "$build"
fi

# Peak memory of reading import files of every shape, at a hundredth of
# their sizes.
"$build/bench/import_memory_bench" 0.01
