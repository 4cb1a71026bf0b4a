"""Shapes shared by the region reference scripts of this folder: number
formatting for the C tables, random rotations and random simple
(star-shaped) polygons with integer vertices. Every function draws from the
generator it is given, so each script's tables depend only on its seed."""
import numpy as np
from shapely.geometry import Polygon


def fmt(x):
    return repr(float(x))


def vec(values):
    return "{" + ", ".join(fmt(v) for v in values) + "}"


def random_rotation(rng, tilted=True):
    """A random proper rotation; tilted: its third column well away from
    the z axis."""
    while True:
        q, r = np.linalg.qr(rng.normal(size=(3, 3)))
        q = q @ np.diag(np.sign(np.diag(r)))
        if np.linalg.det(q) < 0:
            q[:, 0] = -q[:, 0]
        if not tilted or abs(q[2, 2]) < 0.9:
            return q


def star_polygon(rng, n, rmax, flip=False):
    """n distinct integer vertices around the origin (radii 2 .. rmax) that
    make a valid polygon of area above 4; flip: reversed at random."""
    while True:
        angles = np.sort(rng.uniform(0, 2 * np.pi, n))
        radii = rng.uniform(2, rmax, n)
        pts = np.column_stack([np.round(radii * np.cos(angles)), np.round(radii * np.sin(angles))])
        if len({tuple(p) for p in pts}) != n:
            continue
        poly = Polygon(pts)
        if poly.is_valid and poly.area > 4:
            if flip and rng.integers(2):
                pts = pts[::-1].copy()
                poly = Polygon(pts)
            return pts, poly
