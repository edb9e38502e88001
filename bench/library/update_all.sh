#!/usr/bin/env bash
# Updating a whole library in one command: 200 books (10 chapters each) downloaded into one
# directory, then the site restarted with 5 of them grown by 3 chapters, then
# `download --dir DIR --threads 5:10` (no list: every book of the library) timed against the
# ideal, the index pages it must ask for spread over the connections:
# ideal = 200 index pages / 10 connections x latency. Goal: ideal / update at least 80%.
#
#   bash bench/library/update_all.sh [BUILD_DIR] [ROUNDS]   (default: build, 5 rounds)
#
# Builds nothing. LATENCY_MS (default 20), BOOKS (a multiple of 20, default 200), GROWN (default 5)
# change the sizes. Each update must fetch exactly the grown books' new chapters.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-5}
latency_ms=${LATENCY_MS:-20}
books=${BOOKS:-200}
grown=${GROWN:-5}
added_each=3
connections=10
site_bin=$build/demo-site/novel-demo-site
cli=$build/cli/novel-crawler-cli
for tool in "$site_bin" "$cli"; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done
# shellcheck source=bench/demo_site.sh
source bench/demo_site.sh

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

port=0
start_library_site() {  # extra site options
  start_site "$port" --latency "$latency_ms" --pages $((books / 20)) --books 20 --chapters 10 "$@"
  port=${origin##*:}
}

# Runs the command line; prints "wall-seconds written already-there failed own-seconds", the last
# the time the command line gives in its summary (the download alone: without starting the process,
# loading its libraries, reading the options and the list). The summary gives that time to 10 ms;
# the chapters it fetched over its rate (three figures) give it closer.
timed_download() {  # directory, arguments...
  local dir=$1
  shift
  local started ended
  # The shell's own clock: reading it starts no process, so the time is the command line's alone.
  started=$EPOCHREALTIME
  NOVEL_SITE_ORIGIN=$origin "$cli" download --dir "$dir" --threads ${THREADS:-5:$connections} --no-config "$@" >"$work/run.log" 2>&1 || true
  ended=$EPOCHREALTIME
  local summary
  summary=$(grep 'already there' "$work/run.log" | tail -n1)
  [[ -n $summary ]] || { echo "no summary from the command line:" >&2; tail -n5 "$work/run.log" >&2; exit 1; }
  local written there failed own
  written=$(sed -n 's/.*, \([0-9]*\) chapters\{0,1\} written.*/\1/p' <<<"$summary")
  there=$(sed -n 's/.* \([0-9]*\) already there.*/\1/p' <<<"$summary")
  failed=$(sed -n 's/.* \([0-9]*\) failed,.*/\1/p' <<<"$summary")
  own=$(sed -n 's/.*, \([0-9.]*\) s, .*/\1/p' <<<"$summary")
  local rate
  rate=$(sed -n 's/.* s, \([0-9.]*\) chapters\/s.*/\1/p' <<<"$summary")
  own=$(awk -v o="$own" -v n="$written" -v f="$failed" -v r="$rate" 'BEGIN { printf "%.3f", (r > 0 && n + f > 0 ? (n + f) / r : o) }')
  echo "$(awk -v s="$started" -v e="$ended" 'BEGIN { printf "%.3f", e - s }') $written $there $failed $own"
}

grow_args=()
for id in $(seq "$grown"); do grow_args+=(--grow-book "$id:$added_each"); done
ideal=$(awk -v b="$books" -v c="$connections" -v l="$latency_ms" 'BEGIN { printf "%.3f", b / c * l / 1000 }')
declare -a update_walls ratios owns
bad=0
for round in $(seq "$rounds"); do
  dir=$work/library-$round
  start_library_site
  NOVEL_SITE_ORIGIN=$origin "$cli" crawl 0 --pages $((books / 20)) --no-config >"$work/list.tsv" 2>/dev/null
  read -r _ n _ f < <(timed_download "$dir" --list "$work/list.tsv")
  ((n == books * 10 && f == 0)) || { echo "round $round: the first download wrote $n of $((books * 10))" >&2; bad=1; }
  start_library_site "${grow_args[@]}"
  read -r w n t f own < <(timed_download "$dir")
  ((n == grown * added_each && t == books * 10 && f == 0)) ||
    { echo "round $round: the update wrote $n (want $((grown * added_each))), $t already there, $f failed" >&2; bad=1; }
  update_walls+=("$w")
  owns+=("$own")
  ratios+=("$(awk -v i="$ideal" -v w="$w" 'BEGIN { printf "%.2f", (w > 0 ? i / w : 0) }')")
  rm -rf "$dir"
done
stop_site

ratio=$(median "${ratios[@]}")
own=$(median "${owns[@]}")
own_ratio=$(awk -v i="$ideal" -v w="$own" 'BEGIN { printf "%.2f", (w > 0 ? i / w : 0) }')
verdict() { awk -v r="$1" 'BEGIN { print (r >= 0.8 ? "met" : "NOT met") }'; }
echo "update of a library of $books books, $grown of them grown by $added_each chapters, $latency_ms ms latency, --threads ${THREADS:-5:$connections}; $rounds rounds, medians"
printf '%-44s %-8s %-8s %-14s %s\n' "" "s" "ideal s" "ideal/update" "goal >= 0.80"
printf '%-44s %-8s %-8s %-14s %s\n' "the whole command (process start to end)" "$(median "${update_walls[@]}")" "$ideal" "$ratio" "$(verdict "$ratio")"
printf '%-44s %-8s %-8s %-14s %s\n' "the download, as the command line times it" "$own" "$ideal" "$own_ratio" "$(verdict "$own_ratio")"
echo "rounds (whole command s): ${update_walls[*]}"
echo "rounds (download s): ${owns[*]}"
echo "the difference is the process starting (loading its libraries), reading the options and the list, and ending"
exit "$bad"
