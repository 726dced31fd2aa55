#!/usr/bin/env bash
# Runs the main window's benchmark once at 1 000 contacts, headless, so that
# it keeps working without taking the time of a real measurement.
#   bench/ui/smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/ui/smoke.sh BUILD_DIR}" && pwd)
QT_QPA_PLATFORM=offscreen "$build/bench/ui/ui_bench" --smoke
