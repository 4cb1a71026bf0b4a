#!/usr/bin/python3
"""Reference values for view_test.cpp and traversal_test.cpp, computed with numpy.

A view on a 640 x 512 destination whose pixels are 35.27777777777778
thousandths of a centimetre (72 to the inch). For each case: the viewport
in device pixels (whole, and as drawn), the rectangle the view draws into,
the view volume (left, right, bottom, top, near, far) as drawn and whole,
and the projection matrix of the whole volume.

Matrices are 4 x 4 in the row-vector convention (a point p maps to p . M,
the translation in row 3), written flat in row-major order. The projection
is built as the usual column-vector matrix and transposed.

Rectangles are kept in single precision, as the view keeps them.

Run from this folder: ./view_reference.py > view_reference.inc
"""
import numpy as np

DEST = np.array([640.0, 512.0], np.float32)
PIXEL = 35.27777777777778  # thousandths of a centimetre per pixel

f32 = np.float32


class View:
    def __init__(self, **kw):
        self.units = kw.get("units", 0)
        self.location = np.array(kw.get("location", [0, 0]), np.float32)
        self.dimensions = np.array(kw.get("dimensions", [0, 0]), np.float32)
        self.projection = kw.get("projection", 1)
        self.view = np.array(kw.get("view", [-1, -1, 2, 2]), float)
        self.zclip = np.array(kw.get("zclip", [1, -1]), float)
        self.eye_z = kw.get("eye", 4.0)
        center = kw.get("center")
        if center is None:  # the eye at the centre of the view-plane rectangle
            center = [self.view[0] + self.view[2] / 2, self.view[1] + self.view[3] / 2]
        self.eye = np.array([center[0], center[1], self.eye_z])


def unit_factor(units):
    """Device pixels per unit."""
    return {0: (1.0, 1.0), 1: (2540 / PIXEL,) * 2, 2: (1000 / PIXEL,) * 2,
            3: (float(DEST[0]), float(DEST[1]))}[units]


def viewport(v):
    fx, fy = unit_factor(v.units)
    x, y = f32(v.location[0] * fx), f32(v.location[1] * fy)
    if v.dimensions[0] != 0:
        w, h = f32(v.dimensions[0] * fx), f32(v.dimensions[1] * fy)
    else:
        w, h = DEST
    return np.array([x, y, w, h], np.float32)


def intersection(a, b):
    x, y = max(a[0], b[0]), max(a[1], b[1])
    w = f32(min(f32(a[0] + a[2]), f32(b[0] + b[2])) - x)
    h = f32(min(f32(a[1] + a[3]), f32(b[1] + b[3])) - y)
    # A fraction of a pixel counts as a whole one.
    w = w if w == np.trunc(w) else f32(np.trunc(w) + 1)
    h = h if h == np.trunc(h) else f32(np.trunc(h) + 1)
    return np.array([x, y, w, h], np.float32)


def volume(v, full):
    if v.projection == 0:
        vp = viewport(v)
        return np.array([0, vp[2], 0, vp[3], -1, 1], float)
    W, H = v.view[2], v.view[3]
    x0, y0 = v.view[0] - v.eye[0], v.view[1] - v.eye[1]
    l, r, b, t = x0, x0 + W, y0, y0 + H
    n, f = v.eye[2] - v.zclip[0], v.eye[2] - v.zclip[1]
    if not full:
        vp = viewport(v).astype(float)
        i = intersection(viewport(v), np.array([0, 0, DEST[0], DEST[1]], np.float32)).astype(float)
        # Measured from the corner of the whole volume (also for an eye off
        # the centre of the view-plane rectangle).
        l = x0 + W * (i[0] - vp[0]) / vp[2]
        r = x0 + W * (i[0] - vp[0] + i[2]) / vp[2]
        b = y0 + H * (i[1] - vp[1]) / vp[3]
        t = y0 + H * (i[1] - vp[1] + i[3]) / vp[3]
    if v.projection == 2:
        k = (v.eye[2] - v.zclip[0]) / v.eye[2]
        l, r, b, t = l * k, r * k, b * k, t * k
    return np.array([l, r, b, t, n, f])


def projection(v, vol):
    l, r, b, t, n, f = vol
    if v.projection == 2:
        p = np.array([[2 * n / (r - l), 0, (r + l) / (r - l), 0],
                      [0, 2 * n / (t - b), (t + b) / (t - b), 0],
                      [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)],
                      [0, 0, -1, 0]])
    else:
        p = np.array([[2 / (r - l), 0, 0, -(r + l) / (r - l)],
                      [0, 2 / (t - b), 0, -(t + b) / (t - b)],
                      [0, 0, -2 / (f - n), -(f + n) / (f - n)],
                      [0, 0, 0, 1]])
    return p.T  # row-vector form


