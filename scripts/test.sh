#!/usr/bin/env bash
# Sets up what is missing, builds and runs every test: the reader's fuzz
# target for a short while, the benchmarks once at their smallest size so
# they stay working, and last the unit and GUI tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, whose summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: LeakSanitizer can crash scanning thread-local
# storage of the Qt platform threads at exit.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== layering =="
scripts/check_layering.sh

echo "== fuzzing the reader =="
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPHONEBOOK_GUI=OFF -DPHONEBOOK_TESTS=OFF -DPHONEBOOK_FUZZ=ON
cmake --build build/fuzz -j "$jobs"
fuzz/run.sh build/fuzz

echo "== benchmarks, smallest size =="
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHONEBOOK_TESTS=OFF -DPHONEBOOK_BENCH=ON
cmake --build build/bench -j "$jobs"
bench/smoke.sh build/bench

echo "== tests (ASan + UBSan) =="
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHONEBOOK_SANITIZE=ON
cmake --build build/test -j "$jobs"

echo "== a database on a file server (Samba, two smbnetfs clients) =="
# Skips itself, saying why, where Samba, smbnetfs, /dev/fuse or namespaces
# are missing.
tests/share/samba_share_test.sh build/test

ctest --test-dir build/test --output-on-failure -j "$jobs"
