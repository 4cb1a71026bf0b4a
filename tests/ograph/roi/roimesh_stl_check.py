"""Checks the closed meshes of the region group's COMPUTEMESH with admesh.

Each case is a stack of slices capped at both ends (CAPPED = 3): a unit
cube, a right triangular prism, a hexagonal prism given in DOUBLE with a
reversed slice, a three-slice tower that narrows, and a stack of random
star-shaped slices. The jix program writes Vertices and Conn as text; this
script writes them as an ASCII STL file and runs admesh on it, which must
report one part, no degenerate facets, no disconnected facets, and either
no facet or every facet reversed (the triangles face one way throughout). For the prisms
admesh's volume must be the prism's; the surface area jix reports must be
the sum of the triangle areas of the file (numpy) and, for the prisms, the
prism's area.

Usage: roimesh_stl_check.py JIX_PROGRAM
"""
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

failures = []


def fail(text):
    failures.append(text)


def polygon_pro(name, xy, z, double=False, reverse=False):
    pts = xy[::-1] if reverse else xy
    xs = ', '.join(repr(float(p[0])) for p in pts)
    ys = ', '.join(repr(float(p[1])) for p in pts)
    zs = ', '.join(repr(float(z)) for _ in pts)
    return "%s = obj_new('JIXanROI', [%s], [%s], [%s], TYPE=2%s)" % (name, xs, ys, zs, ', /DOUBLE' if double else '')


def cases():
    square = np.array([[0, 0], [1, 0], [1, 1], [0, 1]], float)
    tri = np.array([[0, 0], [3, 0], [0, 4]], float)
    hexagon = np.array([[math.cos(k * math.pi / 3), math.sin(k * math.pi / 3)] for k in range(6)])
    hex_area = 1.5 * math.sqrt(3)
    rng = np.random.default_rng(20261231)
    out = [
        ('cube', [(square, 0, False, False), (square, 1, False, False)], 1.0, 6.0),
        ('prism', [(tri, 0, False, False), (tri, 2, False, False)], 12.0, 2 * 6 + 12 * 2),
        ('hexagon', [(hexagon, 1.5, True, True), (hexagon, 0, True, False), (hexagon, 0.5, False, False)],
         hex_area * 1.5, 2 * hex_area + 6 * 1.5),
        ('tower', [(square * 4, 0, False, False), (square * 3 + 0.5, 1, False, False), (square + 1.5, 3, False, False)],
         None, None),
    ]
    slices = []
    for k in range(4):
        n = int(rng.integers(5, 11))
        angles = np.sort(rng.uniform(0, 2 * np.pi, n))
        radii = rng.uniform(3, 5, n)
        slices.append((np.column_stack([radii * np.cos(angles), radii * np.sin(angles)]), 1.2 * k, k % 2 == 1, False))
    out.append(('stars', slices, None, None))
    return out


def write_stl(path, v, conn):
    area = 0.0
    with open(path, 'w') as f:
        f.write('solid mesh\n')
        for t in conn.reshape(-1, 4):
            a, b, c = v[t[1]], v[t[2]], v[t[3]]
            n = np.cross(b - a, c - a)
            area += 0.5 * np.linalg.norm(n)
            n = n / np.linalg.norm(n) if np.linalg.norm(n) > 0 else n
            f.write('  facet normal %.9e %.9e %.9e\n    outer loop\n' % tuple(n))
            for p in (a, b, c):
                f.write('      vertex %.9e %.9e %.9e\n' % tuple(p))
            f.write('    endloop\n  endfacet\n')
        f.write('endsolid mesh\n')
    return area


def admesh_stats(path):
    r = subprocess.run(['admesh', path], capture_output=True, text=True, timeout=60)
    text = r.stdout + r.stderr
    stats = {}
    for key, pattern in [('parts', r'Number of parts\s*:\s*(\d+)'), ('degenerate', r'Degenerate facets\s*:\s*(\d+)'),
                         ('reversed', r'Facets reversed\s*:\s*(\d+)'),
                         ('disconnected', r'Total disconnected facets\s*:\s*(\d+)'),
                         ('volume', r'Volume\s*:\s*(-?[0-9.eE+-]+)')]:
        m = re.search(pattern, text)
        stats[key] = float(m.group(1)) if m else None
    return stats, text


