#!/usr/bin/env bash
# Measures kelbo12 against the least programs that make its 25 writes:
#   bare      bench/bare.c: the writes as bare system calls and exit_group, no C library (the limit)
#   musl C    bench/baseline.c, static on musl
#   musl C malloc  bench/baseline_malloc.c, static on musl: the same with kelbo12's three cells from malloc (the C floor)
#   glibc C   bench/baseline.c, static on glibc
#   kelbo12   the Linux release, static on musl (preset musl)
#   kelbo12 glibc  the default build, static on glibc
# and, beside the Linux release, the WebAssembly module (preset wasi) run by
# Node's node:wasi through scripts/node-wasi.cjs, start to exit; `bench/run.sh
# wasi` measures that pair alone. `bench/run.sh windows` compares the two
# compilers' Windows executables instead: gcc's (released) and clang's, their
# sizes, and the 64-bit pair under Wine, start to exit, and the page faults of
# that whole process.
# It stops with an error only when a tool or a build fails or when a program
# does not write the transcript in 25 writes; the ratios are reported, never judged.
set -euo pipefail
cd "$(dirname "$0")/.."

# The builds' packages, and the measuring tools on top.
scripts/install-deps.sh gcc binutils hyperfine valgrind time jq gdb linux-perf \
  clang lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 nodejs

build=build/bench
fixture=tests/fixtures/transcript.txt
rss_runs=21
wall_rounds=${KELBO12_BENCH_ROUNDS:-20}
wall_runs=200
wasi_rounds=${KELBO12_BENCH_WASI_ROUNDS:-10}
wasi_runs=20
windows_rounds=${KELBO12_BENCH_WINDOWS_ROUNDS:-10}
windows_runs=20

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

# build_kelbo12 DIR [CMAKE OPTIONS...]: --fresh drops any cached options, so what is measured is the build named.
build_kelbo12() {
  local dir=$1
  shift
  cmake --fresh -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >"$work/build.log" 2>&1 \
    || { cat "$work/build.log" >&2; fail "configuring $dir failed"; }
  cmake --build "$dir" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "building $dir failed"; }
}

# time_wasi: the module under Node beside the Linux release, from the start of
# the process to its exit, in paired rounds as below; prints one table.
time_wasi() {
  local module=$build/wasi/kelbo12.wasm native=$build/musl/kelbo12 round status
  local node_command="node scripts/node-wasi.cjs $module"
  # The module alone: the page beside it is not measured.
  if ! { cmake --fresh -S . -B "$build/wasi" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    --toolchain cmake/toolchains/wasi.cmake && cmake --build "$build/wasi" --target kelbo12; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    fail "building $build/wasi failed"
  fi
  status=0
  node scripts/node-wasi.cjs "$module" >"$work/out" || status=$?
  ((status == 0)) || fail "the module exited with status $status under Node"
  cmp -s "$work/out" "$fixture" || fail "the module does not write $fixture under Node"
  note "timing $wasi_rounds rounds of $wasi_runs runs of the module under Node ($(node --version)) and the release"
  : >"$work/wasi_ratios"
  for ((round = 0; round < wasi_rounds; ++round)); do
    local commands=("$node_command" "$native")
    if ((round % 2)); then commands=("$native" "$node_command"); fi
    hyperfine -N --warmup 3 --runs "$wasi_runs" --output=null --style none \
      --export-json "$work/wasi.$round.json" "${commands[@]}" >"$work/hyperfine.log" 2>&1 \
      || { cat "$work/hyperfine.log" >&2; fail "hyperfine failed"; }
    jq -r --arg p "$node_command" --arg b "$native" \
      '[.results[] | {(.command): .median}] | add | .[$p] / .[$b]' "$work/wasi.$round.json" >>"$work/wasi_ratios"
  done
  local node_ms native_ms
  node_ms=$(jq -r --arg c "$node_command" '.results[] | select(.command == $c) | .times[]' "$work"/wasi.*.json |
    median | awk '{ printf "%.3f", $1 * 1000 }')
  native_ms=$(jq -r --arg c "$native" '.results[] | select(.command == $c) | .times[]' "$work"/wasi.*.json |
    median | awk '{ printf "%.3f", $1 * 1000 }')
  echo
  echo "| program                   | wall, ms | / release |"
  echo "|---------------------------|---------:|----------:|"
  printf '| kelbo12 (musl, release)   | %8s | %9s |\n' "$native_ms" "1.000"
  printf '| kelbo12.wasm under Node   | %8s | %9s |\n' "$node_ms" "$(median <"$work/wasi_ratios" | awk '{ printf "%.1f", $1 }')"
  echo
  echo "Module: $(stat -c %s "$module") bytes. Wall: medians of $((wasi_rounds * wasi_runs)) runs each; ratio: median"
  echo "over $wasi_rounds paired rounds of $wasi_runs runs (per-round range" \
    "$(sort -g "$work/wasi_ratios" | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.1f-%.1f", low, high }'))."
}

