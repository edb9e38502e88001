#!/usr/bin/env bash
# `search` over 100,000 crawled books, timed as a reader runs it: the whole command (start, open
# the library, search, print the list) for a few words, median of ROUNDS runs each; then the
# library call alone for more kinds of query (library_search). Goal: under 50 ms.
#
#   bash bench/library/search.sh [BUILD_DIR] [ROUNDS]   (default: build, 11 rounds)
#
# Builds nothing. BOOKS (default 100000) changes the size.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-11}
books=${BOOKS:-100000}
cli=$build/cli/novel-crawler-cli
bench=$build/bench/library/library_search
for tool in "$cli" "$bench"; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$bench" --books "$books" --keep "$dir"
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "the whole command (novel-crawler-cli search WORDS --dir DIR > /dev/null), median of $rounds:"
TIMEFORMAT='%3R %3U %3S'
# Characters of the drawn text: U+4E01-4E03 among the most common, U+4E40-4E41 less so.
for words in "丁丂七" "乀乁" "丁丂七 乀"; do
  walls=()
  cpus=()
  for ((round = 0; round < rounds; round++)); do
    # shellcheck disable=SC2086 # the words are separate arguments
    read -r wall user sys < <({ time XDG_CONFIG_HOME=/nonexistent "$cli" search $words --dir "$dir" > /dev/null; } 2>&1)
    walls+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
  done
  # shellcheck disable=SC2086
  found=$(XDG_CONFIG_HOME=/nonexistent "$cli" search $words --dir "$dir" | wc -l)
  awk -v words="$words" -v wall="$(median "${walls[@]}")" -v cpu="$(median "${cpus[@]}")" -v found="$found" \
    'BEGIN { printf "  %-12s %7.1f ms wall %7.1f ms CPU  %6d books found\n", words, wall * 1000, cpu * 1000, found }'
done
