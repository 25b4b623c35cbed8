#!/bin/sh
# run-target.sh FUZZER DEFAULT_SECONDS LIBFUZZER_ARGS...: runs one target (FUZZ_TARGET) for
# $FUZZ_SECONDS seconds, or DEFAULT_SECONDS when that is not set.
fuzzer=$1
seconds=${FUZZ_SECONDS:-$2}
shift 2
exec "$fuzzer" -max_total_time="$seconds" "$@"
