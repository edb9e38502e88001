#!/usr/bin/env bash
# The pooled download against its peers on the same demo site, the same requests and as many
# connections: curl --parallel (a flat list of the same index and chapter URLs: transfer only),
# a small asyncio scraper (bench/download/aio_scraper.py: index pages, chapters, parsing and
# code-page-936 files, as the command line does, minus the library) and, with ARIA=1, aria2c.
#
#   bash bench/download/peers.sh [BUILD_DIR] [ROUNDS]     (default: build, 5 rounds)
#
# Every run is timed from outside: wall time by the clock around it, user + system CPU and peak
# resident memory by /usr/bin/time. The tools take turns in each round (the order rotating
# between rounds), and each figure is the median over the rounds; ratios are medians of the
# per-round ratios. Cases (CASES selects some of "short long cpu"):
#   short  100 books x 10 chapters at 20 ms, --threads 32:64 against 64 connections
#   long   one book of 30 chapters per connection at 20 and 100 ms, 5:10 / 10:20 / 32:64
#   cpu    3,000 chapters (10 books of 300) at latency 0, 5:10 and 32:64
# The limit of a case with latency is its requests (index pages and chapters) times the latency
# over the connections: what N connections could do if no request ever waited for another.
# A run of the command line counts only when it wrote every chapter.
#
# Every peer sends the Accept-Encoding the command line sends and decodes the answer (aria2c
# cannot decode brotli: it only transfers). Needs curl, /usr/bin/time and Debian's
# python3-aiohttp and python3-brotli (apt-get install python3-aiohttp python3-brotli); aria2c
# only with ARIA=1.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-5}
read -r -a cases <<<"${CASES:-short long cpu}"
site_bin=$build/demo-site/novel-demo-site
cli=$build/cli/novel-crawler-cli
scraper=bench/download/aio_scraper.py
for tool in "$site_bin" "$cli" /usr/bin/time; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first (and install the time package)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "curl missing (Debian package curl)" >&2; exit 1; }
/usr/bin/python3 -c 'import aiohttp, brotli' 2>/dev/null ||
  { echo "aiohttp or brotli missing for /usr/bin/python3: apt-get install python3-aiohttp python3-brotli" >&2; exit 1; }
# Every peer asks for the codings the command line asks for, so that the site does the same work
# for each (the demo site compresses each page as it answers it) and each decodes the same bytes.
# ENCODING overrides it, for a build made to ask for other codings.
encoding=${ENCODING:-$(sed -n 's/.*kSiteAcceptEncoding = "\(.*\)";/\1/p' site/site_request.h)}
[[ -n $encoding ]] || { echo "cannot read the command line's Accept-Encoding from site/site_request.h" >&2; exit 1; }
peers=(cli curl aio)
if [[ ${ARIA:-0} == 1 ]]; then
  command -v aria2c >/dev/null || { echo "aria2c missing (Debian package aria2)" >&2; exit 1; }
  peers+=(aria)
fi

site_start_polls=200
# shellcheck source=bench/demo_site.sh
source bench/demo_site.sh

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of a tool; sets `measured` to "wall cpu-user cpu-system peak-KiB chapters".
run_tool() {  # tool, connections, threads, directory
  local tool=$1 connections=$2 threads=$3 dir=$4 count
  rm -rf "$dir"
  mkdir -p "$dir"
  sync
  # Wall time to the millisecond (time's own has two decimals); CPU and memory from time.
  local started ended
  started=$(date +%s%N)
  case $tool in
    cli)
      NOVEL_SITE_ORIGIN=$origin /usr/bin/time -f '%U %S %M' -o "$work/time" \
        "$cli" download --list "$work/list.tsv" --dir "$dir" --threads "$threads" >"$work/run.log" 2>&1 || true
      ;;
    curl)
      /usr/bin/time -f '%U %S %M' -o "$work/time" \
        curl --parallel --parallel-max "$connections" -sk --no-progress-meter --compressed -H "Accept-Encoding: $encoding" --config "$work/curl.config" --output-dir "$dir" || true
      ;;
    aio)
      /usr/bin/time -f '%U %S %M' -o "$work/time" \
        /usr/bin/python3 "$scraper" --connections "$connections" --accept-encoding "$encoding" --dir "$dir" "$work/indexes" >"$work/run.log" 2>&1 || true
      ;;
    aria)
      /usr/bin/time -f '%U %S %M' -o "$work/time" \
        aria2c -j "$connections" --check-certificate=false --header="Accept-Encoding: $encoding" -i "$work/aria.list" -d "$dir" --quiet=true || true
      ;;
  esac
  ended=$(date +%s%N)
  case $tool in
    cli) count=$(sed -n 's/.* \([0-9]*\) chapters written.*/\1/p' "$work/run.log" | tail -n1) ;;
    aio) count=$(sed -n 's/^\([0-9]*\) chapters written.*/\1/p' "$work/run.log") ;;
    *) count=$(find "$dir" -name 'c*' -type f | wc -l) ;;
  esac
  measured="$(awk -v ns=$((ended - started)) 'BEGIN { printf "%.3f", ns / 1e9 }') $(cat "$work/time") ${count:-0}"
  rm -rf "$dir"
}