# time_windows: gcc's and clang's 64-bit executables under Wine, in paired
# rounds as below, with the sizes of all four; prints one table.
time_windows() {
  local wine=/usr/lib/wine/wine64 preset round status compiler
  scripts/install-deps.sh g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64
  for preset in mingw-i686 mingw-x86_64 mingw-clang-i686 mingw-clang-x86_64; do
    build_kelbo12 "$build/$preset" --preset "$preset"
  done
  export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  tests/windows/wine_prefix.sh create "$wine" "$WINEPREFIX" >/dev/null 2>&1
  declare -A exe=([gcc]=$build/mingw-x86_64/kelbo12.exe [clang]=$build/mingw-clang-x86_64/kelbo12.exe)
  for compiler in gcc clang; do
    status=0
    "$wine" "${exe[$compiler]}" >"$work/out" || status=$?
    ((status == 0)) || fail "$compiler's kelbo12.exe exited with status $status under Wine"
    sed 's/$/\r/' "$fixture" | cmp -s "$work/out" - || fail "$compiler's kelbo12.exe does not write the transcript under Wine"
  done
  note "timing $windows_rounds rounds of $windows_runs runs of each 64-bit executable under $("$wine" --version)"
  : >"$work/windows_ratios"
  for ((round = 0; round < windows_rounds; ++round)); do
    local commands=("$wine ${exe[gcc]}" "$wine ${exe[clang]}")
    if ((round % 2)); then commands=("${commands[1]}" "${commands[0]}"); fi
    hyperfine -N --warmup 3 --runs "$windows_runs" --output=null --style none \
      --export-json "$work/windows.$round.json" "${commands[@]}" >"$work/hyperfine.log" 2>&1 \
      || { cat "$work/hyperfine.log" >&2; fail "hyperfine failed"; }
    jq -r --arg c "$wine ${exe[clang]}" --arg g "$wine ${exe[gcc]}" \
      '[.results[] | {(.command): .median}] | add | .[$c] / .[$g]' "$work/windows.$round.json" >>"$work/windows_ratios"
  done
  declare -A wall faults
  for compiler in gcc clang; do
    wall[$compiler]=$(jq -r --arg c "$wine ${exe[$compiler]}" '.results[] | select(.command == $c) | .times[]' \
      "$work"/windows.*.json | median | awk '{ printf "%.1f", $1 * 1000 }')
    faults[$compiler]=$(for ((run = 0; run < rss_runs; ++run)); do
      /usr/bin/time -f '%R' -o "$work/time" "$wine" "${exe[$compiler]}" >/dev/null
      cat "$work/time"
    done | median)
  done
  echo
  echo "| compiler | x86 .exe, bytes | x64 .exe, bytes | x64 under Wine, ms | / gcc | faults |"
  echo "|----------|----------------:|----------------:|-------------------:|------:|-------:|"
  printf '| gcc      | %15s | %15s | %18s | %5s | %6s |\n' "$(stat -c %s "$build/mingw-i686/kelbo12.exe")" \
    "$(stat -c %s "${exe[gcc]}")" "${wall[gcc]}" "1.000" "${faults[gcc]}"
  printf '| clang    | %15s | %15s | %18s | %5s | %6s |\n' "$(stat -c %s "$build/mingw-clang-i686/kelbo12.exe")" \
    "$(stat -c %s "${exe[clang]}")" "${wall[clang]}" "$(median <"$work/windows_ratios" | awk '{ printf "%.3f", $1 }')" \
    "${faults[clang]}"
  echo
  echo "Wall: medians of $((windows_rounds * windows_runs)) runs each, Wine's start included; ratio: median over"
  echo "$windows_rounds paired rounds of $windows_runs runs (per-round range" \
    "$(sort -g "$work/windows_ratios" | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.3f-%.3f", low, high }'))."
  echo "Faults: minor page faults of the whole Wine process (/usr/bin/time), median of $rss_runs runs."
  tests/windows/wine_prefix.sh remove "$wine" "$WINEPREFIX" >/dev/null 2>&1
}

