#!/bin/sh
# dcmdump's element list of a file, one line per element (sequence items and
# delimiters left out, nested elements in place): group, element, VR, length.
dcmdump +L "$1" | grep -v '(fffe,' |
  sed -n 's/^ *(\([0-9a-f]*\),\([0-9a-f]*\)) \(..\) .*# *\([0-9]*\),.*/\1 \2 \3 \4/p'
