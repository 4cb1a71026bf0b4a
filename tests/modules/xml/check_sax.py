"""The SAX events of JIXffXMLSAX for each fixture, compared with the events
python3-lxml's own parser target reports for the same file: elements with
their attributes, text (joined between other events), comments, processing
instructions and CDATA content. The same for a URL of a local HTTP server,
where a STOPPARSING from a callback has no effect."""
import functools
import http.server
import os
import sys
import threading

from lxml import etree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import jixrun

jix, dlm_path, fixtures = sys.argv[1:4]
FILES = ["good.xml", "nogrammar.xml", "where.xml", "events.xml"]

PROGRAM = r"""
function evlog::init, url=url
  self.out = ptr_new('')
  self.url = keyword_set(url)
  return, self->jixffxmlsax::init()
end
pro evlog::emit, text
  *self.out += text + string(1b)
end
pro evlog::startelement, uri, local, qname, names, values
  t = 'start ' + qname
  for i = 0, n_elements(names) - 1 do t += ' ' + names[i] + '=' + values[i]
  self->emit, t
end
pro evlog::endelement, uri, local, qname
  self->emit, 'end ' + qname
end
pro evlog::characters, text
  self->emit, 'text ' + text
end
pro evlog::comment, text
  self->emit, 'comment ' + text
end
pro evlog::processinginstruction, target, data
  self->emit, 'pi ' + target + ' ' + data
end
function evlog::text
  return, *self.out
end
pro evlog__define
  void = {evlog, inherits jixffxmlsax, out: ptr_new(), url: 0}
end
pro evlog::startdocument
  if self.url then self->stopparsing
end
p = obj_new('evlog', /url)
p->parsefile, URL, /url
print, '== url' + string(1b) + p->text(), format='(A)'
obj_destroy, p
p = obj_new('evlog')
foreach f, FILES do begin
  p->parsefile, FIXTURES + '/' + f
  print, '== ' + f + string(1b) + p->text(), format='(A)'
  obj_destroy, p
  p = obj_new('evlog')
endforeach
end
""".replace("FILES", "[" + ", ".join("'%s'" % f for f in FILES) + "]").replace("FIXTURES", "'%s'" % fixtures)


def merge_text(events):
    out = []
    for e in events:
        if e.startswith("start "):
            words = e.split(" ")
            e = " ".join(words[:2] + sorted(words[2:]))
        if e.startswith("text ") and out and out[-1].startswith("text "):
            out[-1] += e[5:]
        else:
            out.append(e)
    # whitespace-only text between elements is noise for both parsers
    return [e for e in out if not (e.startswith("text ") and e[5:].strip() == "")]


class Target:
    def __init__(self, name):
        self.events = []
        self.name = name

    def start(self, tag, attrib):
        t = "start " + self.name(tag)
        for k in attrib:
            t += " %s=%s" % (self.name(k), attrib[k])
        self.events.append(t)

    def end(self, tag):
        self.events.append("end " + self.name(tag))

    def data(self, text):
        self.events.append("text " + text)

    def comment(self, text):
        self.events.append("comment " + text)

    def pi(self, target, data):
        self.events.append("pi %s %s" % (target, data))

    def close(self):
        return self.events


def qualified(path):
    """lxml names {uri}local; the SAX events give prefix:local."""
    prefixes = {}
    for node in etree.parse(path).iter():
        for prefix, uri in (node.nsmap or {}).items():
            prefixes.setdefault(uri, prefix)

    def name(n):
        if n.startswith("{"):
            uri, local = n[1:].split("}")
            p = prefixes.get(uri)
            return "%s:%s" % (p, local) if p else local
        return n
    return name


def reference(path):
    # DTD defaults and entities resolved, as the parser under test does.
    parser = etree.XMLParser(target=Target(qualified(path)), attribute_defaults=True, resolve_entities=True,
                             load_dtd=True, strip_cdata=True)
    return merge_text(etree.parse(path, parser))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


handler = functools.partial(QuietHandler, directory=fixtures)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
PROGRAM = PROGRAM.replace("URL", "'http://127.0.0.1:%d/good.xml'" % server.server_address[1])
out, err = jixrun.run(jix, dlm_path, PROGRAM, fixtures)
server.shutdown()
got = {}
for block in out.split("== ")[1:]:
    records = block.rstrip("\n").split("\x01")
    got[records[0]] = [r for r in records[1:] if r != ""]
failed = False
if merge_text(got.get("url", [])) != reference(fixtures + "/good.xml"):
    failed = True
    print("url differs:\n  lxml: %s\n  jix:  %s" % (reference(fixtures + "/good.xml"), merge_text(got.get("url", []))))
for f in FILES:
    want = reference(fixtures + "/" + f)
    have = merge_text(got.get(f, []))
    if want != have:
        failed = True
        print("%s differs:\n  lxml: %s\n  jix:  %s" % (f, want, have))
if failed:
    print(err)
    sys.exit(1)
print("ok: %d files" % len(FILES))
