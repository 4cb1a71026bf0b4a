"""The node-name sequence of NEXTNODE of a node iterator over the document,
for WHAT_TO_SHOW 0xFFF, 1 (elements), 4 + 8 (text and CDATA, which lxml
does not tell apart) and a filter that skips the
elements named "book", compared with an independent document-order walk of
the same file in python3-lxml. The document is loaded from the file and
once more from a URL of a local HTTP server."""
import functools
import http.server
import os
import sys
import threading

from lxml import etree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import jixrun

jix, dlm_path, fixtures = sys.argv[1:4]
FILE = "good.xml"

PROGRAM = r"""
function skip_books, node
  if node->getnodetype() eq 1 && node->getnodename() eq 'book' then return, 3
  return, 1
end
pro walk, doc, label, _extra=kw
  it = doc->createnodeiterator(obj_new(), _extra=kw)
  s = label + ':'
  while 1 do begin
    n = it->nextnode()
    if ~obj_valid(n) then break
    if n ne doc then s += ' ' + n->getnodename()
  endwhile
  print, s, format='(A)'
end
foreach source, [FIXTURE, URL] do begin
  doc = obj_new('JIXffXMLDOMDocument', filename=source, /expand_entity_references)
  print, '== ' + (source eq URL ? 'url' : 'file'), format='(A)'
  walk, doc, 'all', what_to_show='fff'x
  walk, doc, 'elements', what_to_show=1
  walk, doc, 'text', what_to_show=4 + 8
  walk, doc, 'filter', what_to_show=1, filter_name='skip_books'
  obj_destroy, doc
endforeach
end
""".replace("FIXTURE", "'%s/%s'" % (fixtures, FILE))


def walk(tree, show):
    names = []
    docinfo = tree.docinfo
    if show("doctype"):
        names.append(docinfo.root_name)

    def visit(node):
        if isinstance(node, etree._Comment):
            if show("comment"):
                names.append("#comment")
            return
        if isinstance(node, etree._ProcessingInstruction):
            if show("pi"):
                names.append(node.target)
            return
        if show("element"):
            names.append(node.tag)
        if node.text is not None and show("text"):
            names.append("#text")
        for child in node:
            visit(child)
            if child.tail is not None and show("text"):
                names.append("#text")

    root = tree.getroot()
    for prev in reversed(list(root.itersiblings(preceding=True))):
        visit(prev)
    visit(root)
    return names


# The parser under test keeps ignorable whitespace as text nodes, and the
# CDATA section as its own node: lxml sees the same text runs once CDATA is
# kept apart from neighbouring text, which in this fixture it never touches.
tree = etree.parse(fixtures + "/" + FILE, etree.XMLParser(load_dtd=True, resolve_entities=True, strip_cdata=False))
want = {
    "all": walk(tree, lambda k: True),
    "elements": walk(tree, lambda k: k == "element"),
    "text": walk(tree, lambda k: k == "text"),
}
want["filter"] = [n for n in want["elements"] if n != "book"]
class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=fixtures))
threading.Thread(target=server.serve_forever, daemon=True).start()
PROGRAM = PROGRAM.replace("URL", "'http://127.0.0.1:%d/%s'" % (server.server_address[1], FILE))
out, err = jixrun.run(jix, dlm_path, PROGRAM, fixtures)
server.shutdown()
got = {}
source = None
for line in out.splitlines():
    if line.startswith("== "):
        source = line[3:]
        continue
    label, _, rest = line.partition(":")
    got[(source, label)] = rest.split()
failed = False
for source, label in [(s, l) for s in ("file", "url") for l in ("all", "elements", "text", "filter")]:
    have = got.get((source, label))
    w = want[label]
    if label in ("all", "text"):
        # CDATA content is one node of its own kind in the DOM.
        have = ["#text" if n == "#cdata-section" else n for n in (have or [])]
    if have != w:
        failed = True
        print("%s, %s differs:\n  lxml: %s\n  jix:  %s" % (source, label, w, have))
if failed:
    print(err)
    sys.exit(1)
print("ok")
