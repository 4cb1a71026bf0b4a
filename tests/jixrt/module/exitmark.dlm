MODULE exitmark
DESCRIPTION Launcher test module: marks the core's shutdown
VERSION 1.0
SOURCE JIX developers
BUILD_DATE 28 DEC 2026
PROCEDURE EXITMARK_ARM 0 0
