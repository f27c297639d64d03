#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target for a few seconds over
# its seeds and over the inputs that once found bugs (tests/data/fuzz/<target>).
# Seeds are made at run time from the shared corpus of real tables when it is
# there; nothing from it is ever committed. See docs/fuzzing.md.
#
#   scripts/fuzz-smoke.sh [target ...]
#
# FUZZ_SECONDS  time per target (default 10)
# FUZZ_TIMEOUT  seconds one input may take before it counts as a hang
#               (default 10; long runs on a busy machine need more)
# CORPUS_DIR    the real tables (default ../shared/corpus beside the checkout)
# FUZZ_BUILD    0: use the targets as they are built
#
# Exit status 1 when a target crashed; the input is kept under
# build/fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${FUZZ_SECONDS:-10}
corpus=${CORPUS_DIR:-$root/../shared/corpus}
out=$root/build/fuzz
all_targets=(TableHeaderFuzzer PrimaryIndexFuzzer ValidityChecksFuzzer BlobFileFuzzer
             TableFilesFuzzer WineRegFileFuzzer JournalFuzzer)
if (($#)); then targets=("$@"); else targets=("${all_targets[@]}"); fi
separator='@@PART@@'
max_file=65536  # larger corpus files only slow the fuzzer down

if [[ ${FUZZ_BUILD:-1} != 0 ]]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target "${targets[@]}"
fi

# The companion of `stem` with extension $2 (lower case) in any spelling.
companion() {
  local f
  for f in "$1".*; do
    [[ -f $f ]] || continue
    local ext=${f##*.}
    if [[ ${ext,,} == "$2" ]]; then
      echo "$f"
      return
    fi
  done
}

small() { [[ -n $1 && $(stat -c %s "$1") -le $max_file ]]; }

header_of() {  # the header of a .DB: its size is the word at offset 2
  local size
  size=$(od -An -tu2 -j2 -N2 "$1" | tr -d ' ')
  head -c "${size:-0}" "$1"
}

seed_name() { local rel=${1#"$corpus"/}; echo "${rel//\//_}"; }

make_seeds() {
  local target=$1 dir=$2 db stem px val mb name
  if [[ $target == JournalFuzzer ]]; then  # journals need no corpus
    python3 "$root"/tests/fuzz/seeds/journal_seeds.py "$dir"
    return 0
  fi
  [[ -d $corpus ]] || return 0
  while IFS= read -r -d '' db; do
    stem=${db%.*}
    name=$(seed_name "$stem")
    px=$(companion "$stem" px)
    val=$(companion "$stem" val)
    mb=$(companion "$stem" mb)
    case $target in
      TableHeaderFuzzer)
        small "$db" && cp "$db" "$dir/$name.db"
        ;;
      PrimaryIndexFuzzer)
        small "$px" && { header_of "$db"; printf %s "$separator"; cat "$px"; } >"$dir/$name.px"
        ;;
      ValidityChecksFuzzer)
        small "$val" && { header_of "$db"; printf %s "$separator"; cat "$val"; } >"$dir/$name.val"
        ;;
      BlobFileFuzzer)
        # The key is the table's (0x5C; every table with a .MB is level 4 or later).
        [[ -n $mb ]] && { head -c $max_file "$mb"; printf %s "$separator"
                          printf "$(od -An -tx1 -j$((0x5C)) -N4 "$db" | sed 's/ /\\x/g')"; } >"$dir/$name.mb"
        ;;
      TableFilesFuzzer)
        small "$db" || continue
        for option in 0 1; do
          {
            cat "$db"
            for f in "$px" "$val" "$mb"; do
              printf %s "$separator"
              if [[ -n $f ]]; then head -c $max_file "$f"; fi
            done
            printf %s "$separator"
            printf "\\x0$option"
          } >"$dir/$name.$option.set"
        done
        ;;
    esac
  done < <(find "$corpus" -type f -iname '*.db' -print0)
  if [[ $target == WineRegFileFuzzer ]]; then
    cp "$root"/tests/fuzz/seeds/WineRegFileFuzzer/* "$dir/"
  fi

}

declare -A max_len=([TableHeaderFuzzer]=65536 [PrimaryIndexFuzzer]=135168
                    [ValidityChecksFuzzer]=135168 [BlobFileFuzzer]=69632
                    [TableFilesFuzzer]=266240 [WineRegFileFuzzer]=16384
                    [JournalFuzzer]=16384)

status=0
for target in "${targets[@]}"; do
  binary=$out/tests/fuzz/$target
  seeds=$out/seeds/$target
  work=$out/work/$target
  artifacts=$out/artifacts/$target
  regressions=$root/tests/data/fuzz/$target
  rm -rf "$seeds"
  mkdir -p "$seeds" "$work" "$artifacts"
  make_seeds "$target" "$seeds"
  dirs=("$work" "$seeds")
  [[ -d $regressions ]] && dirs+=("$regressions")
  extra=()
  [[ -f $root/tests/fuzz/$target.dict ]] && extra+=("-dict=$root/tests/fuzz/$target.dict")
  echo "== $target: ${seconds}s, $(ls "$seeds" | wc -l) seeds"
  if ! "$binary" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 \
       -malloc_limit_mb=64 -max_len="${max_len[$target]}" -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "${extra[@]}" "${dirs[@]}" 2>"$out/$target.log"; then
    echo "!! $target crashed; see $out/$target.log and $artifacts/" >&2
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' \
    "$out/$target.log" || true
done
exit $status
