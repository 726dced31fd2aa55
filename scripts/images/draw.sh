#!/usr/bin/env bash
# Builds the drawing programs in a temporary folder and writes every picture
# of the program into ui/images.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../ui/images"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/draw_images" "$out"
QT_QPA_PLATFORM=offscreen "$build/draw_main_window_images" "$out"