if [[ ${1:-} == windows ]]; then
  mkdir -p "$build"
  time_windows
  exit 0
fi

note "building the programs"
mkdir -p "$build"
build_kelbo12 "$build/musl" --toolchain cmake/toolchains/musl.cmake
if [[ ${1:-} == wasi ]]; then
  time_wasi
  exit 0
fi
build_kelbo12 "$build/glibc"
c_flags=(-std=c17 -O2 -Wall -Wextra -Wpedantic -Werror)
gcc "${c_flags[@]}" -static -nostdlib -fno-stack-protector -o "$build/bare" bench/bare.c
musl-gcc "${c_flags[@]}" -static -o "$build/musl_c" bench/baseline.c
musl-gcc "${c_flags[@]}" -static -o "$build/musl_c_malloc" bench/baseline_malloc.c
gcc "${c_flags[@]}" -static -o "$build/glibc_c" bench/baseline.c
gcc "${c_flags[@]}" -o "$build/cpuid_cost" bench/cpuid_cost.c

names=(bare musl_c musl_c_malloc glibc_c kelbo12 kelbo12_glibc)
declare -A program=([bare]=$build/bare [musl_c]=$build/musl_c [musl_c_malloc]=$build/musl_c_malloc
                    [glibc_c]=$build/glibc_c [kelbo12]=$build/musl/kelbo12 [kelbo12_glibc]=$build/glibc/kelbo12)
declare -A label=([bare]="bare" [musl_c]="musl C" [musl_c_malloc]="musl C malloc" [glibc_c]="glibc C"
                  [kelbo12]="kelbo12" [kelbo12_glibc]="kelbo12 glibc")

# The figures only compare like with like if every program does exactly the same writes.
for name in "${names[@]}"; do
  readelf -lW "${program[$name]}" | grep -q INTERP && fail "$name is dynamically linked"
  status=0
  "${program[$name]}" >"$work/out" || status=$?
  ((status == 0)) || fail "$name exited with status $status"
  cmp -s "$work/out" "$fixture" || fail "$name does not write $fixture"
  strace -o "$work/strace.$name" "${program[$name]}" >/dev/null
  writes=$(grep -cE '^write\(1,' "$work/strace.$name" || true)
  ((writes == 25)) || fail "$name makes $writes writes on standard output, not 25"
done

note "counting instructions with callgrind"
declare -A ir
for name in "${names[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "${program[$name]}" \
    >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; fail "callgrind failed on $name"; }
  ir[$name]=$(awk '$1 == "totals:" { print $2 }' "$work/callgrind.out")
done

# Minor page faults counted two ways: by the kernel for the whole process, the
# execve that loads it included (time's %R, from getrusage), and by perf from
# the moment the new program is in place (its counter is enabled at exec).
# Both move by one or two from run to run with where the stack lands.
perf_works=0
if perf stat -x, -e minor-faults -o "$work/perf.log" true; then
  perf_works=1
