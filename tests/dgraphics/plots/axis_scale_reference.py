#!/usr/bin/env python3
"""Writes axis_scale_reference_table.inc, the reference of axis_scale_test.cpp:

- kNiceCases: the nice tick interval of random ranges (linear and
  logarithmic, ascending and reversed, with and without a given count of
  intervals), from a reimplementation of the interval rule in plain Python
  floats;
- kDateCases: the range and ticks of date axes in days, months and years
  with an automatic count, the steps chosen by the calendar rules and the
  dates made with Python's datetime (Gregorian calendar, month arithmetic on
  (year, month) pairs), as Julian dates.

Run from this folder after changing the cases:
    /usr/bin/python3 axis_scale_reference.py > axis_scale_reference_table.inc
"""
import datetime
import math
import random

random.seed(20261219)

NICE = [1, 2, 5, 10]
ROUND = [1.414214, 3.162278, 7.071068, 10.0]
MINORS = [10, 4, 5, 10]


def power_below(x):
    """10 ** floor(log10 x), by repeated squaring as the axis code does."""
    e = int(math.floor(math.log10(x)))
    n, result, square = abs(e), 1.0, 10.0
    while n:
        if n & 1:
            result *= square
        square *= square
        n >>= 1
    return 1 / result if e < 0 else result


def round_index(q):
    return next((i for i in range(3) if q < ROUND[i]), 3)


def nice_index(q):
    return next((i for i in range(3) if q <= NICE[i] + 1e-7), 3)


def outer_ticks(lo, hi, step):
    """The multiples of step at or around lo and hi, within 5e-6."""
    a = math.floor(lo / step)
    if abs(a + 1 - lo / step) < 5e-6:
        a += 1
    b = math.ceil(hi / step)
    if abs(hi / step + 1 - b) < 5e-6:
        b -= 1
    return a, b


def nice_ticks(e0, e1, n, count_given, log):
    """(first, last, interval, minor); minor -1 when not chosen."""
    if e0 == e1:
        e1 = e0 + 1
    reversed_ = e0 > e1
    lo, hi = min(e0, e1), max(e0, e1)
    minor = -1
    if log:
        if hi <= 0:
            lo, hi = 0.0, 2.0
        else:
            hi = math.log10(hi)
            lo = math.log10(lo) if lo > 0 else hi - 6
        if not count_given:
            f, g = math.floor(lo + 5e-6), math.ceil(hi - 5e-6)
            if math.trunc(g - f) <= 6:
                first, last, step = float(f), float(g), 1.0
                return finish(reversed_, first, last, step, minor)
    r = (hi - lo) / n
    p = power_below(r)
    i = nice_index(r / p) if count_given else round_index(r / p)
    step = NICE[i] * p
    minor = MINORS[i]
    if log and not count_given and step < 1:
        step = 1.0
    a, b = outer_ticks(lo, hi, step)
    first, last = step * a, step * b
    if count_given:
        k = b - a
        if k > n:
            step = (last - first) / n
        first -= ((n - k) / 2) * step
        last = first + n * step
    first, last = min(first, lo), max(last, hi)
    return finish(reversed_, first, last, step, minor)


def finish(reversed_, first, last, step, minor):
    if reversed_:
        return last, first, -step, minor
    return first, last, step, minor


def nice_cases():
    cases = []
    for _ in range(48):
        log = random.random() < 0.3
        if log:
            e0 = 10 ** random.uniform(-6, 6)
            e1 = e0 * 10 ** random.uniform(0.05, random.choice([2, 5, 12]))
        else:
            scale = 10 ** random.randint(-4, 5)
            e0 = round(random.uniform(-1000, 1000) * scale / 1000, 6)
            e1 = e0 + round(random.uniform(0.01, 100) * scale / 10, 6)
        if random.random() < 0.3:
            e0, e1 = e1, e0
        count_given = random.random() < 0.5
        n = random.randint(1, 10) if count_given else random.choice([4, 5])
        cases.append((e0, e1, n, count_given, log, *nice_ticks(e0, e1, n, count_given, log)))
    return cases


# ---- Date axes ----

EPOCH_ORDINAL_JD = 1721425.5  # Julian date of 0001-01-01 00:00 (Gregorian)


def jd_of(dt):
    return (dt - datetime.datetime(1, 1, 1)).total_seconds() / 86400 + EPOCH_ORDINAL_JD


def dt_of(jd):
    return datetime.datetime(1, 1, 1) + datetime.timedelta(days=jd - EPOCH_ORDINAL_JD)