def eye_translation(v):
    m = np.eye(4)
    m[3, :3] = -v.eye
    return m


CASES = [
    ("defaults", "", View()),
    ("perspective", "PROJECTION=2", View(projection=2)),
    ("normalised", "UNITS=3, LOCATION=[0.5, 0], DIMENSIONS=[0.5, 1]",
     View(units=3, location=[0.5, 0], dimensions=[0.5, 1])),
    ("partial", "LOCATION=[600, 0], DIMENSIONS=[200, 100]", View(location=[600, 0], dimensions=[200, 100])),
    ("off_centre", "CENTER=[0.5, -0.25]", View(center=[0.5, -0.25])),
    ("off_centre_partial_perspective",
     "CENTER=[0.5, -0.25], LOCATION=[-100, 412], DIMENSIONS=[300, 200], PROJECTION=2, EYE=6, "
     "ZCLIP=[2, -3], VIEWPLANE_RECT=[0, 0, 4, 2]",
     View(center=[0.5, -0.25], location=[-100, 412], dimensions=[300, 200], projection=2, eye=6.0,
          zclip=[2, -3], view=[0, 0, 4, 2])),
    ("inches", "UNITS=1, LOCATION=[1, 0.5], DIMENSIONS=[4, 3]", View(units=1, location=[1, 0.5], dimensions=[4, 3])),
    ("centimetres", "UNITS=2, LOCATION=[1, 1], DIMENSIONS=[10, 5], VIEWPLANE_RECT=[-2, 0, 4, 1]",
     View(units=2, location=[1, 1], dimensions=[10, 5], view=[-2, 0, 4, 1])),
    ("pixels", "PROJECTION=0, LOCATION=[10, 20], DIMENSIONS=[300, 200]",
     View(projection=0, location=[10, 20], dimensions=[300, 200])),
]


def flat(values):
    return "{" + ", ".join(repr(float(x)) for x in np.ravel(values)) + "}"


def main():
    print("// Generated by view_reference.py (numpy); do not edit.")
    print("struct ViewCase {")
    print("  const char *name;")
    print("  const char *properties;  // keywords of OBJ_NEW('JIXgrView', ...)")
    print("  double eye[3];           // after the view is normalised")
    print("  double viewport[4];      // whole (full = 1)")
    print("  double drawn[4];         // the rectangle the view draws into")
    print("  double volume_drawn[6];  // left, right, bottom, top, near, far (full = 0)")
    print("  double volume_full[6];   // (full = 1)")
    print("  double projection_full[16];")
    print("  double eye_translation[16];")
    print("};")
    print("const ViewCase kViewCases[] = {")
    whole = np.array([0, 0, DEST[0], DEST[1]], np.float32)
    for name, props, v in CASES:
        drawn = intersection(viewport(v), whole)
        full = volume(v, True)
        print("    {%s, %s, %s, %s, %s, %s, %s, %s, %s}," % (
            '"' + name + '"', '"' + props + '"', flat(v.eye), flat(viewport(v)), flat(drawn),
            flat(volume(v, False)), flat(full), flat(projection(v, full)), flat(eye_translation(v))))
    print("};")

    # GETCTM with DESTINATION of an atom under two models in an off-centre
    # perspective view: data -> view clip coordinates.
    outer = np.eye(4)
    outer[:3, :3] = np.array([[0.8, 0.6, 0], [-0.6, 0.8, 0], [0, 0, 1]])
    outer[3, :3] = [0.25, -0.5, 0.75]
    inner = np.diag([2.0, 0.5, 1.5, 1.0])
    inner[3, :3] = [-1, 0, 0.5]
    conv = np.diag([0.5, 2.0, 1.0, 1.0])  # XCOORD_CONV [0.1, 0.5], YCOORD_CONV [-0.2, 2], ZCOORD_CONV [0, 1]
    conv[3, :3] = [0.1, -0.2, 0.0]
    v = View(center=[0.5, -0.25], projection=2, eye=6.0, zclip=[2, -3], view=[0, 0, 4, 2])
    ctm = conv @ inner @ outer @ eye_translation(v) @ projection(v, volume(v, True))
    print("// An atom (conversions x [0.1, 0.5], y [-0.2, 2]) in model inner in model outer in a view")
    print("// with the keywords below; transforms stored in row-vector form.")
    print('const char *const kCtmView = "CENTER=[0.5, -0.25], PROJECTION=2, EYE=6, ZCLIP=[2, -3], '
          'VIEWPLANE_RECT=[0, 0, 4, 2]";')
    print("const double kCtmOuter[16] = %s;" % flat(outer))
    print("const double kCtmInner[16] = %s;" % flat(inner))
    print("const double kCtmExpected[16] = %s;" % flat(ctm))


if __name__ == "__main__":
    main()