def main():
    program = sys.argv[1]
    all_cases = cases()
    with tempfile.TemporaryDirectory() as d:
        lines = []
        for name, slices, _, _ in all_cases:
            lines.append("g = obj_new('JIXanROIGroup')")
            for k, (xy, z, double, reverse) in enumerate(slices):
                lines.append(polygon_pro('s%d' % k, xy, z, double, reverse))
                lines.append("g->add, s%d" % k)
            lines += ["n = g->computemesh(v, c, CAPPED=3, SURFACE_AREA=a)",
                      "openw, u, '%s', /get_lun" % os.path.join(d, name + '.txt'),
                      "printf, u, n, n_elements(v) / 3, a, format='(I0, 1x, I0, 1x, E25.16)'",
                      "printf, u, v, format='(3(E25.16, 1x))'",
                      "printf, u, c, format='(4(I0, 1x))'",
                      "free_lun, u",
                      "obj_destroy, g"]
        pro = os.path.join(d, 'meshes.pro')
        with open(pro, 'w') as f:
            f.write('\n'.join(lines + ['end']) + '\n')
        env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}
        r = subprocess.run([program, '-quiet', pro], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           cwd=d, env=env, timeout=120)
        said = [x for x in r.stderr.splitlines() if not x.startswith('% Compiled module:')]
        if said or r.returncode != 0:
            fail('jix reported: ' + r.stdout + r.stderr)
        for name, slices, volume, area in all_cases:
            path = os.path.join(d, name + '.txt')
            if not os.path.exists(path):
                fail('%s: no mesh written' % name)
                continue
            with open(path) as f:
                head = f.readline().split()
                n, nv, reported = int(head[0]), int(head[1]), float(head[2])
                v = np.array([float(x) for _ in range(nv) for x in f.readline().split()]).reshape(nv, 3)
                conn = np.array([int(x) for _ in range(n) for x in f.readline().split()])
            want_tris = sum(len(s[0]) for s in slices) * 2 - len(slices[0][0]) - len(slices[-1][0]) + \
                (len(slices[0][0]) - 2) + (len(slices[-1][0]) - 2)
            if n != want_tris:
                fail('%s: %d triangles, wanted %d' % (name, n, want_tris))
            stl = os.path.join(d, name + '.stl')
            file_area = write_stl(stl, v, conn)
            stats, text = admesh_stats(stl)
            for key in ('parts', 'degenerate', 'reversed', 'disconnected', 'volume'):
                if stats[key] is None:
                    fail('%s: admesh gave no %s:\n%s' % (name, key, text))
            if stats['parts'] != 1:
                fail('%s: %s parts' % (name, stats['parts']))
            # The triangles all face one way: admesh turns none, or all of
            # them when they face inwards.
            if stats['degenerate'] != 0 or stats['disconnected'] != 0 or stats['reversed'] not in (0, n):
                fail('%s: degenerate %s, disconnected %s, reversed %s facets'
                     % (name, stats['degenerate'], stats['disconnected'], stats['reversed']))
            if volume is not None and stats['volume'] is not None and abs(abs(stats['volume']) - volume) > 1e-4 * volume:
                fail('%s: volume %s, wanted %s' % (name, stats['volume'], volume))
            if abs(reported - file_area) > 1e-5 * file_area:
                fail('%s: SURFACE_AREA %r, the triangles %r' % (name, reported, file_area))
            if area is not None and abs(reported - area) > 1e-5 * area:
                fail('%s: SURFACE_AREA %r, wanted %r' % (name, reported, area))
    for f in failures:
        print(f)
    print('meshes: %d failures' % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
