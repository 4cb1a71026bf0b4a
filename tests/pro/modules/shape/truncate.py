"""Cuts the last n bytes off a file (a geometry file whose last record then
lies past its end)."""
import os
import sys

path, n = sys.argv[1], int(sys.argv[2])
os.truncate(path, os.path.getsize(path) - n)
