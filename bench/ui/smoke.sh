#!/usr/bin/env bash
# Runs the main window's benchmark once at 1 000 contacts, headless, so that
# it keeps working without taking the time of a real measurement.
#   bench/ui/smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/ui/smoke.sh BUILD_DIR}" && pwd)
QT_QPA_PLATFORM=offscreen "$build/bench/ui/ui_bench" --smoke
# And the one-line file, at 4 MiB instead of 1 GiB.
QT_QPA_PLATFORM=offscreen "$build/bench/ui/huge_line_bench" 4 --actions
