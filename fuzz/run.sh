#!/bin/sh
# run.sh FUZZ_BUILD NAME [libFuzzer options...]
# Runs one fuzzer of a fuzz build over its corpus: the inputs it found before (kept in the
# build tree), its seeds, and the findings saved under regressions/NAME, which must all pass.
# A new finding is written to FUZZ_BUILD/findings/NAME/ and fails the run.
set -eu
build=$1
name=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
corpus=$build/corpus/$name
findings=$build/findings/$name
mkdir -p "$corpus" "$findings"
set -- "$@" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$build/seeds/$name"
if [ -d "$here/regressions/$name" ]; then
    set -- "$@" "$here/regressions/$name"
fi
exec "$build/bin/$name" "$@"
