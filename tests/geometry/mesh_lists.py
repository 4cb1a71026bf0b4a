"""Connectivity lists of the mesh references: a list holds, for each
polygon, its vertex count and then its vertex indices, and may end at -1."""


def fan(conn):
    """The polygons of a connectivity list as fan triangles from each
    polygon's first vertex."""
    i, out = 0, []
    while i < len(conn) and conn[i] != -1:
        n = conn[i]
        g = conn[i + 1:i + 1 + n]
        out += [(g[0], g[j], g[j + 1]) for j in range(1, n - 1)]
        i += n + 1
    return out
