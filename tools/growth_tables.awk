# SPDX-License-Identifier: MIT
# The tables of docs/cost-growth.md's "Cost against n", from the output of
# sortcost-ceiling growth (docs/cost-growth.tsv):
#   awk -f tools/growth_tables.awk docs/cost-growth.tsv
function g(x,  s) { s = sprintf("%d", x); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s); return s }
BEGIN { FS = "\t" }
NR > 1 && $2 != "exact" { cost[$1, $2, $3] = $4; if (!(($1, $3) in seen)) { seen[$1, $3] = 1; ns[$1] = ns[$1] " " $3 } }
END {
    print "### `isort_words`\n"
    print "| n | sorted | random | reversed | maximum (exact) | ÷ n² |"
    print "|---:|---:|---:|---:|---:|---:|"
    row("isort_words", "sorted random reversed best-known", 0)
    for (i = 0; i < 2; ++i) {
        p = i ? "qsort_bytes" : "qsort_words"
        print "\n### `" p "`\n"
        print "| n | sorted | random | reversed | adversary | construction | best known | ÷ n² | bound | ÷ n² |"
        print "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
        row(p, "sorted random reversed adversary construction best-known", 1)
    }
}
function row(p, shapes, bounded,  k, sizes, s, j, n, line) {
    k = split(ns[p], sizes, " ")
    split(shapes, s, " ")
    for (j = 1; j <= k; ++j) {
        n = sizes[j]
        line = "| " g(n)
        for (i2 = 1; i2 in s; ++i2) line = line " | " g(cost[p, s[i2], n])
        line = line sprintf(" | %.3f", cost[p, "best-known", n] / n / n)
        if (bounded) line = line " | " g(cost[p, "bound", n]) sprintf(" | %.3f", cost[p, "bound", n] / n / n)
        print line " |"
    }
}
