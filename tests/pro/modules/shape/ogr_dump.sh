#!/bin/sh
# ogrinfo's view of a shapefile: geometry type, entity count, field
# definitions, then each entity's values and geometry (blank lines left out).
ogrinfo -ro -so -al "$1" | grep -E '^(Geometry|Feature Count|[A-Za-z0-9_]+: (String|Integer|Real|Integer64) )'
ogrinfo -ro -al -q "$1" | grep -v '^$' | grep -v '^Layer name'
