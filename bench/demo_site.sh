# shellcheck shell=bash
# Sourced by the benchmark scripts: a scratch directory and the demo site on loopback, both gone
# when the script exits.
#
#   site_bin=BUILD/demo-site/novel-demo-site; source bench/demo_site.sh
#   start_site PORT [OPTION ...]   (re)starts the site on PORT (0: any free port) with the
#                                  benchmarks' paragraph sizes, plain titles and the options given;
#                                  sets `origin`, or ends the script when the site does not start
#   stop_site
#
# site_start_polls (default 200) sets how many times, 50 ms apart, start_site looks for the
# site's origin line.
: "${site_bin:?set site_bin before sourcing demo_site.sh}"
work=$(mktemp -d)
site_pid=
stop_site() {
  if [[ -n $site_pid ]]; then kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; fi
  site_pid=
}
trap 'stop_site; rm -rf "$work"' EXIT

start_site() {
  local port=$1
  shift
  stop_site
  rm -f "$work/site.out"
  "$site_bin" --port "$port" --quiet --paragraphs 20 --paragraph-chars 100 --plain-titles "$@" \
    >"$work/site.out" 2>/dev/null &
  site_pid=$!
  for _ in $(seq "${site_start_polls:-200}"); do [[ -s $work/site.out ]] && break; sleep 0.05; done
  origin=$(head -n1 "$work/site.out")
  [[ -n $origin ]] || { echo "the demo site did not start" >&2; exit 1; }
}
