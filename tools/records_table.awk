# SPDX-License-Identifier: MIT
# The quicksorts' rows of records.tsv as the markdown table of docs/cost-growth.md:
#   awk -f tools/records_table.awk records/records.tsv
function g(x,  s) { s = sprintf("%d", x); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s); return s }
BEGIN { FS = "\t" }
$1 ~ /^qsort/ { printf "| `%s` | %s | %s | %s | %.3f | %s | %s |\n", $1, g($2), g($3), g($4), $4 / $2 / $2, $5, $6 }