# Lists the books and their chapter URLs for the site now running.
list_urls() {
  NOVEL_SITE_ORIGIN=$origin "$cli" crawl 0 --pages 1 2>/dev/null >"$work/list.tsv"
  cut -f2 "$work/list.tsv" >"$work/indexes"
  : >"$work/chapters"
  while read -r index; do
    curl -sk "$index" | grep -o '<a href ="[^"]*"' | sed "s|<a href =\"|$origin|; s|\"\$||" | awk '!seen[$0]++'
  done <"$work/indexes" >"$work/chapters"
  # curl and aria2c fetch the index pages too: the same requests, without the wait between them.
  awk '{ printf "url = \"%s\"\noutput = \"%s%d\"\n", $0, (FNR == NR ? "i" : "c"), FNR }' \
    "$work/indexes" "$work/chapters" >"$work/curl.config"
  awk '{ print $0; printf "  out=%s%d\n", (FNR == NR ? "i" : "c"), FNR }' "$work/indexes" "$work/chapters" >"$work/aria.list"
}

goals=()
# One case: every peer in each round; prints the medians and sets `case_line` values.
run_case() {  # label, latency ms, books, chapters per book, threads min:max
  local label=$1 latency=$2 books=$3 chapters=$4 threads=$5
  local connections=${threads#*:}
  start_site 0 --latency "$latency" --pages 1 --books "$books" --chapters "$chapters" --threads 160
  list_urls
  # One untimed pass first: the demo site keeps each page as it sent it, so that no timed run
  # pays for generating and compressing pages the others then get ready-made.
  curl --parallel --parallel-max "$connections" -sk --no-progress-meter --compressed -H "Accept-Encoding: $encoding" \
    --config "$work/curl.config" --output-dir "$work/warm-up" --create-dirs >/dev/null 2>&1 || true
  rm -rf "$work/warm-up"
  local expected requests
  expected=$(wc -l <"$work/chapters")
  requests=$((expected + $(wc -l <"$work/indexes")))
  declare -A wall cpu rss ratio
  local tool
  for tool in "${peers[@]}"; do wall[$tool]=""; cpu[$tool]=""; rss[$tool]=""; ratio[$tool]=""; done
  local round bad=0
  for round in $(seq "$rounds"); do
    local order=("${peers[@]}") shift_by=$(((round - 1) % ${#peers[@]}))
    order=("${order[@]:shift_by}" "${order[@]:0:shift_by}")
    declare -A this_wall=()
    for tool in "${order[@]}"; do
      run_tool "$tool" "$connections" "$threads" "$work/out"
      read -r w u s m n <<<"$measured"
      if ((n != expected)); then
        echo "  $label: $tool wrote $n of $expected chapters in round $round" >&2
        ((++bad))
      fi
      this_wall[$tool]=$w
      wall[$tool]+=" $w"
      cpu[$tool]+=" $(awk -v u="$u" -v s="$s" -v n="$expected" 'BEGIN { printf "%.4f", (u + s) * 1000 / n }')"
      rss[$tool]+=" $m"
    done
    for tool in "${peers[@]}"; do
      ratio[$tool]+=" $(awk -v c="${this_wall[cli]}" -v t="${this_wall[$tool]}" 'BEGIN { printf "%.4f", (c > 0 ? t / c : 0) }')"
    done
  done
  stop_site
  local limit_s
  limit_s=$(awk -v r="$requests" -v l="$latency" -v c="$connections" 'BEGIN { printf "%.4f", r * l / 1000 / c }')
  echo "$label: $expected chapters + $((requests - expected)) index pages, $connections connections" \
    "(--threads $threads), latency $latency ms$( ((latency > 0)) && echo ", limit ${limit_s} s")"
  printf '  %-6s %8s %10s %9s %13s %9s %10s\n' tool wall chapters/s "of limit" "CPU-s/1000ch" "peak MB" "cli/tool"
  for tool in "${peers[@]}"; do
    local w c m r
    # shellcheck disable=SC2086
    { w=$(median ${wall[$tool]}); c=$(median ${cpu[$tool]}); m=$(median ${rss[$tool]}); r=$(median ${ratio[$tool]}); }
    awk -v t="$tool" -v w="$w" -v n="$expected" -v lim="$limit_s" -v l="$latency" -v c="$c" -v m="$m" -v r="$r" 'BEGIN {
      share = (l > 0 && w > 0) ? sprintf("%8.1f%%", 100 * lim / w) : "        -"
      printf "  %-6s %7.3fs %10.1f %s %13.3f %9.1f %9.2fx\n", t, w, n / w, share, c, m / 1024, r }'
    eval "res_${tool}_wall=$w res_${tool}_cpu=$c res_${tool}_rss=$m res_${tool}_ratio=$r"
  done
  # shellcheck disable=SC2086
  echo "  rounds, wall s: cli${wall[cli]} / curl${wall[curl]}; cli/curl per round:${ratio[curl]}"
  res_limit=$limit_s
  ((bad == 0)) || goals+=("MISSED  $label $latency ms $threads: $bad runs did not write every chapter")
}

# Records a goal as met or missed.
goal() {  # text, awk condition over the res_* values passed in
  local text=$1 condition=$2
  shift 2
  if awk "$@" "BEGIN { exit !($condition) }"; then goals+=("met     $text"); else goals+=("MISSED  $text"); fi
}

memory_goal() {  # label
  goal "$1: peak memory under 64 MB ($(awk -v m="$res_cli_rss" 'BEGIN { printf "%.1f", m / 1024 }') MB)" \
    'm < 64 * 1024' -v m="$res_cli_rss"
}

for which in "${cases[@]}"; do
  case $which in
    short)
      run_case "short books" 20 100 10 32:64
      goal "short books 20 ms 32:64: >= 0.9x curl ($res_curl_ratio)" 'r >= 0.9' -v r="$res_curl_ratio"
      goal "short books 20 ms 32:64: >= 85% of the limit" 'l / w >= 0.85' -v l="$res_limit" -v w="$res_cli_wall"
      memory_goal "short books"
      ;;
    long)
      for latency in 20 100; do
        for threads in 5:10 10:20 32:64; do
          connections=${threads#*:}
          run_case "long book" "$latency" 1 $((30 * connections)) "$threads"
          goal "long book $latency ms $threads: >= 1.0x curl ($res_curl_ratio)" 'r >= 1.0' -v r="$res_curl_ratio"
          if ((latency == 100)); then
            goal "long book 100 ms $threads: >= 95% of the limit" 'l / w >= 0.95' -v l="$res_limit" -v w="$res_cli_wall"
          fi
          memory_goal "long book $latency ms $threads"
        done
      done
      ;;
    cpu)
      for threads in 5:10 32:64; do
        run_case "latency 0" 0 10 300 "$threads"
        goal "latency 0 $threads: CPU-s per 1,000 chapters at most curl's ($res_cli_cpu vs $res_curl_cpu)" \
          'c <= p' -v c="$res_cli_cpu" -v p="$res_curl_cpu"
        goal "latency 0 $threads: throughput >= 1.0x curl ($res_curl_ratio)" 'r >= 1.0' -v r="$res_curl_ratio"
        memory_goal "latency 0 $threads"
      done
      ;;
    *) echo "unknown case $which" >&2; exit 1 ;;
  esac
done

echo
echo "goals ($rounds interleaved rounds, medians; cli/tool = the tool's wall time over the command line's;"
echo "every peer asked for Accept-Encoding: $encoding):"
printf '  %s\n' "${goals[@]}"
