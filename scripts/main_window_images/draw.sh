#!/usr/bin/env bash
# Builds the drawing program in a temporary folder and writes the main
# window's button and menu pictures into ui/images.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../ui/images"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/draw_main_window_images" "$out"
