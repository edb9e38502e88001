#!/usr/bin/env bash
# The CPU cost of the download directory's library: chapters written per CPU-second of the
# command line (user + system, measured from outside by /usr/bin/time) for a build with the
# library against one without (or any two builds), at latency 0, in interleaved rounds.
#
#   bash bench/library/cpu.sh OLD_BUILD NEW_BUILD [ROUNDS]     (default: 5 rounds)
#
# Builds nothing. NEW_BUILD's demo site serves 40 books of 250 chapters (category 0, one listing
# page; about a CPU-second per run, so that time's 10 ms ticks stay near 1%) with no latency,
# every page uncompressed (--no-gzip): a build before compression asks for none, so both builds
# read the same bytes and the figure is not the cost of inflating pages (GZIP=1 lets the site
# compress for the builds that ask). Each round downloads all of them into a fresh directory
# with each build in turn, pooled (--threads 5:10) and single-thread, the order alternating
# between rounds.
# Prints the medians per build and the median of the per-round ratios new/old (goal: 0.9 or more).
#
# A build with the library also reads chapter pages straight from UTF-8 where the one before
# converted them first, so the ratio is the library's cost less that saving. Two figures isolate
# the library's own share:
# - a rerun of NEW_BUILD into its full directory, where every chapter is already there: the CPU
#   of opening the library, merging the index and checking every chapter file (read + CRC-32);
# - with perf installed (PERF=0 skips it), one pooled download of NEW_BUILD sampled: the share of
#   its CPU samples spent in the library (its functions, SQLite, the CRC-32 and what they ask of
#   the kernel, by call chain) and in the chapter file writes, for comparison.
set -euo pipefail
cd "$(dirname "$0")/../.."
old=${1:?usage: cpu.sh OLD_BUILD NEW_BUILD [ROUNDS]}
new=${2:?usage: cpu.sh OLD_BUILD NEW_BUILD [ROUNDS]}
rounds=${3:-5}
books=${BOOKS:-40}
chapters=${CHAPTERS:-250}
site_bin=$new/demo-site/novel-demo-site
for tool in "$site_bin" "$old/cli/novel-crawler-cli" "$new/cli/novel-crawler-cli" /usr/bin/time; do
  [[ -x $tool ]] || { echo "missing $tool: build both first (and install the time package)" >&2; exit 1; }
done

# shellcheck source=bench/demo_site.sh
source bench/demo_site.sh

gzip_option=(--no-gzip)
[[ ${GZIP:-0} == 1 ]] && gzip_option=()
start_site 0 --latency 0 --pages 1 --books "$books" --chapters "$chapters" "${gzip_option[@]}"
export NOVEL_SITE_ORIGIN=$origin
"$new/cli/novel-crawler-cli" crawl 0 --pages 1 >"$work/list.tsv" 2>/dev/null
listed=$(wc -l <"$work/list.tsv")
((listed == books)) || { echo "the crawl listed $listed books, not $books" >&2; exit 1; }
expected=$((books * chapters))

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One download of the list; prints "chapters-per-CPU-second cpu-seconds wall-seconds".
run_once() {  # build, mode, directory
  local mode_args=(--threads 5:10)
  [[ $2 == single ]] && mode_args=(--single)
  /usr/bin/time -f '%e %U %S' -o "$work/time" \
    "$1/cli/novel-crawler-cli" download --list "$work/list.tsv" --dir "$3" "${mode_args[@]}" >"$work/run.log" 2>&1 || true
  local written there
  written=$(sed -n 's/.* \([0-9]*\) chapters written.*/\1/p' "$work/run.log" | tail -n1)
  there=$(sed -n 's/.* \([0-9]*\) already there.*/\1/p' "$work/run.log" | tail -n1)
  # The build before the library has no "already there".
  ((${written:-0} + ${there:-0} == expected)) || { echo "$1 $2: $written written, $there there of $expected" >&2; tail -n1 "$work/run.log" >&2; }
  awk -v w="${written:-0}" -v t="${there:-0}" '{ c = $2 + $3; printf "%.1f %.3f %s\n", (c > 0 ? (w > 0 ? w : t) / c : 0), c, $1 }' "$work/time"
}

