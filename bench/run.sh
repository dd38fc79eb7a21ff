#!/usr/bin/env bash
# Measures kelbo12 against bench/baseline.c, a static C program that makes the
# same 25 writes and nothing else, and prints both programs' figures side by side.
# It stops with an error only when a tool or a build fails or when a program
# does not write the transcript; the ratios are reported, never judged.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's packages, and the measuring tools on top.
scripts/install-deps.sh gcc binutils hyperfine valgrind time jq

build=build/bench
fixture=tests/fixtures/transcript.txt
rss_runs=21
wall_rounds=30
wall_runs=200

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "bench/run.sh: $*" >&2
  exit 1
}

note() {
  echo "bench/run.sh: $*" >&2
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

note "building kelbo12 (default build) and the baseline"
# --fresh drops any cached options, so what is measured is the default build.
cmake --fresh -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$work/build.log" 2>&1 \
  || { cat "$work/build.log" >&2; fail "configuring kelbo12 failed"; }
cmake --build "$build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "building kelbo12 failed"; }
gcc -std=c17 -O2 -static -Wall -Wextra -Wpedantic -Werror -o "$build/baseline" bench/baseline.c

declare -A program=([kelbo12]=$build/kelbo12 [baseline]=$build/baseline)
names=(kelbo12 baseline)

if readelf -l "${program[kelbo12]}" | grep -q 'program interpreter'; then
  fail "${program[kelbo12]} is dynamically linked; the default build should be static"
fi

# The figures only compare like with like if both programs do exactly the same writes.
for name in "${names[@]}"; do
  status=0
  "${program[$name]}" >"$work/out" || status=$?
  ((status == 0)) || fail "$name exited with status $status"
  cmp -s "$work/out" "$fixture" || fail "$name does not write $fixture"
  strace -f -o "$work/strace.$name" "${program[$name]}" >/dev/null
  writes=$(grep -cE '^([0-9]+ +)?write\(1,' "$work/strace.$name" || true)
  ((writes == 25)) || fail "$name makes $writes writes on standard output, not 25"
done

# Instructions executed by the whole process, start-up and exit included.
# glibc's static start-up walks every environment variable, so both programs
# are counted under the invoking environment and under an empty one.
instructions() {
  local name=$1
  shift
  local out=$work/callgrind.out
  "$@" "$(command -v valgrind)" --tool=callgrind --callgrind-out-file="$out" "${program[$name]}" \
    >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; fail "callgrind failed on $name"; }
  awk '$1 == "totals:" { print $2 }' "$out"
}

note "counting instructions with callgrind"
declare -A ir_invoking ir_empty
for name in "${names[@]}"; do
  ir_invoking[$name]=$(instructions "$name")
  ir_empty[$name]=$(instructions "$name" env -i)
done
variables=$(env -0 | tr -cd '\000' | wc -c)

note "reading peak resident memory over $rss_runs runs each"
for ((i = 0; i < rss_runs; ++i)); do
  for name in "${names[@]}"; do
    /usr/bin/time -v -o "$work/time.log" "${program[$name]}" >/dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log" >>"$work/rss.$name"
  done
done
declare -A rss
for name in "${names[@]}"; do
  rss[$name]=$(median <"$work/rss.$name")
done

# hyperfine runs one command's batch after the other's. Short rounds that swap
# the order keep each pair of batches close in time, so a change in the
# machine's load touches both programs alike; the ratio is the median of the
# rounds' ratios of medians, the times are medians over every run.
load_before=$(cut -d' ' -f1 /proc/loadavg)
note "timing $wall_rounds rounds of $wall_runs runs of each program with hyperfine"
round_ratios=()
for ((round = 0; round < wall_rounds; ++round)); do
  if ((round % 2 == 0)); then order=(kelbo12 baseline); else order=(baseline kelbo12); fi
  hyperfine -N --warmup 20 --runs "$wall_runs" --output=null --style none \
    --export-json "$work/wall.$round.json" "${program[${order[0]}]}" "${program[${order[1]}]}" \
    >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; fail "hyperfine failed"; }
  round_ratios+=("$(jq -r --arg k "${program[kelbo12]}" --arg b "${program[baseline]}" \
    '[.results[] | {(.command): .median}] | add | .[$k] / .[$b]' "$work/wall.$round.json")")
done
declare -A wall_ms
for name in "${names[@]}"; do
  seconds=$(jq -r --arg command "${program[$name]}" '.results[] | select(.command == $command) | .times[]' \
    "$work"/wall.*.json | median)
  wall_ms[$name]=$(awk -v s="$seconds" 'BEGIN { printf "%.3f", s * 1000 }')
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
wall_ratio=$(printf '%s\n' "${round_ratios[@]}" | median)
wall_spread=$(printf '%s\n' "${round_ratios[@]}" | sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.3f to %.3f", low, high }')

# Every system call from execve to exit_group; strace -c would leave out exit_group.
declare -A syscalls
for name in "${names[@]}"; do
  syscalls[$name]=$(grep -cvE '^([0-9]+ +)?(\+\+\+|---)' "$work/strace.$name")
done

row() {
  printf '| %-52s | %9s | %9s | %6s | %-8s |\n' "$@"
}

echo
row "measure" "kelbo12" "baseline" "ratio" "limit"
echo "|$(printf '%.0s-' {1..54})|$(printf '%.0s-' {1..10}):|$(printf '%.0s-' {1..10}):|$(printf '%.0s-' {1..7}):|$(printf '%.0s-' {1..10})|"
row "instructions, invoking environment ($variables variables)" "${ir_invoking[kelbo12]}" "${ir_invoking[baseline]}" \
  "$(ratio "${ir_invoking[kelbo12]}" "${ir_invoking[baseline]}")" "<= 1.10"
row "instructions, empty environment (env -i)" "${ir_empty[kelbo12]}" "${ir_empty[baseline]}" \
  "$(ratio "${ir_empty[kelbo12]}" "${ir_empty[baseline]}")" "<= 1.10"
row "peak resident memory, KB (median of $rss_runs runs)" "${rss[kelbo12]}" "${rss[baseline]}" \
  "$(ratio "${rss[kelbo12]}" "${rss[baseline]}")" "<= 1.25"
row "wall time, ms (median of $((wall_rounds * wall_runs)) runs)" "${wall_ms[kelbo12]}" "${wall_ms[baseline]}" \
  "$(awk -v r="$wall_ratio" 'BEGIN { printf "%.3f", r }')" "<= 1.10"
row "system calls, execve to exit_group" "${syscalls[kelbo12]}" "${syscalls[baseline]}" \
  "$(printf '%+d' $((syscalls[kelbo12] - syscalls[baseline])))" "<= +6"
echo
echo "Wall time ratio: median over $wall_rounds paired rounds of $wall_runs runs, whose ratios ran from $wall_spread;"
echo "load average (1 min) $load_before before timing, $load_after after."
