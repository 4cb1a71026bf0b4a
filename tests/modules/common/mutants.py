"""Damaged copies of files the system writes, read through the modules that
hand them to outside libraries: a small valid file (or set of files) is
written, damaged a few hundred seeded ways (one to five bytes changed, the
file cut short, a NUL put into one of its texts; for a format whose
records the table knows, a record field set to a boundary value such as 0,
1, 0x7FFF, 0x8000, 0xFFFF or 0x80000000), and each copy is read
through the module's routines by jix in a child process, in batches (the
libraries keep state between files, as in a session). Any death of the
child or a read that does not end is a failure; every message is fine.
The readers are the table in mutant_readers.py; a reader may also keep
mutants of its own (damage that once ended the session), read after the
seeded ones every time.

usage: mutants.py JIX DLM_PATH READER [KEEP_DIR]
       mutants.py --names
JIX_MUTANTS (count, default 300) and JIX_MUTANT_SEED (default 1) choose
other mutants. A failing mutant is kept in KEEP_DIR/READER/."""
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mutant_readers  # noqa: E402

BATCH = 40


def texts(data):
    """The runs of at least four printable characters: where a NUL goes."""
    return [(m.start(), m.end()) for m in re.finditer(rb"[\x20-\x7e]{4,}", data)]


# The values a damaged record field takes: the edges of the field's range
# and of its signed range, and values a length or a count passes over.
BOUNDARIES = {
    2: [0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF],
    4: [0, 1, 2, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x00FFFFFF, 0x21060000, 0x7FFFFFFF, 0x80000000,
        0xFFFFFFFE, 0xFFFFFFFF],
}


def set_field(rng, data, records):
    """data with a field of one of its records set to a boundary value, or
    to one more or one less than it held. A record is (its header's fields,
    its body's fields), each field (offset, width, byte order); a record is
    chosen first, then a header field (a third of the time) or a body
    field."""
    head, body = rng.choice(records)
    at, width, order = rng.choice(head if not body or rng.random() < 1 / 3 else body)
    old = int.from_bytes(data[at:at + width], order)
    value = rng.choice(BOUNDARIES[width] + [(old + 1) % (1 << 8 * width), (old - 1) % (1 << 8 * width)])
    out = data[:at] + value.to_bytes(width, order) + data[at + width:]
    return out, "field %d+%d=%x" % (at, width, value)


def mutate(rng, data, records=None):
    """A damaged copy of data and what was done to it; with records (those
    of the file's structure, see set_field), half of the copies have one
    field set to a boundary value."""
    if records and rng.random() < 0.5:
        return set_field(rng, data, records)
    kind = rng.choices(["bytes", "cut", "nul"], weights=[6, 2, 2])[0]
    if kind == "nul":
        runs = texts(data)
        if runs:
            start, end = rng.choice(runs)
            at = rng.randrange(start, end)
            return data[:at] + b"\0" + data[at + 1:], "NUL at %d" % at
        kind = "bytes"
    if kind == "cut" and len(data) > 1:
        at = rng.randrange(1, len(data))
        return data[:at], "cut at %d" % at
    out = bytearray(data)
    done = []
    for _ in range(rng.randint(1, 5)):
        at = rng.randrange(len(out))
        value = rng.choice([0, 0xFF, 0x7F, 0x80, 1, rng.randrange(256), rng.randrange(256)])
        out[at] = value
        done.append("%d=%02x" % (at, value))
    return bytes(out), "bytes " + " ".join(done)


def program(reader, first, last):
    """The batch program: each mutant's read guarded by CATCH, its number
    written to the progress file before it starts."""
    cleanup = reader.get("cleanup", "")
    return """pro mutant_read, f
  catch, e
  if e ne 0 then begin
    catch, /cancel
    print, 'message: ', !error_state.msg
    catch, e2
    if e2 eq 0 then begin
%(cleanup)s
    endif
    catch, /cancel
    return
  endif
%(body)s
end
pro mutant_mark, i
  openw, u, 'progress', /get_lun
  printf, u, i
  free_lun, u
end
for i = %(first)dL, %(last)dL do begin
  mutant_mark, i
  mutant_read, 'm' + strtrim(i, 2) + '%(suffix)s'
endfor
mutant_mark, -1
end
""" % {"cleanup": cleanup, "body": reader["read"], "first": first, "last": last, "suffix": reader["files"][0]}


def run_jix(jix, env, cwd, text, timeout):
    with open(os.path.join(cwd, "batch.pro"), "w") as f:
        f.write(text)
    try:
        r = subprocess.run([jix, "-quiet", "batch.pro"], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=timeout)
        return r.returncode, r.stdout.decode("utf-8", "replace") + r.stderr.decode("utf-8", "replace"), False
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"") + (e.stderr or b"")
        return None, out.decode("utf-8", "replace"), True


def progress(cwd):
    try:
        with open(os.path.join(cwd, "progress")) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def how(code, hung):
    if hung:
        return "did not end"
    if code is not None and code < 0:
        try:
            return "died of " + signal.Signals(-code).name
        except ValueError:
            return "died of signal %d" % -code
    return "ended with status %s" % code


