#!/usr/bin/env bash
# Would compressing the chapter texts in the library pay? Downloads 5 books of 200 chapters from
# the demo site (latency 0) to get a library as a download leaves it, then runs
# library_compression on its texts and on real Chinese (the zh_CN message catalogs of this
# machine), and the zstd command's in-memory benchmark on the same texts where it is installed.
# The conclusion, with the figures it rests on, heads bench/library/compression_bench.cpp.
#
#   bash bench/library/compression.sh [BUILD_DIR]     (default: build)
#
# Builds nothing: needs BUILD_DIR's command line, demo site and bench/library/library_compression.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
site_bin=$build/demo-site/novel-demo-site
cli=$build/cli/novel-crawler-cli
bench=$build/bench/library/library_compression
catalogs=${CATALOGS:-/usr/share/locale/zh_CN/LC_MESSAGES}
for tool in "$site_bin" "$cli" "$bench"; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done

# shellcheck source=bench/demo_site.sh
source bench/demo_site.sh
start_site 0 --latency 0 --pages 1 --books 5 --chapters 200
export NOVEL_SITE_ORIGIN=$origin
"$cli" crawl 0 --pages 1 >"$work/list.tsv" 2>/dev/null
"$cli" download --list "$work/list.tsv" --dir "$work/books" --threads 5:10 >"$work/download.log" 2>&1 || true
tail -n1 "$work/download.log"
library=$work/books/.novel-library.sqlite
chapter_files=$(find "$work/books" -name '*.txt' -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "library $(stat -c %s "$library") bytes for $(find "$work/books" -name '*.txt' | wc -l) chapter files of $chapter_files bytes"

catalog_args=()
[[ -d $catalogs ]] && catalog_args=(--catalogs "$catalogs" --save-catalog-text "$work/catalogs.txt")
"$bench" --library "$library" "${catalog_args[@]}"

command -v zstd >/dev/null || { echo "zstd: the command is not installed"; exit 0; }
command -v sqlite3 >/dev/null || { echo "zstd: needs the sqlite3 command to take the texts out"; exit 0; }
# zstd's benchmark cuts a file into independent chunks of -B bytes: one chunk per chapter.
sqlite3 "$library" "SELECT CAST(text AS TEXT) FROM chapter_texts" >"$work/demo.txt"
demo_chapter=$(sqlite3 "$library" "SELECT CAST(AVG(LENGTH(text)) AS INTEGER) FROM chapter_texts")
zstd_bench() {  # label, file, chunk bytes
  echo "$1, zstd ${3}-byte chunks ($(zstd --version | sed 's/.* v\([0-9.]*\).*/\1/')):"
  # Without a terminal zstd prints its progress lines, the last with both speeds, then "N#".
  zstd -b1 -e3 -B"$3" -i1 "$2" 2>&1 | tr '\r' '\n' |
    awk -v chunk="$3" '
      /MB\/s,.*MB\/s/ { line = $0 }
      /^ *[0-9]+#/ {
        level = $0; sub(/#.*/, "", level); n = split(line, f, " ")
        ratio = 0; c = 0; d = 0
        for (i = 1; i <= n; ++i) {
          if (f[i] ~ /^\(x/) ratio = substr(f[i], 3) + 0
          if (f[i] ~ /^MB\/s/) { if (!c) c = f[i - 1] + 0; else d = f[i - 1] + 0 }
        }
        if (ratio > 0 && c > 0 && d > 0) {
          printf "  zstd %d: size %.3f of the text; CPU per chapter %6.1f us to compress, %5.1f us to decompress\n",
            level, 1 / ratio, chunk / c, chunk / d
        }
      }'
}
zstd_bench "demo chapters" "$work/demo.txt" "$demo_chapter"
[[ -s $work/catalogs.txt ]] && zstd_bench "Chinese of the message catalogs" "$work/catalogs.txt" 9000
exit 0
