# SPDX-License-Identifier: MIT
"""The claims the proven upper bound rests on, partition by partition.

A model of the quicksort, written from its description and checked against
the program's cost on every input it is run on, records each partition; the
test then checks each claim of the bound's argument on inputs made to break
it: words of a few values and their opposites (2^31 away), which order both
ways, and bytes.
"""
import random
import struct

import pytest

import sortcost

HALF = 1 << 31
CUTOFF = 4


def before(x, y, wrapped):
    """Whether x orders before y: the wrapped difference is negative (words), or x < y (bytes)."""
    return ((x - y) & 0xFFFFFFFF) >= HALF if wrapped else x < y


def partition(a, lo, hi, wrapped, steps):
    """Partitions a[lo..hi] as the sort does; returns (pivot, right, left, swaps, passes, tests)."""
    b = lambda i, j: before(a[i], a[j], wrapped)
    mid = lo + (hi - lo) // 2
    steps[0] += 2  # loop head, first question
    if b(mid, lo):
        a[mid], a[lo] = a[lo], a[mid]
        steps[0] += steps[1]
    steps[0] += 1
    if b(hi, mid):
        a[mid], a[hi] = a[hi], a[mid]
        steps[0] += steps[1] + 1
        if b(mid, lo):
            a[mid], a[lo] = a[lo], a[mid]
            steps[0] += steps[1]
    pivot = a[mid]
    left, right, swaps, passes, tests = lo + 1, hi - 1, 0, 0, 0
    while True:
        passes += 1
        tests += 1
        while b(left, mid):
            left, tests = left + 1, tests + 1
        tests += 1
        while b(mid, right):
            right, tests = right - 1, tests + 1
        if left < right:
            a[left], a[right] = a[right], a[left]
            swaps += 1
            mid = right if mid == left else left if mid == right else mid
            left, right = left + 1, right - 1
        elif left == right:
            left, right = left + 1, right - 1
            break
        if left > right:
            break
    steps[0] += passes + 2 * tests + swaps * steps[1]
    return pivot, right, left, swaps, passes, tests


def run(values, wrapped):
    """The sort's cost (steps before the sort included), its partitions, and the array the insertion pass starts from."""
    a, n = list(values), len(values)
    size = 4 if wrapped else 1
    steps = [3 + 1, size]
    parts = []
    if n > CUTOFF:
        stack, lo, hi = [None], 0, n - 1
        while True:
            m = hi - lo + 1
            pivot, right, left, swaps, passes, tests = partition(a, lo, hi, wrapped, steps)
            parts.append((m, a[lo:right + 1], a[right + 1:left], a[left:hi + 1], pivot, swaps, passes, tests))
            if right - lo <= CUTOFF and hi - left <= CUTOFF:
                top = stack.pop()
                if top is None:
                    break
                lo, hi = top
            elif right - lo <= CUTOFF:
                lo = left
            elif hi - left <= CUTOFF:
                hi = right
            elif right - lo > hi - left:
                stack.append((lo, right))
                lo = left
            else:
                stack.append((left, hi))
                hi = right
        steps[0] += 1  # the head that pops the sentinel
    start = list(a)
    best = 0
    for cur in range(1, min(n - 1, CUTOFF) + 1):
        steps[0] += 2
        best = cur if before(a[cur], a[best], wrapped) else best
    steps[0] += 1
    if best:
        a[0], a[best] = a[best], a[0]
        steps[0] += size
    passed = []
    for cur in range(2, n):
        pos = cur - 1
        while pos >= 0 and before(a[cur], a[pos], wrapped):
            pos -= 1
        d = cur - 1 - pos
        steps[0] += 1 + 2 * (d + 1) - (pos < 0) + (((size + 1) + size * (d + 1)) if d else 0)
        a.insert(pos + 1, a.pop(cur))
        passed.append(d)
    steps[0] += 1 if n else 0
    return steps[0] if n else 4, parts, start, passed


def inputs(seed, count):
    """Words of a few values, their opposites and neighbours, and bytes."""
    rng = random.Random(seed)
    for _ in range(count):
        n = rng.randint(5, 48)
        base = [rng.randrange(1 << 32) for _ in range(rng.randint(1, 3))]
        pool = [(v + d) & 0xFFFFFFFF for v in base for d in (0, HALF, 1, HALF + 1, -1, HALF - 1)]
        words = [rng.choice(pool) if rng.random() < 0.85 else rng.randrange(1 << 32) for _ in range(n)]
        yield words, True
        yield [w & 0xFF for w in words], False


def in_half_from(x, p):
    """Whether x lies in the half circle [p, p + 2^31]."""
    return (x - p) & 0xFFFFFFFF <= HALF


def test_model_costs_what_the_programs_print():
    for values, wrapped in inputs(1, 300):
        data = struct.pack("<%dI" % len(values), *values) if wrapped else bytes(values)
        program = sortcost.qsort_words_cost if wrapped else sortcost.qsort_bytes_cost
        assert run(values, wrapped)[0] == program(data), values


def test_each_partition_keeps_the_claims_of_the_bound():
    for values, wrapped in inputs(2, 4000):
        for m, low, between, high, p, swaps, passes, tests in run(values, wrapped)[1]:
            a, b = len(low), len(high)
            assert a >= 1 and b >= 1
            assert tests <= 2 * m - (a + b)
            assert passes <= swaps + 1
            if swaps == 0:
                assert (a, b) == ((m - 1) // 2, m - 1 - (m - 1) // 2)
            else:
                assert swaps <= min(a, b) - 1
            # Between the parts: the pivot's opposite, and at most one of its equals.
            assert sum(x != (p + HALF) & 0xFFFFFFFF for x in between) <= 1
            assert all(x == p or x == (p + HALF) & 0xFFFFFFFF for x in between)
            if not wrapped:
                assert len(between) <= 1 and max(low) <= p <= min(high)
            else:
                assert all(in_half_from(p, x) for x in low) and all(in_half_from(x, p) for x in high)


def test_insertion_pass_moves_only_where_the_bound_counts():
    for values, wrapped in inputs(3, 3000):
        _, parts, start, passed = run(values, wrapped)
        n = len(values)
        for j, d in zip(range(2, n), passed):
            if j >= CUTOFF + 1:
                assert d <= sum(before(start[j], start[i], wrapped) for i in range(j))
        if not parts:
            continue
        _, low, _, high, p, *_ = parts[0]
        # Within either part of the first partition, two elements five or more
        # places apart pass each other only if one is at an end of the part's
        # half circle: the pivot or its opposite.
        ends = {p, (p + HALF) & 0xFFFFFFFF}
        for first, part in ((0, low), (n - len(high), high)):
            for i in range(first, first + len(part)):
                for j in range(i + CUTOFF + 1, first + len(part)):
                    if before(start[j], start[i], wrapped):
                        assert wrapped and (start[i] in ends or start[j] in ends)
