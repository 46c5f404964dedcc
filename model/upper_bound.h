// SPDX-License-Identifier: MIT
// A proven upper bound on what any input of n elements costs, at every size
// the tools take, from the sort's shape and each program's order;
// docs/cost-growth.md gives the argument.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "program_model.h"

namespace sortcost {

struct cost_bound {
    std::uint64_t bound = 0;
    bool exact = false;  // a closed form: some input costs the bound
    std::string how;
};

namespace bound_detail {

using shape = quicksort_shape;

// The steps of the sort's pieces for one program.
struct step_costs {
    std::uint64_t call;        // one comparator call
    std::uint64_t swap;        // one exchange
    std::uint64_t scan_test;   // a scan's test and its call
    std::uint64_t passed;      // the insertion pass moving one element past one other
    std::uint64_t moved;       // and what moving it at all costs on top
    std::uint64_t median;      // the median of three at most
    bool wrapped;              // words 2^31 apart each order before the other
};

inline step_costs costs_of(const program_info& p) {
    step_costs c{};
    c.call = compare_steps;
    c.swap = shape::swap_steps(p.element_size);
    c.scan_test = 1 + c.call;
    c.passed = c.scan_test + (shape::rotation_steps(p.element_size, 1) - shape::rotation_steps(p.element_size, 0));
    c.moved = shape::rotation_steps(p.element_size, 0);
    c.median = shape::median_questions * c.call + shape::median_swaps * c.swap;
    c.wrapped = wrapped_order(p);
    return c;
}

inline constexpr std::size_t leaf = static_cast<std::size_t>(shape::cutoff_elements) + 1;  // parts this small are not partitioned

// The most one partition of m elements takes itself (its loop head, median,
// passes, scan tests and swaps) when its two parts hold `kept` elements and
// it makes `swaps` swaps: the scans test at most 2 m - kept times, and there
// is at most one pass more than there are swaps.
inline std::uint64_t partition_most(const step_costs& c, std::size_t m, std::size_t kept, std::size_t swaps) {
    return 1 + c.median + (swaps + 1) + (2 * m - kept) * c.scan_test + swaps * c.swap;
}

// most[m]: the most the quicksort phase spends on a range of m elements that
// it partitions, its parts' partitions included (parts of at most `leaf`
// elements add nothing). A partition with no swap splits at its middle; one
// with s swaps leaves at least s + 1 elements in each part; for a consistent
// order at most one element (the pivot's equal, between the scans) is in
// neither part.
struct quicksort_table {
    std::vector<std::uint64_t> most;
    std::uint64_t part(std::size_t x) const { return x > leaf ? most[x] : 0; }
};

// What a part of b elements adds to a split, less the scan tests it saves.
// Over b it falls (parts too small to partition) and then, as `rising`
// checks, rises: over a range of b its most is at one of the ends.
inline std::int64_t b_terms(const step_costs& c, const quicksort_table& t, std::size_t b) {
    return static_cast<std::int64_t>(t.part(b)) - static_cast<std::int64_t>(b * c.scan_test);
}

inline std::uint64_t best_split(const step_costs& c, const quicksort_table& t, std::size_t m, bool rising) {
    const std::size_t a0 = (m - 1) / 2;
    std::uint64_t best = partition_most(c, m, m - 1, 0) + t.part(a0) + t.part(m - 1 - a0);
    for (std::size_t a = 2; 2 * a <= m; ++a) {
        const std::size_t high = m - a;
        const std::size_t low = c.wrapped ? a : std::max(a, m - 1 - a);
        std::int64_t b_best = std::max(b_terms(c, t, low), b_terms(c, t, high));
        if (!rising)
            for (std::size_t b = low + 1; b < high; ++b) b_best = std::max(b_best, b_terms(c, t, b));
        // partition_most with kept = a + b and a - 1 swaps, its b part in b_best
        const std::uint64_t rest = 1 + c.median + a + 2 * m * c.scan_test + (a - 1) * c.swap + t.part(a);
        best = std::max(best, static_cast<std::uint64_t>(static_cast<std::int64_t>(rest - a * c.scan_test) + b_best));
    }
    return best;
}

inline quicksort_table quicksort_most(const step_costs& c, std::size_t n) {
    quicksort_table t;
    t.most.assign(std::max(n, leaf) + 1, 0);
    bool rising = true;  // most[b] - most[b - 1] >= scan_test for every b above leaf + 1 so far
    for (std::size_t m = leaf; m <= n; ++m) {
        t.most[m] = best_split(c, t, m, rising);
        if (m > leaf + 1 && t.most[m] < t.most[m - 1] + c.scan_test) rising = false;
        if (m == leaf + 1 && t.most[m] < c.scan_test) rising = false;
    }
    return t;
}

constexpr std::size_t pairs(std::size_t x) { return x * (x - 1) / 2; }

// The most a part of x elements of the word order adds: its partitions, and
// the insertion pass's moves among its elements. Its elements lie within
// half the circle of words, [q, q + 2^31] or [q - 2^31, q] for the pivot q
// that made it, where only the two ends order both ways; two elements
// between the ends never pass each other outside a part of at most `leaf`.
inline std::uint64_t word_part_most(const step_costs& c, const quicksort_table& t, std::size_t x) {
    if (x <= leaf) return c.passed * pairs(x);
    // With e words at the ends: e (x - e) pairs of an end word and another,
    // at most (e / 2)^2 of two ends, and 2 (x - e) within parts of at most
    // five, a concave sum whose most, at e = 2 (x - 2) / 3, is
    // (x - 2)^2 / 3 + 2 x.
    static_assert(pairs(leaf) <= 2 * leaf, "a part of at most five holds at most two pairs per element");
    return t.most[x] + c.passed * ((x - 2) * (x - 2) / 3 + 2 * x);
}

// The word order's first partition of n elements, what its parts add, and
// the insertion pass's moves between its parts: any element of a later part
// may pass any of an earlier one, and the words between the parts are all
// one word, the pivot's opposite (with at most one equal of the pivot).
inline std::uint64_t word_top_most(const step_costs& c, const quicksort_table& t, std::size_t n) {
    const std::size_t a0 = (n - 1) / 2;
    const std::size_t b0 = n - 1 - a0;
    std::uint64_t best = partition_most(c, n, n - 1, 0) + c.passed * (a0 * b0 + (n - 1) + 1) +
                         word_part_most(c, t, a0) + word_part_most(c, t, b0);
    std::vector<std::uint64_t> part(n + 1);
    for (std::size_t x = 1; x <= n; ++x) part[x] = word_part_most(c, t, x);
    for (std::size_t a = 2; 2 * a <= n; ++a) {
        for (std::size_t b = a; a + b <= n; ++b) {
            const std::size_t k = n - a - b;
            const std::uint64_t cross = std::uint64_t{a} * b + std::uint64_t{k} * (a + b) + k;
            best = std::max(best, partition_most(c, n, a + b, a - 1) + c.passed * cross + part[a] + part[b]);
        }
    }
    return best;
}

// Everything outside the partitions and the moves past other elements: entry,
// the minimum search and its swap, the insertion pass's tests of each
// element and what moving it costs.
inline std::uint64_t fixed_steps(const program_info& p, const step_costs& c, std::uint64_t n) {
    std::uint64_t steps = p.steps_before_sort + shape::entry_steps;
    if (n == 0) return steps;
    const std::uint64_t searched = std::min<std::uint64_t>(n - 1, shape::cutoff_elements);
    steps += searched + 1 + searched * c.call + (n > 1 ? c.swap : 0);
    const std::uint64_t inserted = n > 2 ? n - 2 : 0;
    steps += std::max<std::uint64_t>(n - 1, 1) + inserted * (c.scan_test + c.moved);
    return steps;
}

inline cost_bound quicksort_bound(const program_info& p, const step_costs& c, const quicksort_table& t, std::size_t n) {
    cost_bound b;
    b.bound = fixed_steps(p, c, n);
    if (n <= shape::cutoff_elements) {
        for (std::size_t j = 2; j < n; ++j) b.bound += c.passed * j;  // the element at j passes at most j
    } else {
        // The minimum's swap reorders the first leaf places: their elements
        // pass at most 2 + 3 + 4 others, counted apart.
        std::uint64_t first = 0;
        for (std::size_t j = 2; j < leaf; ++j) first += j;
        const std::uint64_t tree = c.wrapped ? word_top_most(c, t, n)
                                             : t.most[n] + c.passed * ((pairs(leaf) * n) / leaf);
        b.bound += 1 + tree + c.passed * first;  // 1: the loop head that ends the phase
    }
    b.how = c.wrapped ? "proven: each partition's steps from its size and split, and each pair of words passed "
                        "at most once in the insertion pass, only across the first partition or at the ends "
                        "of half the circle of words (docs/cost-growth.md)"
                      : "proven: each partition's steps from its size and split; in the insertion pass a byte "
                        "passes only bytes of its own part of at most five (docs/cost-growth.md); it does not "
                        "use that bytes take at most 256 values";
    return b;
}

}  // namespace bound_detail

// The bounds for each of `sizes`, sharing the work of the larger ones.
inline std::vector<cost_bound> upper_bounds(const program_info& program, const std::vector<std::uint64_t>& sizes) {
    std::vector<cost_bound> out;
    if (program.sort != sort_kind::quicksort) {
        for (std::uint64_t n : sizes) {
            closed_form max;
            closed_form_maximum(program, n, max);
            out.push_back({max.cost, true, "exact: distinct words in descending order, every pair out of order"});
        }
        return out;
    }
    const bound_detail::step_costs c = bound_detail::costs_of(program);
    // Sizes are at most max_input_elements, so they fit a size_t.
    const std::uint64_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    const bound_detail::quicksort_table t = bound_detail::quicksort_most(c, static_cast<std::size_t>(largest));
    for (std::uint64_t n : sizes) out.push_back(bound_detail::quicksort_bound(program, c, t, static_cast<std::size_t>(n)));
    return out;
}

// The bound for n elements (n at most max_input_elements).
inline cost_bound upper_bound(const program_info& program, std::uint64_t n) { return upper_bounds(program, {n}).front(); }

}  // namespace sortcost
