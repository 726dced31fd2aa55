#!/usr/bin/env bash
# Peak memory of the program opening a database of one line of MIB MiB
# (1024 by default), headless, against the program on an empty database.
# Needs about MIB MiB free in the temporary folder and three times that in
# memory. Build it in Release first:
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
#     -DPHONEBOOK_TESTS=OFF -DPHONEBOOK_BENCH=ON && cmake --build build/bench
#   bench/ui/huge_line.sh build/bench [MIB] [--actions]
# --actions: then also click the field, search, add and delete on the file.
set -euo pipefail
build=$(cd "${1:?usage: bench/ui/huge_line.sh BUILD_DIR [MIB] [--actions]}" && pwd)
shift
QT_QPA_PLATFORM=offscreen "$build/bench/ui/huge_line_bench" "${1:-1024}" "${@:2}"
