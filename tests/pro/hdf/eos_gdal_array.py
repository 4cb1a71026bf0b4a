#!/usr/bin/env python3
"""Prints the shape and values of an HDF-EOS grid field as GDAL reads it.

    eos_gdal_array.py FILE GRID FIELD
"""
import sys

from osgeo import gdal

gdal.UseExceptions()
path, grid, field = sys.argv[1:4]
a = gdal.Open(f'HDF4_EOS:EOS_GRID:"{path}":{grid}:{field}').ReadAsArray()
print(list(a.shape), " ".join("%g" % x for x in a.ravel()))
