"""The XML fixtures of the request-base tests read by an outside reader
(xmllint): each is what the tests take it for (well-formed or not, valid
or not against its DTD or schema), so the validation results of our parser
are compared with an independent one."""
import os
import subprocess
import sys

data = sys.argv[1]


def lint(*args):
    return subprocess.run(["xmllint", "--noout", *args], cwd=data, capture_output=True).returncode == 0


expected = [
    # (file, well-formed, valid against the DTD, valid against the schema)
    ("dtd_valid.xml", True, True, None),
    ("dtd_invalid.xml", True, False, False),
    ("no_grammar.xml", True, None, True),
    ("xsd_invalid.xml", True, None, False),
    ("malformed.xml", False, None, None),
    ("service_exception.xml", True, None, None),
    ("exception_report.xml", True, None, None),
    ("wcs_capabilities.xml", True, None, None),
    ("wcs_capabilities_101.xml", True, None, None),
    ("wcs_capabilities_noversion.xml", True, None, None),
    ("wcs_describe.xml", True, None, None),
    ("wms_capabilities_111.xml", True, None, None),
    ("wms_capabilities_130.xml", True, None, None),
    ("wms_capabilities_100.xml", True, None, None),
    ("wms_capabilities_noversion.xml", True, None, None),
    ("wms_service_exception.xml", True, None, None),
]
failures = 0
for name, well_formed, dtd_valid, schema_valid in expected:
    got = lint(name)
    if got != well_formed:
        print(f"{name}: well-formed {got}, expected {well_formed}")
        failures += 1
    if dtd_valid is not None and lint("--valid", name) != dtd_valid:
        print(f"{name}: DTD validity differs from {dtd_valid}")
        failures += 1
    if schema_valid is not None and lint("--schema", "layers.xsd", name) != schema_valid:
        print(f"{name}: schema validity differs from {schema_valid}")
        failures += 1
print("fixtures checked" if failures == 0 else f"{failures} differences")
sys.exit(1 if failures else 0)