else
  note "perf cannot count page faults here (kernel.perf_event_paranoid?): that column stays empty"
fi
note "reading peak resident memory and page faults over $rss_runs runs each"
for ((i = 0; i < rss_runs; ++i)); do
  for name in "${names[@]}"; do
    /usr/bin/time -v -o "$work/time.log" "${program[$name]}" >/dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log" >>"$work/rss.$name"
    awk -F': ' '/Minor .*page faults/ { print $2 }' "$work/time.log" >>"$work/faults.$name"
    if ((perf_works)); then
      perf stat -x, -e minor-faults -o "$work/perf.log" "${program[$name]}" >/dev/null
      awk -F, '$3 == "minor-faults" { print $1 }' "$work/perf.log" >>"$work/perf_faults.$name"
    fi
  done
done
declare -A rss faults perf_faults syscalls
for name in "${names[@]}"; do
  rss[$name]=$(median <"$work/rss.$name")
  faults[$name]=$(median <"$work/faults.$name")
  perf_faults[$name]=$( ((perf_works)) && median <"$work/perf_faults.$name" || echo "-")
  # Every system call from execve to exit_group; strace -c would leave out exit_group.
  syscalls[$name]=$(grep -cvE '^(\+\+\+|---)' "$work/strace.$name")
done

# One run lasts a fraction of a millisecond, too short for a clock read around
# a single process. Each round, hyperfine runs every program's batch in turn,
# the order reversed every other round, so a change in the machine's load
# touches all alike; a program's ratio is the median over the rounds of its
# median divided by the bare program's median in the same round.
load_before=$(cut -d' ' -f1 /proc/loadavg)
note "timing $wall_rounds rounds of $wall_runs runs of each program with hyperfine"
for ((round = 0; round < wall_rounds; ++round)); do
  order=("${names[@]}")
  if ((round % 2)); then order=(kelbo12_glibc kelbo12 glibc_c musl_c_malloc musl_c bare); fi
  commands=()
  for name in "${order[@]}"; do commands+=("${program[$name]}"); done
  hyperfine -N --warmup 20 --runs "$wall_runs" --output=null --style none \
    --export-json "$work/wall.$round.json" "${commands[@]}" >"$work/hyperfine.log" 2>&1 \
    || { cat "$work/hyperfine.log" >&2; fail "hyperfine failed"; }
  for name in "${names[@]}"; do
    jq -r --arg p "${program[$name]}" --arg b "${program[bare]}" \
      '[.results[] | {(.command): .median}] | add | .[$p] / .[$b]' "$work/wall.$round.json" >>"$work/ratios.$name"
    jq -r --arg p "${program[$name]}" --arg b "${program[musl_c_malloc]}" \
      '[.results[] | {(.command): .median}] | add | .[$p] / .[$b]' "$work/wall.$round.json" >>"$work/floor_ratios.$name"
  done
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
declare -A wall_ms wall_ratio wall_spread floor_ratio
for name in "${names[@]}"; do
  seconds=$(jq -r --arg command "${program[$name]}" '.results[] | select(.command == $command) | .times[]' \
    "$work"/wall.*.json | median)
  wall_ms[$name]=$(awk -v s="$seconds" 'BEGIN { printf "%.3f", s * 1000 }')
  wall_ratio[$name]=$(median <"$work/ratios.$name" | awk '{ printf "%.3f", $1 }')
  floor_ratio[$name]=$(median <"$work/floor_ratios.$name" | awk '{ printf "%.3f", $1 }')
  wall_spread[$name]=$(sort -g "$work/ratios.$name" | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f-%.2f", low, high }')
done

# glibc's static start-up asks the processor about itself with cpuid; under a
# hypervisor every cpuid leaves the guest. Count them by a breakpoint on each
# cpuid in the program, and time one.
cpuid_count() {
  local script=$work/cpuid.gdb
  objdump -d "$1" | awk '/\tcpuid/ { sub(":", "", $1); print "break *0x" $1 }' >"$script"
  local sites
  sites=$(wc -l <"$script")
  if ((sites == 0)); then echo 0; return; fi
  # shellcheck disable=SC2016 # $cpuid is gdb's own variable, for gdb to expand
  printf 'set $cpuid = 0\ncommands 1-%d\nsilent\nset $cpuid = $cpuid + 1\ncontinue\nend\nrun >/dev/null\nprintf "cpuid %%d\\n", $cpuid\n' \
    "$sites" >>"$script"
  gdb -batch -nx -x "$script" "$1" 2>/dev/null | awk '$1 == "cpuid" { print $2 }'
}
note "counting cpuid with gdb and timing it"
declare -A cpuid
for name in "${names[@]}"; do
  cpuid[$name]=$(cpuid_count "${program[$name]}")
done
cpuid_us=$(for ((i = 0; i < 5; ++i)); do "$build/cpuid_cost"; done | median)

row() {
  printf '| %-14s | %9s | %12s | %12s | %9s | %9s | %7s | %7s | %6s | %6s |\n' "$@"
}
echo
row "program" "wall, ms" "wall / bare" "/ C malloc" "instr." "peak KB" "faults" "f. perf" "calls" "cpuid"
echo "|----------------|----------:|-------------:|-------------:|----------:|----------:|--------:|--------:|-------:|-------:|"
for name in "${names[@]}"; do
  row "${label[$name]}" "${wall_ms[$name]}" "${wall_ratio[$name]}" "${floor_ratio[$name]}" "${ir[$name]}" \
    "${rss[$name]}" "${faults[$name]}" "${perf_faults[$name]}" "${syscalls[$name]}" "${cpuid[$name]}"
done
echo
echo "| target (kelbo12 on musl)              | measured | limit   |"
echo "|---------------------------------------|---------:|---------|"
printf '| wall time / bare                      | %8s | <= 1.25 |\n' "${wall_ratio[kelbo12]}"
printf '| instructions / musl C                 | %8s | <= 1.50 |\n' "$(ratio "${ir[kelbo12]}" "${ir[musl_c]}")"
printf '| peak resident memory / musl C         | %8s | <= 1.25 |\n' "$(ratio "${rss[kelbo12]}" "${rss[musl_c]}")"
printf '| wall time / musl C malloc             | %8s | <= 1.05 |\n' "${floor_ratio[kelbo12]}"
printf '| minor faults (time) - musl C malloc   | %8s | <= 0    |\n' "$((faults[kelbo12] - faults[musl_c_malloc]))"
if ((perf_works)); then
  printf '| minor faults (perf) - musl C malloc   | %8s | <= 0    |\n' \
    "$((perf_faults[kelbo12] - perf_faults[musl_c_malloc]))"
fi
echo
echo "Wall: medians of $((wall_rounds * wall_runs)) runs each; ratios: median over $wall_rounds paired rounds of $wall_runs runs"
echo "(per-round ranges over bare: $(for n in musl_c musl_c_malloc glibc_c kelbo12 kelbo12_glibc; do printf '%s %s, ' "${label[$n]}" "${wall_spread[$n]}"; done | sed 's/, $//'))."
echo "Peak memory and minor page faults: medians of $rss_runs runs; faults: the whole process, execve included"
echo "(/usr/bin/time), f. perf: after execve (perf stat -e minor-faults). Calls: execve to exit_group (strace)."
echo "One cpuid here: $cpuid_us us (median of 5 timings of 20000); glibc C's ${cpuid[glibc_c]} cost about" \
  "$(awk -v n="${cpuid[glibc_c]}" -v u="$cpuid_us" 'BEGIN { printf "%.3f", n * u / 1000 }') ms."
echo "Load average (1 min) $load_before before timing, $load_after after."
time_wasi
