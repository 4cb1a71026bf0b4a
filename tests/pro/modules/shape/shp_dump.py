"""Prints a shapefile as pyshp, an independent reader, sees it: the entity
type, each entity's type, bounds, parts, part types, points, z and m values,
the table's fields (name, type, width, decimals) and every record."""
import sys

import shapefile


def num(v):
    return "None" if v is None else "%g" % v


def main(path):
    r = shapefile.Reader(path)
    print("pyshp: type %d (%s), %d entities" % (r.shapeType, r.shapeTypeName, len(r)))
    for i, s in enumerate(r.iterShapes()):
        line = "  %d: type %d" % (i, s.shapeType)
        if hasattr(s, "bbox"):
            line += " bbox " + " ".join(num(v) for v in s.bbox)
        if hasattr(s, "parts"):
            line += " parts " + str(list(s.parts))
        if hasattr(s, "partTypes"):
            line += " part_types " + str(list(s.partTypes))
        print(line)
        print("     xy " + " ".join("%g,%g" % (p[0], p[1]) for p in s.points))
        if hasattr(s, "z"):
            print("     z " + " ".join(num(v) for v in s.z))
        if hasattr(s, "m"):
            print("     m " + " ".join(num(v) for v in s.m))
    for f in r.fields[1:]:
        print("  field %s %s %d %d" % (f[0], f[1], f[2], f[3]))
    for rec in r.iterRecords():
        print("  record " + " | ".join(str(v) for v in rec))


main(sys.argv[1])
