"""Writes a table with a logical field and two records (pyshp), for the
attribute tests: such a field has no tag type."""
import sys

import shapefile

w = shapefile.Writer(sys.argv[1], shapeType=shapefile.POINT)
w.field("NAME", "C", 8)
w.field("FLAG", "L")
w.point(1, 2)
w.record("a", True)
w.point(3, 4)
w.record("b", False)
w.close()
