#!/usr/bin/env bash
# Runs the reader's fuzz target for a short while on a copy of the seed
# corpus and fails when the fuzzer finds a fault.
#   fuzz/run.sh BUILD_DIR [SECONDS]     (default 40 seconds)
# A failing input is kept in BUILD_DIR/fuzz/artifacts/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-40}
fuzzer=$build/fuzz/reader_fuzzer
[[ -x $fuzzer ]] || { echo "fuzz: $fuzzer is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/corpus" "$work/corpus"
artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"

if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -dict="$here/reader.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$work/corpus" > "$work/log" 2>&1; then
  tail -n 12 "$work/log"
  echo "fuzz: reader_fuzzer ran ${seconds}s without a fault"
else
  tail -n 60 "$work/log"
  echo "fuzz: reader_fuzzer found a fault; the input is in $artifacts" >&2
  exit 1
fi
