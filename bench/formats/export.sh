#!/usr/bin/env bash
# What an export of a 2,000-chapter book costs next to writing the same bytes with the plain
# tools: the EPUB against `zip -q -r` of the unpacked EPUB's files, the UTF-8 text against `cat`
# of the chapter texts into one file.
#
#   bash bench/formats/export.sh [BUILD_DIR] [ROUNDS]      (default: build, 7 rounds)
#
# Builds nothing: it runs BUILD_DIR's bench/formats/export_bench, which makes a library of one
# book (20 paragraphs of 100 characters a chapter, the download benchmarks' sizes) and exports
# it as the command line does (library read, render, file written). Each round times the four
# runs from outside (wall clock, the page cache warm), the order alternating between rounds;
# prints the medians and the median of the per-round ratios export/tool. CHAPTERS changes the
# book's size.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-7}
chapters=${CHAPTERS:-2000}
driver=$build/bench/formats/export_bench
for tool in "$driver" zip unzip; do
  command -v "$tool" >/dev/null || { echo "missing $tool: build the project first (bash scripts/setup installs zip and unzip)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$driver" make "$work/dir" "$chapters" "$work/texts"
epub=$("$driver" export "$work/dir" epub)
text=$("$driver" export "$work/dir" txt-utf8)
mkdir "$work/unpacked"
unzip -q "$epub" -d "$work/unpacked"

now() { date +%s%N; }
# Runs the command and prints its wall time in nanoseconds.
timed() {
  local start
  start=$(now)
  "$@" >/dev/null
  echo $(($(now) - start))
}
zip_unpacked() { (cd "$work/unpacked" && rm -f "$work/plain.zip" && zip -q -r "$work/plain.zip" .); }
cat_texts() { cat "$work/texts"/* >"$work/plain.txt"; }

declare -a epub_ns zip_ns text_ns cat_ns
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then
    epub_ns+=("$(timed "$driver" export "$work/dir" epub)")
    zip_ns+=("$(timed zip_unpacked)")
    text_ns+=("$(timed "$driver" export "$work/dir" txt-utf8)")
    cat_ns+=("$(timed cat_texts)")
  else
    cat_ns+=("$(timed cat_texts)")
    text_ns+=("$(timed "$driver" export "$work/dir" txt-utf8)")
    zip_ns+=("$(timed zip_unpacked)")
    epub_ns+=("$(timed "$driver" export "$work/dir" epub)")
  fi
done

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of a list given as arguments.
median_of() { printf '%s\n' "$@" | median; }
# The median of the per-round ratios of two lists given as "a1 a2 ... -- b1 b2 ...".
median_ratio() {
  local -a a=()
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  local -a b=("$@")
  for i in "${!a[@]}"; do awk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN { print x / y }'; done | median
}
ms() { awk -v n="$1" 'BEGIN { printf "%.1f ms", n / 1e6 }'; }
size() { du -h --apparent-size "$1" | cut -f1; }

echo "book: $chapters chapters; EPUB $(size "$epub"), UTF-8 text $(size "$text"); $rounds rounds, medians"
printf 'epub      %10s   zip -q -r %10s   ratio %.2f\n' "$(ms "$(median_of "${epub_ns[@]}")")" \
  "$(ms "$(median_of "${zip_ns[@]}")")" "$(median_ratio "${epub_ns[@]}" -- "${zip_ns[@]}")"
printf 'txt-utf8  %10s   cat       %10s   ratio %.2f\n' "$(ms "$(median_of "${text_ns[@]}")")" \
  "$(ms "$(median_of "${cat_ns[@]}")")" "$(median_ratio "${text_ns[@]}" -- "${cat_ns[@]}")"
