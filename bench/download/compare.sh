#!/usr/bin/env bash
# Two builds of the command line side by side against one demo site: pooled 5/10 throughput at
# 20 ms latency, and chapters per CPU-second at latency 0, in interleaved rounds.
#
#   bash bench/download/compare.sh OLD_BUILD NEW_BUILD [ROUNDS]     (default: 5 rounds)
#
# Prints the median of each figure per build and the ratio new/old (1.00 = the same). The demo
# site of NEW_BUILD serves both; each round downloads one book (500 chapters at 20 ms, 3,000 at
# latency 0 so that the CPU time is well above the clock's resolution) into a fresh directory
# with each build in turn, the order alternating between rounds.
set -euo pipefail
cd "$(dirname "$0")/../.."
old=${1:?usage: compare.sh OLD_BUILD NEW_BUILD [ROUNDS]}
new=${2:?usage: compare.sh OLD_BUILD NEW_BUILD [ROUNDS]}
rounds=${3:-5}
site_bin=$new/demo-site/novel-demo-site
for tool in "$site_bin" "$old/cli/novel-crawler-cli" "$new/cli/novel-crawler-cli"; do
  [[ -x $tool ]] || { echo "missing $tool: build both first" >&2; exit 1; }
done

site_start_polls=100
# shellcheck source=bench/demo_site.sh
source bench/demo_site.sh

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One pooled download; prints "chapters/s chapters-per-CPU-second".
run_once() {  # build, directory
  local log=$work/run.log
  local TIMEFORMAT='%U %S'  # the shell's own timing of the child: user and system seconds
  { time NOVEL_SITE_ORIGIN=$origin "$1/cli/novel-crawler-cli" download --url "$origin/book/1/" --dir "$2" \
      --threads 5:10 >"$log" 2>&1 || true; } 2>"$work/time"
  local rate written cpu
  rate=$(sed -n 's/.* \([0-9.]*\) chapters\/s.*/\1/p' "$log")
  written=$(sed -n 's/.* \([0-9]*\) chapters written.*/\1/p' "$log")
  cpu=$(awk '{ print $1 + $2 }' "$work/time")
  awk -v r="$rate" -v w="$written" -v c="$cpu" 'BEGIN { printf "%s %.1f\n", r, (c > 0 ? w / c : 0) }'
}

declare -A rate cpu
for latency in 20 0; do
  chapters=500
  ((latency == 0)) && chapters=3000
  start_site 0 --latency "$latency" --pages 1 --books 1 --chapters "$chapters"
  rate[old$latency]=""; rate[new$latency]=""; cpu[old$latency]=""; cpu[new$latency]=""
  for round in $(seq "$rounds"); do
    order=(old new)
    ((round % 2 == 0)) && order=(new old)
    for which in "${order[@]}"; do
      build=$old
      [[ $which == new ]] && build=$new
      read -r r c < <(run_once "$build" "$work/$which-$latency-$round")
      rm -rf "$work/$which-$latency-$round"
      rate[$which$latency]+=" $r"
      cpu[$which$latency]+=" $c"
    done
  done
  stop_site
done

# shellcheck disable=SC2086
report() {  # label, old values, new values
  local o n
  o=$(median $2)
  n=$(median $3)
  awk -v l="$1" -v o="$o" -v n="$n" 'BEGIN { printf "%-40s old %8.1f   new %8.1f   new/old %.3f\n", l, o, n, (o > 0 ? n / o : 0) }'
}
echo "$rounds interleaved rounds, pooled 5/10; medians"
report "chapters/s at 20 ms latency" "${rate[old20]}" "${rate[new20]}"
report "chapters per CPU-second at latency 0" "${cpu[old0]}" "${cpu[new0]}"
echo "rounds, chapters/s at 20 ms: old${rate[old20]} / new${rate[new20]}"
echo "rounds, chapters per CPU-s at 0 ms: old${cpu[old0]} / new${cpu[new0]}"
