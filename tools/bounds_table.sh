#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the table of docs/cost-growth.md that sets each quicksort's record,
# at the sizes past 64 that records.tsv holds, against the construction (the
# costliest input a rule builds, with no record to start from) and the
# proven upper bound. CI checks the docs against it.
#
#   tools/bounds_table.sh [BUILD_DIR] [RECORDS_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-records}
ceiling="$build/tools/ceiling/sortcost-ceiling"
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
mkdir "$empty/records"

echo "| program | n | record | ÷ n² | construction | ÷ n² | bound U(n) | ÷ n² | U(n) ÷ record |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for program in qsort_words qsort_bytes; do
  awk -F'\t' -v p="$program" '$1 == p && $2 > 64 { print $2, $4 }' "$records/records.tsv" | sort -n |
    while read -r n record; do
      made=$("$ceiling" --records "$empty/records" --time 0 write "$program" "$n" "$empty/input" | head -n 1)
      made=${made#* cost=}
      bound=$("$ceiling" bound "$program" "$n")
      bound=${bound#* bound=}
      awk -v p="$program" -v n="$n" -v r="$record" -v c="${made%% *}" -v u="${bound%% *}" 'function g(x,  s) {
          s = sprintf("%d", x); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s); return s }
        BEGIN { printf "| `%s` | %s | %s | %.3f | %s | %.3f | %s | %.3f | %.3f |\n",
                p, g(n), g(r), r / n / n, g(c), c / n / n, g(u), u / n / n, u / r }'
    done
done
