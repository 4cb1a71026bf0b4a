"""SAVE to a file and to a string, with PRETTY_PRINT 0 and 1 and the
encodings UTF-8, ISO-8859-1 and UTF-16: every file passes xmllint, declares
its encoding and decodes in it; the string output holds the same bytes as
the file; and LOAD -> SAVE -> LOAD gives back the input, compared by
canonical XML (C14N) in python3-lxml."""
import os
import subprocess
import sys
import tempfile

from lxml import etree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import jixrun

jix, dlm_path, fixtures = sys.argv[1:4]
SOURCE = os.path.join(fixtures, "events.xml")
ENCODINGS = ["UTF-8", "ISO-8859-1", "UTF-16"]

tmp = tempfile.mkdtemp(prefix="jix_xmlsave_")
lines = ["doc = obj_new('JIXffXMLDOMDocument', filename='%s')" % SOURCE]
for pretty in (0, 1):
    for enc in ENCODINGS:
        stem = "%s/out_%d_%s" % (tmp, pretty, enc)
        lines.append("doc->save, filename='%s.xml', pretty_print=%d, encoding='%s'" % (stem, pretty, enc))
        lines.append("doc->save, string=s, pretty_print=%d, encoding='%s'" % (pretty, enc))
        lines.append("openw, u, '%s.str', /get_lun & writeu, u, byte(s) & free_lun, u" % stem)
lines.append("again = obj_new('JIXffXMLDOMDocument', filename='%s/out_1_UTF-8.xml')" % tmp)
lines.append("again->save, filename='%s/again.xml'" % tmp)
lines.append("flat = obj_new('JIXffXMLDOMDocument', string='<a><b>x</b></a>')")
for pretty in (0, 1):
    lines.append("flat->save, string=s, pretty_print=%d & print, '== %d' & print, s" % (pretty, pretty))
lines.append("end")
out, err = jixrun.run(jix, dlm_path, "\n".join(lines) + "\n", tmp)

failed = []
canonical_source = etree.tostring(etree.parse(SOURCE), method="c14n")
for pretty in (0, 1):
    for enc in ENCODINGS:
        path = "%s/out_%d_%s.xml" % (tmp, pretty, enc)
        data = open(path, "rb").read()
        if subprocess.run(["xmllint", "--noout", path]).returncode != 0:
            failed.append("%s: xmllint" % path)
        text = data.decode(enc.lower().replace("iso-8859-1", "latin-1"))
        decl = text.lstrip("\ufeff").split("?>")[0]
        if enc.lower() not in decl.lower():
            failed.append("%s: declaration %r" % (path, decl))
        if open(path.replace(".xml", ".str"), "rb").read() != data:
            failed.append("%s: the string output differs from the file" % path)
        if "\u00e4\u6f22" not in text and enc != "ISO-8859-1":
            failed.append("%s: the non-ASCII text is lost" % path)
        if pretty == 1 and "\n  <q:e" not in text:
            failed.append("%s: not indented" % path)
        if pretty == 0 and etree.tostring(etree.parse(path), method="c14n") != canonical_source:
            failed.append("%s: C14N differs from the input" % path)
again = etree.tostring(etree.parse(tmp + "/again.xml"), method="c14n")
if again != etree.tostring(etree.parse(tmp + "/out_1_UTF-8.xml"), method="c14n"):
    failed.append("LOAD -> SAVE -> LOAD changed the document")
flat = out.split("== ")
if len(flat) != 3 or "\n  <b>" in flat[1] or "\n  <b>" not in flat[2]:
    failed.append("PRETTY_PRINT does not decide the indentation: %r" % flat[1:])
if failed:
    print("\n".join(failed))
    print(err)
    sys.exit(1)
print("ok")