def main():
    if sys.argv[1:] == ["--names"]:
        print(";".join(mutant_readers.READERS))
        return 0
    jix, dlm_path, name = sys.argv[1], sys.argv[2], sys.argv[3]
    keep = sys.argv[4] if len(sys.argv) > 4 else None
    reader = mutant_readers.READERS[name]
    count = int(os.environ.get("JIX_MUTANTS", "300"))
    seed = os.environ.get("JIX_MUTANT_SEED", "1")
    env = dict(os.environ, JIX_DLM_PATH=dlm_path)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    env["JIX_WINDOW_SYSTEM"] = "headless"  # the pictures are read for widgets
    # Under the sanitizers a refused allocation is the interpreter's message
    # and the libraries' leaks on damaged files are not these tests' concern.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":allocator_may_return_null=1:detect_leaks=0"
    slow = 4 if "ASAN_OPTIONS" in env else 1
    work = tempfile.mkdtemp(prefix="jix_mutants_%s_%d_" % (name, os.getpid()))
    try:
        # The sound files, written by the system (or made by the table).
        seeds = reader["write"](jix, env, work) if callable(reader["write"]) else None
        if seeds is None:
            code, out, hung = run_jix(jix, env, work, reader["write"] + "\nend\n", 60 * slow)
            seeds = {}
            for suffix in reader["files"]:
                path = os.path.join(work, "seed" + suffix)
                if not os.path.exists(path):
                    print("the sound file seed%s was not written:\n%s" % (suffix, out))
                    return 1
                with open(path, "rb") as f:
                    seeds[suffix] = f.read()
        # The sound file reads through the same routines.
        for suffix, data in seeds.items():
            with open(os.path.join(work, "m0" + suffix), "wb") as f:
                f.write(data)
        code, out, hung = run_jix(jix, env, work, program(reader, 0, 0).replace(
            "mutant_read, 'm'", "mutant_read, 'm'", 1), 60 * slow)
        whole = reader["expect"]
        if code != 0 or progress(work) != -1 or whole not in out:
            print("the sound file does not read (%s): %r missing from\n%s" % (how(code, hung), whole, out))
            return 1
        # The mutants, in batches.
        rng = random.Random("%s:%s" % (name, seed))
        described = {}
        suffixes = list(seeds)
        for i in range(1, count + 1):
            target = rng.choice(suffixes) if len(suffixes) > 1 else suffixes[0]
            for suffix, data in seeds.items():
                if suffix == target:
                    fields = reader["fields"](data) if "fields" in reader else None
                    data, described[i] = mutate(rng, data, fields)
                    described[i] = "%s: %s" % (suffix, described[i])
                with open(os.path.join(work, "m%d%s" % (i, suffix)), "wb") as f:
                    f.write(data)
        # The kept mutants after them: damage that once ended the session,
        # found by the seeded ones, read every time whatever the seed.
        suffix = reader["files"][0]
        for what, place, width, value in reader.get("kept", []):
            count += 1
            data = seeds[suffix]
            at = place(data)
            data = data[:at] + value.to_bytes(width, "big") + data[at + width:]
            described[count] = "%s: kept: %s" % (suffix, what)
            with open(os.path.join(work, "m%d%s" % (count, suffix)), "wb") as f:
                f.write(data)
        failures = []
        first = 1
        while first <= count:
            last = min(first + BATCH - 1, count)
            code, out, hung = run_jix(jix, env, work, program(reader, first, last), (30 + 3 * (last - first)) * slow)
            done = progress(work)
            if code == 0 and done == -1:
                first = last + 1
                continue
            if done is not None and done >= first:
                suspects = [done]
            else:
                # The batch died after its reads (at the end of the process):
                # each of its mutants alone.
                suspects = list(range(first, last + 1))
            found = []
            for at in suspects:
                # Once more alone, to say whether the mutant does it by itself.
                alone_code, alone_out, alone_hung = run_jix(jix, env, work, program(reader, at, at), 60 * slow)
                alone = alone_code != 0 or progress(work) != -1
                if not alone and len(suspects) > 1:
                    continue
                found.append(at)
                failures.append("mutant %d (%s) %s%s\n%s" % (
                    at, described[at], how(code, hung) if len(suspects) == 1 else how(alone_code, alone_hung),
                    " (alone too)" if alone else " (after the ones before it)",
                    "\n".join((out if len(suspects) == 1 else alone_out).splitlines()[-12:])))
            if not found:
                failures.append("mutants %d to %d together %s" % (first, last, how(code, hung)))
            if keep:
                os.makedirs(os.path.join(keep, name), exist_ok=True)
                for at in found:
                    for suffix in seeds:
                        shutil.copy(os.path.join(work, "m%d%s" % (at, suffix)), os.path.join(keep, name))
            first = suspects[0] + 1 if len(suspects) == 1 else last + 1
        for f in failures:
            print("FAILED:", f)
        print("%s: %d mutants read, %d passed, %d failed" % (name, count, count - len(failures), len(failures)))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
