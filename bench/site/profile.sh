#!/usr/bin/env bash
# The cost of reading a site through a site profile, and of learning one: runs site_profile_bench
# (bench/site/site_profile_bench.cpp, where each figure is explained) of a build against that
# build's novel-crawler-cli.
#
#   bash bench/site/profile.sh [BUILD] [OPTION ...]   (BUILD: default build; the options go to
#                                                      site_profile_bench, e.g. --rounds 9 --perf)
#
# Builds nothing: build the site_profile_bench and novel-crawler-cli targets first. Prints:
# - Learning: per fixture shape, "site learn"'s wall time (median and slowest over the rounds;
#   goal under 5 s), the requests the site counted and the learner reported (goal at most 20);
# - CPU per chapter: user + system CPU of novel-crawler-cli per chapter written (medians over
#   interleaved rounds) for the bundled site's built-in readers (a), the bundled site through its
#   own profile (b) and each fixture shape through a profile (c), and each one's ratio to (a)
#   (goal at most 1.25x);
# - with --perf: one more sampled download of each, CPU per chapter by function.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
if [[ $# -gt 0 && $1 != --* ]]; then
  build=$1
  shift
fi
bench=$build/bench/site/site_profile_bench
cli=$build/cli/novel-crawler-cli
for tool in "$bench" "$cli"; do
  [[ -x $tool ]] || { echo "missing $tool: build site_profile_bench and novel-crawler-cli first" >&2; exit 1; }
done
exec "$bench" --cli "$cli" "$@"