declare -A rate cpu wall ratio
check_cpu=""
for round in $(seq "$rounds"); do
  for mode in pooled single; do
    order=(old new)
    ((round % 2 == 0)) && order=(new old)
    declare -A this=()
    for which in "${order[@]}"; do
      build=$old
      [[ $which == new ]] && build=$new
      dir=$work/$which-$mode-$round
      read -r r c w < <(run_once "$build" "$mode" "$dir")
      rate[$which$mode]+=" $r"; cpu[$which$mode]+=" $c"; wall[$which$mode]+=" $w"
      this[$which]=$r
      if [[ $which == new && $mode == pooled ]]; then
        # Everything is there now: the library's check of what is on disk, alone.
        read -r _ c _ < <(run_once "$new" pooled "$dir")
        check_cpu+=" $c"
      fi
      rm -rf "$dir"
    done
    ratio[$mode]+=" $(awk -v o="${this[old]}" -v n="${this[new]}" 'BEGIN { printf "%.3f", (o > 0 ? n / o : 0) }')"
  done
done

# shellcheck disable=SC2086
{
  echo "$books books x $chapters chapters, latency 0; $rounds interleaved rounds; medians"
  printf '%-8s %24s %24s %14s %s\n' mode "old chapters/CPU-s (s)" "new chapters/CPU-s (s)" "new/old" "goal >= 0.9"
  for mode in pooled single; do
    r=$(median ${ratio[$mode]})
    printf '%-8s %12.1f (%4.2f CPU, %4.2f wall) %8.1f (%4.2f CPU, %4.2f wall) %8.3f %s\n' "$mode" \
      "$(median ${rate[old$mode]})" "$(median ${cpu[old$mode]})" "$(median ${wall[old$mode]})" \
      "$(median ${rate[new$mode]})" "$(median ${cpu[new$mode]})" "$(median ${wall[new$mode]})" \
      "$r" "$(awk -v r="$r" 'BEGIN { print (r >= 0.9 ? "met" : "NOT met") }')"
  done
  echo "rounds, chapters per CPU-second:"
  for mode in pooled single; do
    echo "  $mode old:${rate[old$mode]}  new:${rate[new$mode]}  new/old:${ratio[$mode]}"
  done
  c=$(median $check_cpu)
  awk -v c="$c" -v n="$expected" 'BEGIN {
    printf "rerun with all %d chapters there (new, pooled): %.3f CPU-s, %.1f us per chapter checked\n", n, c, 1e6 * c / n }'
}

[[ ${PERF:-1} != 0 ]] && command -v perf >/dev/null || exit 0
# One sampled pooled download. Inclusive shares by call chain (DWARF unwinding, as the system
# libraries have no frame pointers); the process's own threads only.
perf record -q -e cpu-clock -F 2000 --call-graph dwarf,16384 -o "$work/perf.data" -- \
  "$new/cli/novel-crawler-cli" download --list "$work/list.tsv" --dir "$work/perf-books" --threads 5:10 \
  2>/dev/null || true
perf report -i "$work/perf.data" --stdio --children --sort symbol -g none --percent-limit 0 2>/dev/null \
  >"$work/perf.txt" || true
share() {  # symbol pattern (extended regular expression): the largest inclusive share matching it
  awk -v p="$1" '$1 ~ /%$/ && $0 ~ p { v = $1; sub(/%/, "", v); if (v + 0 > best) best = v + 0 } END { printf "%5.1f%%", best }' "$work/perf.txt"
}
echo "perf, one pooled download of the new build: share of its CPU samples (inclusive, by call chain)"
echo "  library, recording chapters (batches)  $(share 'nc::BookLibrary::commitBatch')"
echo "  library, merging an index             $(share 'nc::BookLibrary::mergeBook')"
echo "  library, opening (schema, WAL)        $(share 'nc::BookLibrary::open')"
echo "  library, CRC-32 of a chapter file     $(share 'nc::libraryChecksum')"
echo "  library, closing (checkpoint)         $(share 'nc::BookLibrary::~BookLibrary')"
echo "  SQLite in all (any caller)            $(share 'sqlite3_step')"
echo "  chapter file write (temporary+rename) $(share 'nc::writeWholeFile')"
echo "  chapter page read (UTF-8)             $(share 'nc::readChapterPageUtf8')"
echo "  UTF-8 to code page 936                $(share 'nc::utf8ToText')"
echo "  site request (libcurl, TLS)           $(share 'nc::requestSitePageWithRetries')"
