"""Checks SIMPLIFY and CONVEXHULL of JIXpolyclip2D through the jix program.

SIMPLIFY on seeded random polylines (open and closed) must keep both ends,
keep points in input order, leave every dropped point within the tolerance
of the segment between the kept points around it, and change nothing when
run again with the same tolerance; tolerance 0 keeps every vertex.

CONVEXHULL on seeded random point sets on a grid (duplicates and collinear
runs) is compared with shapely's convex_hull: the ring holds exactly the
hull's vertices plus the input points on the hull edges that do not end at
the pivot (the lowest point, rightmost among the lowest), starts at the
pivot, runs counter-clockwise and is closed.

Usage: check_measures.py JIX_PROGRAM MODULE_DIR
"""
import math
import os
import random
import subprocess
import sys
import tempfile

from shapely.geometry import MultiPoint


def dbl(x):
    return ('%.17e' % x).replace('e', 'd')


def pro_array(pts):
    return '[' + ','.join('[%s,%s]' % (dbl(x), dbl(y)) for x, y in pts) + ']'


def run_jix(program, module_dir, body):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, 'cases.pro')
        with open(path, 'w') as f:
            f.write(body)
        env = dict(os.environ, JIX_DLM_PATH=module_dir)
        for k in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM'):
            env.pop(k, None)
        r = subprocess.run([program, '-quiet', path], stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, cwd=d, env=env, timeout=50)
        return r.stdout, r.stderr


def parse_blocks(out):
    """Blocks of 'BEGIN name' ... 'END' with two numbers per line."""
    blocks = {}
    name = None
    for line in out.splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == 'BEGIN':
            name, pts = f[1], []
        elif f[0] == 'END':
            blocks[name] = pts
            name = None
        elif name is not None:
            pts.append((float(f[0]), float(f[1])))
    return blocks


def seg_dist(q, a, b):
    ax, ay = a
    bx, by = b
    qx, qy = q
    dx, dy = bx - ax, by - ay
    L = dx * dx + dy * dy
    if L == 0:
        return math.hypot(qx - ax, qy - ay)
    s = max(0.0, min(1.0, ((qx - ax) * dx + (qy - ay) * dy) / L))
    return math.hypot(ax + s * dx - qx, ay + s * dy - qy)


def emit(name, stmt):
    return "%s\nprint, 'BEGIN %s'\no->getproperty, vertices=v\nprint, v, format='(2E26.17)'\nprint, 'END'\n" % (
        stmt, name)


def simplify_cases(rng):
    cases = []
    for i in range(60):
        n = rng.randint(2, 40)
        x, y, pts = 0.0, 0.0, []
        for _ in range(n):
            x += rng.uniform(0.1, 1.0)
            y += rng.uniform(-1.0, 1.0)
            pts.append((x, y))
        if i % 3 == 0 and n >= 3:
            pts.append(pts[0])  # closed
        tol = 0.0 if i % 10 == 0 else rng.choice([0.05, 0.2, 0.5, 1.5])
        cases.append((pts, tol))
    return cases


def check_simplify(program, module_dir, rng):
    cases = simplify_cases(rng)
    body = ''
    for k, (pts, tol) in enumerate(cases):
        body += 'o = obj_new(\'JIXpolyclip2D\', vertices=%s)\n' % pro_array(pts) if len(pts) >= 3 else \
            'o = obj_new(\'JIXpolyclip2D\', vertices=%s)\no->setproperty, vertices=%s\n' % (
                pro_array(pts + [pts[0]]), pro_array(pts + [pts[0]]))
        if len(pts) < 3:
            cases[k] = (pts + [pts[0]], tol)
        body += emit('s%d' % k, 'void = o->simplify(%s)' % dbl(tol))
        body += emit('t%d' % k, 'void = o->simplify(%s)' % dbl(tol))
        body += 'obj_destroy, o\n'
    out, err = run_jix(program, module_dir, body)
    blocks = parse_blocks(out)
    failures = 0
    for k, (pts, tol) in enumerate(cases):
        got, again = blocks.get('s%d' % k), blocks.get('t%d' % k)
        if got is None or again is None:
            print('simplify case %d: no result\n%s' % (k, err))
            failures += 1
            continue
        problems = []
        # kept points: a subsequence of the input, both ends kept
        idx, j = [], 0
        for p in got:
            while j < len(pts) and pts[j] != p:
                j += 1
            if j == len(pts):
                problems.append('point %r not in input order' % (p,))
                break
            idx.append(j)
            j += 1
        if idx and (idx[0] != 0 or idx[-1] != len(pts) - 1):
            problems.append('ends not kept: %r' % idx)
        if tol == 0 and got != pts:
            problems.append('tolerance 0 dropped points')
        for a, b in zip(idx, idx[1:]):
            for q in range(a + 1, b):
                d = seg_dist(pts[q], pts[a], pts[b])
                if d >= tol + 1e-12:
                    problems.append('dropped point %d at %g > %g' % (q, d, tol))
        if again != got:
            problems.append('not idempotent')
        if problems:
            failures += 1
            print('simplify case %d (tol %g, %d points): %s' % (k, tol, len(pts), '; '.join(problems)))
    return failures, len(cases)


