"""Compares a reference table an oracle script writes today with the stored one.

The text between the numbers must be the same to the letter. The numbers may
differ by what the processor and the numerical libraries under numpy and scipy
change from one machine to the next: iterative solvers and optimisers stop a
step earlier or later, and sums come out in another order. A real number
passes within a relative 1e-5 (with a floor of 1e-12), a whole number (an
iteration or step count) within 3, the margins the tests that read the tables
allow. Exits 1 and names the first number that is further off.
"""
import re
import sys

NUMBER = re.compile(r"([-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?)")


def main(new_path, stored_path):
    new = NUMBER.split(open(new_path).read())
    stored = NUMBER.split(open(stored_path).read())
    if len(new) != len(stored):
        print(f"{stored_path}: not the same numbers of values as the script writes now")
        return 1
    line = 1
    for i, (a, b) in enumerate(zip(new, stored)):
        if i % 2 == 0:
            if a != b:
                print(f"{stored_path}:{line}: text differs: {b[:40]!r} against {a[:40]!r}")
                return 1
        elif a != b:
            whole = not re.search(r"[.eE]", a + b)
            x, y = float(a), float(b)
            limit = 3 if whole else 1e-5 * max(abs(x), abs(y)) + 1e-12
            if abs(x - y) > limit:
                print(f"{stored_path}:{line}: {b} is stored, the script writes {a}")
                return 1
        line += a.count("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
