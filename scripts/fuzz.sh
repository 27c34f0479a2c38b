#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz and runs each one for
# ZM_FUZZ_SECONDS seconds (60 by default) from its committed seed corpus.
# Exits non-zero on a finding; exits 0 with a note when clang or its fuzzer
# runtime is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

FUZZ_SECONDS="${ZM_FUZZ_SECONDS:-60}"
MAX_LEN="${ZM_FUZZ_MAX_LEN:-4096}"
BUILD="$ROOT/build-fuzz"
# target, seed corpus, dictionary
TARGETS=(
    "xml_parse_fuzz fuzz/corpus/xml fuzz/xml/xml.dict"
    "ical_read_fuzz tests/ical/data fuzz/ical/ical.dict"
)

probe_dir="$(mktemp -d)"
trap 'rm -rf "$probe_dir"' EXIT
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed; fuzzing skipped"
    exit 0
fi
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe_dir/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" >/dev/null 2>&1; then
    echo "fuzz: clang cannot link -fsanitize=fuzzer (libFuzzer runtime missing); fuzzing skipped"
    exit 0
fi

cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"${ZM_FUZZ_JOBS:-2}"

status=0
summary=()
for entry in "${TARGETS[@]}"; do
    read -r target seeds dict <<<"$entry"
    work="$BUILD/corpus/$target"
    findings="$BUILD/findings"
    mkdir -p "$work" "$findings"
    log="$BUILD/$target.log"
    echo "fuzz: $target for ${FUZZ_SECONDS}s (max_len $MAX_LEN)"
    set +e
    # New inputs go to the work corpus; the committed seeds are only read.
    "$BUILD/$target" -max_total_time="$FUZZ_SECONDS" -max_len="$MAX_LEN" -timeout=10 -rss_limit_mb=2048 \
        -dict="$dict" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$work" "$seeds" >"$log" 2>&1
    rc=$?
    set -e
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    if ((rc == 0)); then
        summary+=("$target: ${runs:-?} executions, no findings")
    else
        status=1
        summary+=("$target: ${runs:-?} executions, FINDING (exit $rc), see $log and $findings")
        grep -E 'ERROR|finding:|SUMMARY|Test unit written' "$log" | head -20 || true
    fi
done
printf 'fuzz: %s\n' "${summary[@]}"
exit "$status"
