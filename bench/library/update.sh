#!/usr/bin/env bash
# What the download directory's library saves on an update: one book of 2,000 chapters at 20 ms
# latency per request, downloaded in full into an empty directory, then again after the site
# published 10 more chapters (the site restarted with --added-chapters), into the same directory.
#
#   bash bench/library/update.sh [BUILD_DIR] [ROUNDS] [SINGLE_ROUNDS]
#                                   (default: build, 5 rounds, the single-thread mode in 3 of them)
#
# Builds nothing: it runs BUILD_DIR's command line and demo site. Each round runs the pooled
# mode (--threads 5:10) and the single-thread mode (about a minute per round), the order
# alternating between rounds; each run is timed from outside (wall clock, and user + system CPU
# seconds of the command line), after a sync so that the writeback of the previous run's files
# does not land in it. After the update, a third run with nothing new shows the cost of checking
# what is there. Prints the medians, the median of the per-round ratios full/update (goal: 50 or
# more) and the chapters each update fetched (must be exactly the 10 added ones). MODES="pooled"
# leaves out the single-thread mode; CHAPTERS, ADDED and LATENCY_MS change the sizes.
#
# The count of runs that had a TCP SYN retransmitted (the kernel's counter, for every process on
# the machine) tells which runs waited a second for a connection the site's listen queue dropped.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-5}
single_rounds=${3:-3}
chapters=${CHAPTERS:-2000}
added=${ADDED:-10}
latency_ms=${LATENCY_MS:-20}
read -r -a modes <<<"${MODES:-pooled single}"
site_bin=$build/demo-site/novel-demo-site
cli=$build/cli/novel-crawler-cli
for tool in "$site_bin" "$cli" /usr/bin/time; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first (and install the time package)" >&2; exit 1; }
done

# shellcheck source=bench/demo_site.sh
source bench/demo_site.sh

# The library knows a book by its index URL, origin included: every restart keeps the port.
port=0
start_book_site() {  # extra site options
  start_site "$port" --latency "$latency_ms" --pages 1 --books 1 --chapters "$chapters" "$@"
  port=${origin##*:}
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# TCP SYNs the kernel sent again, machine-wide.
syn_retransmits() { awk '/^TcpExt:/ { if (!n) { for (i = 1; i <= NF; ++i) k[i] = $i; n = 1 } else for (i = 1; i <= NF; ++i) if (k[i] == "TCPSynRetrans") print $i }' /proc/net/netstat; }

# One download of book 1; prints "wall cpu written already-there failed".
run_once() {  # mode, directory
  local mode_args=(--threads 5:10)
  [[ $1 == single ]] && mode_args=(--single)
  sync
  local syn_before
  syn_before=$(syn_retransmits)
  # Wall time to the millisecond (time's own has two decimals); CPU seconds from time.
  local started ended
  started=$(date +%s%N)
  NOVEL_SITE_ORIGIN=$origin /usr/bin/time -f '%U %S' -o "$work/time" \
    "$cli" download --url "$origin/book/1/" --dir "$2" "${mode_args[@]}" >"$work/run.log" 2>&1 || true
  ended=$(date +%s%N)
  local summary
  summary=$(grep 'chapters written' "$work/run.log" | tail -n1)
  [[ -n $summary ]] || { echo "no summary from the command line:" >&2; cat "$work/run.log" >&2; exit 1; }
  local written there failed
  written=$(sed -n 's/.* \([0-9]*\) chapters written.*/\1/p' <<<"$summary")
  there=$(sed -n 's/.* \([0-9]*\) already there.*/\1/p' <<<"$summary")
  failed=$(sed -n 's/.* \([0-9]*\) failed,.*/\1/p' <<<"$summary")
  (($(syn_retransmits) > syn_before)) && echo "$1" >>"$work/syn-retransmits"
  awk -v wall=$(((ended - started) / 1000000)) -v w="$written" -v t="$there" -v f="$failed" \
    '{ printf "%.3f %.3f %s %s %s\n", wall / 1000, $1 + $2, w, t, f }' "$work/time"
}

declare -A full_wall full_cpu update_wall update_cpu update_ratio check_wall check_cpu fetched
bad=0
for round in $(seq "$rounds"); do
  order=("${modes[@]}")
  if ((round % 2 == 0)); then
    order=()
    for ((i = ${#modes[@]} - 1; i >= 0; --i)); do order+=("${modes[i]}"); done
  fi
  for mode in "${order[@]}"; do
    [[ $mode == single ]] && ((round > single_rounds)) && continue
    dir=$work/books-$mode-$round
    start_book_site
    read -r w c n t f < <(run_once "$mode" "$dir")
    ((n == chapters && f == 0)) || { echo "round $round $mode: full download wrote $n of $chapters ($f failed)" >&2; bad=1; }
    full_wall[$mode]+=" $w"; full_cpu[$mode]+=" $c"
    full=$w
    start_book_site --added-chapters "$added"
    read -r w c n t f < <(run_once "$mode" "$dir")
    update_wall[$mode]+=" $w"; update_cpu[$mode]+=" $c"; fetched[$mode]+=" $n"
    ((n == added && t == chapters && f == 0)) || { echo "round $round $mode: update wrote $n (want $added), $t already there, $f failed" >&2; bad=1; }
    update_ratio[$mode]+=" $(awk -v a="$full" -v b="$w" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')"
    read -r w c n t f < <(run_once "$mode" "$dir")
    check_wall[$mode]+=" $w"; check_cpu[$mode]+=" $c"
    ((n == 0 && t == chapters + added)) || { echo "round $round $mode: rerun wrote $n, $t already there" >&2; bad=1; }
    rm -rf "$dir"
  done
done
stop_site

# shellcheck disable=SC2086
{
  single_note=""
  [[ " ${modes[*]} " == *" single "* ]] && single_note=" ($((single_rounds < rounds ? single_rounds : rounds)) with the single-thread mode)"
  echo "one book of $chapters chapters, $latency_ms ms latency, $added chapters added; $rounds interleaved rounds$single_note; medians"
  printf '%-8s %13s %13s %13s %11s %13s %s\n' mode "full s (cpu)" "update s (cpu)" "rerun s (cpu)" full/update \
    "goal >= 50" "chapters fetched by each update"
  for mode in "${modes[@]}"; do
    printf '%-8s %6.2f (%4.2f) %6.3f (%4.2f) %6.3f (%4.2f) %11.1f %13s %s\n' "$mode" \
      "$(median ${full_wall[$mode]})" "$(median ${full_cpu[$mode]})" \
      "$(median ${update_wall[$mode]})" "$(median ${update_cpu[$mode]})" \
      "$(median ${check_wall[$mode]})" "$(median ${check_cpu[$mode]})" \
      "$(median ${update_ratio[$mode]})" \
      "$(awk -v r="$(median ${update_ratio[$mode]})" 'BEGIN { print (r >= 50 ? "met" : "NOT met") }')" \
      "${fetched[$mode]# }"
  done
  echo "rounds (wall s):"
  for mode in "${modes[@]}"; do
    echo "  $mode full:${full_wall[$mode]}  update:${update_wall[$mode]}  rerun:${check_wall[$mode]}  full/update:${update_ratio[$mode]}"
  done
  echo "runs with a TCP SYN retransmitted (a second lost to the site's listen queue): $(if [[ -f $work/syn-retransmits ]]; then wc -l <"$work/syn-retransmits"; else echo 0; fi)"
}
exit "$bad"
