#!/bin/sh
# expect_compile.sh compiles|fails COMPILER SOURCE FLAGS...
# Compiles SOURCE for syntax only. "fails" passes only when the compiler
# stops at a header it cannot find, so another error does not pass as a
# refused include.
expected=$1 compiler=$2 source=$3
shift 3
output=$("$compiler" -std=c++20 -fsyntax-only "$@" "$source" 2>&1)
status=$?
case $expected in
  compiles)
    [ $status -eq 0 ] && exit 0
    echo "$output"; echo "expected $source to compile"; exit 1 ;;
  fails)
    if [ $status -ne 0 ] && echo "$output" | grep -q 'No such file or directory'; then
      echo "refused as expected: $(echo "$output" | grep -m1 'No such file')"; exit 0
    fi
    echo "$output"; echo "expected $source to fail on a missing header"; exit 1 ;;
esac
echo "usage: expect_compile.sh compiles|fails COMPILER SOURCE FLAGS..." >&2
exit 2