def epoch_fields(days):
    """(elapsed years, month, day) of the day `days` after 1 January 4713 BC
    in the Julian calendar, whose first year is a leap year."""
    days = int(math.floor(days))
    years = 0
    while True:
        length = 366 if years % 4 == 0 else 365
        if days < length:
            break
        days -= length
        years += 1
    months = [31, 29 if years % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    month = 0
    while days >= months[month]:
        days -= months[month]
        month += 1
    return years, month + 1, days + 1


def unit_for(span):
    return 7 if span > 730 else 6 if span > 60 else 5


def automatic_step(unit, s):
    rules = {5: ([7, 14], [1, 2], 7), 6: ([6], [1], 3), 7: ([10, 20, 50], [1, 2, 5], 10)}
    limits, steps, rnd = rules[unit]
    for limit, step in zip(limits, steps):
        if s <= limit:
            return step
    return rnd * math.floor((math.ceil(s / 5) + rnd - 1) / rnd)


def date_case(r0, r1):
    unit = unit_for(r1 - r0)
    c0, c1 = dt_of(r0), dt_of(r1)
    if unit == 5:
        s = r1 - r0
        a = c0.day - 1 + (c0.hour * 3600 + c0.minute * 60 + c0.second) / 86400
        b = a + (r1 - r0)
    else:
        y, m, d = epoch_fields(r1 - r0)
        if unit == 6:
            s = y * 12 + m - 1 + (d - 1) / 31
            a = c0.month - 1 + (min(c0.day, 28) - 1) / 28
            years = c1.year - c0.year
            b = years * 12 + c1.month if c1.day >= 28 else years * 12 + c1.month - 1 + (c1.day - 1) / 28
        else:
            s = y + (m - 1) / 12 + (d - 1) / 365
            a = c0.year + (c0.month - 1) / 12 + (min(c0.day, 28) - 1) / 336
            b = c1.year + c1.month / 12 if c1.day >= 28 else c1.year + (c1.month - 1) / 12 + (c1.day - 1) / 336
    step = automatic_step(unit, s)
    c, f = outer_ticks(a, b, step)
    lo, hi = min(a, c * step), max(b, f * step)
    n = int((hi - lo) / step + 0.1)  # intervals
    if unit == 5:
        start = datetime.datetime(c0.year, c0.month, 1)
        dates = [start + datetime.timedelta(days=lo + i * step) for i in range(n + 1)]
    else:
        def month_start(total):
            return datetime.datetime(c0.year + total // 12, total % 12 + 1, 1)
        if unit == 6:
            dates = [month_start(int(lo + i * step)) for i in range(n + 1)]
        else:
            dates = [datetime.datetime(int(lo + i * step), 1, 1) for i in range(n + 1)]
    ticks = [jd_of(d) for d in dates]
    name = {5: "days", 6: "months", 7: "years"}[unit]
    return name, (r0, r1), ticks


def date_cases():
    cases = []
    spans = [(3, 60)] * 6 + [(61, 730)] * 6 + [(731, 20000)] * 6
    for lo_span, hi_span in spans:
        start = datetime.datetime(random.randint(1950, 2040), random.randint(1, 12), random.randint(1, 28),
                                  random.choice([0, 0, 6, 18]))
        r0 = jd_of(start)
        r1 = r0 + random.randint(lo_span, hi_span) + random.choice([0, 0.25, 0.5])
        cases.append(date_case(r0, r1))
    return cases


def main():
    print("// Generated by axis_scale_reference.py; do not edit.")
    print("struct NiceCase {")
    print("  double e0, e1;")
    print("  int n, count_given, log;")
    print("  double first, last, interval;")
    print("  int minor;  // -1: not chosen")
    print("};")
    print("const NiceCase kNiceCases[] = {")
    for e0, e1, n, given, log, first, last, interval, minor in nice_cases():
        print(f"    {{{e0!r}, {e1!r}, {n}, {int(given)}, {int(log)}, {first!r}, {last!r}, {interval!r}, {minor}}},")
    print("};")
    print("struct DateCase {")
    print("  const char *what;")
    print("  double range[2];")
    print("  int style, ticks;")
    print("  UCHAR unit;")
    print("  double crange[2];")
    print("  int n_ticks;")
    print("  double ticks_out[60];")
    print("};")
    print("const DateCase kDateCases[] = {")
    for name, (r0, r1), ticks in date_cases():
        values = ", ".join(repr(t) for t in ticks)
        print(f'    {{"{name}", {{{r0!r}, {r1!r}}}, 0, 0, 1, {{{ticks[0]!r}, {ticks[-1]!r}}}, {len(ticks)}, {{{values}}}}},')
    print("};")


main()