def expected_ring(pts):
    """Shapely's hull vertices plus input points on hull edges away from the
    pivot, starting at the pivot, counter-clockwise, closed."""
    hull = MultiPoint(pts).convex_hull
    if hull.geom_type != 'Polygon':
        return None
    ring = list(hull.exterior.coords)[:-1]
    # counter-clockwise
    area = sum(ring[i][0] * ring[(i + 1) % len(ring)][1] - ring[(i + 1) % len(ring)][0] * ring[i][1]
               for i in range(len(ring)))
    if area < 0:
        ring.reverse()
    pivot = min(ring, key=lambda p: (p[1], -p[0]))
    s = ring.index(pivot)
    ring = ring[s:] + ring[:s]
    uniq = sorted(set(pts))
    out = []
    m = len(ring)
    for i in range(m):
        a, b = ring[i], ring[(i + 1) % m]
        out.append(a)
        if a == pivot or b == pivot:
            continue
        on = [p for p in uniq if p != a and p != b and
              (b[0] - a[0]) * (p[1] - a[1]) - (p[0] - a[0]) * (b[1] - a[1]) == 0 and
              min(a[0], b[0]) <= p[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= p[1] <= max(a[1], b[1])]
        on.sort(key=lambda p: (p[0] - a[0]) ** 2 + (p[1] - a[1]) ** 2)
        out.extend(on)
    return [tuple(map(float, p)) for p in out + [pivot]]


def check_hull(program, module_dir, rng):
    cases = []
    for i in range(80):
        n = rng.randint(3, 40)
        g = rng.choice([3, 5, 8, 20])
        scale = rng.choice([1.0, 0.5, 0.25])
        pts = [(rng.randint(0, g) * scale, rng.randint(0, g) * scale) for _ in range(n)]
        if i % 4 == 0:
            pts += rng.sample(pts, min(3, len(pts)))  # duplicates
        if i % 5 == 0:
            x0 = rng.randint(0, g)
            pts += [(x0 * scale, k * scale) for k in range(g + 1)]  # a vertical run
        cases.append(pts)
    body = ''
    for k, pts in enumerate(cases):
        body += 'o = obj_new(\'JIXpolyclip2D\', %s)\n' % pro_array(pts)
        body += "print, 'BEGIN h%d'\nh = o->convexhull()\nprint, h, format='(2E26.17)'\nprint, 'END'\n" % k
        body += 'obj_destroy, o\n'
    out, err = run_jix(program, module_dir, body)
    blocks = parse_blocks(out)
    failures = 0
    for k, pts in enumerate(cases):
        want = expected_ring(pts)
        got = blocks.get('h%d' % k)
        if want is None:
            continue
        if got != want:
            failures += 1
            print('hull case %d: %r\n  got  %r\n  want %r' % (k, pts, got, want))
    return failures, len(cases)


def main(program, module_dir):
    rng = random.Random(20261228)
    f1, n1 = check_simplify(program, module_dir, rng)
    f2, n2 = check_hull(program, module_dir, rng)
    print('%d simplify cases, %d failures; %d hull cases, %d failures' % (n1, f1, n2, f2))
    return 1 if f1 or f2 else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
