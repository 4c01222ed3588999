#!/usr/bin/python3
"""qrlfs-edit's server held to its refusals with a raw HTTP client.

    edit_server_test.py QRLFS_EDIT QRLFS QRLFS_IMPORT EXAMPLE_INI

Each refusal (no token, a wrong one, a foreign Host, a cross-origin or
origin-less POST, a POST that is no JSON, a GET that would change state, a
body above the limit, a path in a request) gets its status and leaves every
file as it was; the server answers on no address but 127.0.0.1. Then what the
page does: a change made against an older version is refused (two pages
cannot lose each other's changes), a description changed on disk is saved
over only when told, and a save writes what qrlfs-import and qrlfs write for
the same marks, byte for byte.
"""
import hashlib
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile

EDIT, QRLFS, IMPORT, EXAMPLE = sys.argv[1:5]
# The Windows workbench, run by Wine's own loader (whose wrapper speaks of what it lacks on
# standard error), serves this Linux client all the same.
EDIT_COMMAND = ["/usr/lib/wine/wine64", EDIT[len("wine:"):]] if EDIT.startswith("wine:") else [EDIT]
os.environ.setdefault("WINEDEBUG", "-all")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


class Workbench:
    """A qrlfs-edit run in a directory, and requests to it."""

    def __init__(self, directory, *args):
        self.process = subprocess.Popen([*EDIT_COMMAND, "--no-open", *args], cwd=directory,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.first_line = self.process.stdout.readline().replace("\r", "")
        url = self.first_line.split()[1]
        self.port = int(url.split(":")[2].split("/")[0])
        self.token = url.split("#")[1]
        self.origin = "http://127.0.0.1:%d" % self.port

    def request(self, method, path, body=None, headers=None, host=None):
        """The status, headers and body of one request, every header as given."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        # host: another Host header, or False for none at all.
        sent = {"Host": "127.0.0.1:%d" % self.port if host is None else host or None}
        sent.update(headers or {})
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            sent["Content-Length"] = str(len(data))
        for name, value in sent.items():
            if value is not None:
                connection.putheader(name, value)
        connection.endheaders()
        if data is not None:
            try:
                connection.send(data)
            except (BrokenPipeError, ConnectionResetError):
                pass  # refused before the body was read
        response = connection.getresponse()
        answer = (response.status, dict(response.getheaders()), response.read())
        connection.close()
        return answer

    def own(self, method, path, body=None, extra=None):
        """A request as the page makes it: token, Origin and JSON."""
        headers = {"X-Qrlfs-Token": self.token}
        if method == "POST":
            headers.update({"Origin": self.origin, "Content-Type": "application/json"})
        headers.update(extra or {})
        return self.request(method, path, json.dumps(body) if body is not None else None, headers)

    def state(self):
        return json.loads(self.own("GET", "/api/state")[2])

    def quit(self):
        self.own("POST", "/api/quit", {})
        out, err = self.process.communicate(timeout=10)
        return self.process.returncode, err


def digest(directory):
    """Every file of directory and a hash of its bytes."""
    return {name: hashlib.sha256(open(os.path.join(directory, name), "rb").read()).hexdigest()
            for name in sorted(os.listdir(directory))}


def refusals(directory):
    bench = Workbench(directory, "map.ini", "-o", "map.qrl")
    check(bench.first_line.startswith("Open http://127.0.0.1:%d/#" % bench.port) and len(bench.token) == 32,
          "the first line is the page's address with its token: %r" % bench.first_line)
    before = digest(directory)
    version = bench.state()["version"]
    token, origin = bench.token, bench.origin
    post = {"Content-Type": "application/json", "Origin": origin}
    save = json.dumps({"version": version, "overwrite": True})
    change = json.dumps({"version": version, "changes": [{"kind": "remove", "index": 0}]})
    cases = [
        ("no token", "GET", "/api/state", None, {}, None, 403),
        ("a wrong token", "GET", "/api/state", None, {"X-Qrlfs-Token": "0" * 32}, None, 403),
        ("the token of another length", "GET", "/api/state", None, {"X-Qrlfs-Token": token[:-1]}, None, 403),
        ("a foreign Host (DNS rebinding)", "GET", "/api/state", None, {"X-Qrlfs-Token": token},
         "evil.example:%d" % bench.port, 403),
        ("Host localhost, not the address listened on", "GET", "/api/state", None,
         {"X-Qrlfs-Token": token}, "localhost:%d" % bench.port, 403),
        ("no Host", "GET", "/", None, {}, False, 403),
        ("a save without the token", "POST", "/api/save", save, post, None, 403),
        ("a cross-origin save", "POST", "/api/save", save,
         {"X-Qrlfs-Token": token, "Content-Type": "application/json", "Origin": "http://evil.example"}, None, 403),
        ("a save without an Origin", "POST", "/api/save", save,
         {"X-Qrlfs-Token": token, "Content-Type": "application/json"}, None, 403),
        ("a change as a form, not JSON", "POST", "/api/change", change,
         {"X-Qrlfs-Token": token, "Content-Type": "application/x-www-form-urlencoded", "Origin": origin}, None, 415),
        ("a GET that would save", "GET", "/api/save", None, {"X-Qrlfs-Token": token}, None, 405),
        ("a GET that would quit", "GET", "/api/quit", None, {"X-Qrlfs-Token": token}, None, 405),
        ("a body above the limit", "POST", "/api/change", b"[" + b" " * (17 << 20) + b"]",
         {"X-Qrlfs-Token": token, **post}, None, 413),
        ("a path in the request", "GET", "/api/picture/../../etc/passwd", None, {"X-Qrlfs-Token": token}, None, 404),
        ("a file by its path", "GET", "/map.ini", None, {"X-Qrlfs-Token": token}, None, 404),
        ("a body that is no JSON", "POST", "/api/change", "{version", {"X-Qrlfs-Token": token, **post}, None, 400),
        ("a change to a mark there is not", "POST", "/api/change",
         json.dumps({"version": version, "changes": [{"kind": "remove", "index": 99}]}),
         {"X-Qrlfs-Token": token, **post}, None, 422),
    ]
    for what, method, path, body, headers, host, status in cases:
        got, answer_headers, answer = bench.request(method, path, body, headers, host)
        check(got == status, "%s: %d (got %d)" % (what, status, got))
        if status == 403:
            check(answer == b"", "%s: refused without detail" % what)
        check(not any(name.lower().startswith("access-control-") for name in answer_headers),
              "%s: no CORS header" % what)
        check(digest(directory) == before, "%s: nothing on disk changed" % what)
    status, headers, page = bench.request("GET", "/")
    policy = headers.get("Content-Security-Policy", "")
    check(status == 200 and "script-src 'self'" in policy and "default-src 'none'" in policy
          and headers.get("X-Frame-Options") == "DENY",
          "the page comes with a policy that allows only its own script: %r" % policy)
    check(b"<script>" not in page and b"on" + b"click=" not in page, "the page holds no inline script")
    _, headers, _ = bench.request("OPTIONS", "/api/save", None, {"Origin": "http://evil.example",
                                                                 "Access-Control-Request-Method": "POST"})
    check(not any(name.lower().startswith("access-control-") for name in headers),
          "a cross-origin preflight gets no leave")
    # Reachable on no address but the loopback one.
    addresses = set()
    for line in subprocess.run(["hostname", "-I"], capture_output=True, text=True).stdout.split():
        if ":" not in line:
            addresses.add(line)
    for address in sorted(addresses):
        with socket.socket() as probe:
            probe.settimeout(2)
            refused = probe.connect_ex((address, bench.port)) != 0
        check(refused, "not reachable on %s" % address)
    code, err = bench.quit()
    check(code == 0 and err == "", "quit with nothing changed: exit 0, nothing said (%d, %r)" % (code, err))


def pages_and_disk(directory):
    bench = Workbench(directory, "map.ini", "-o", "map.qrl")
    version = bench.state()["version"]
    # Two pages: the second's change, made against the version the first has moved on from, is refused.
    first = bench.own("POST", "/api/change", {"version": version, "changes": [
        {"kind": "move", "index": 1, "x": 7, "y": 8}]})
    second = bench.own("POST", "/api/change", {"version": version, "changes": [
        {"kind": "retext", "index": 1, "field": 0, "text": "Other page"}]})
    check(first[0] == 200, "the first page's change is made")
    answer = json.loads(second[2])
    check(second[0] == 409 and answer["state"]["marks"][1][:3] == [7, 8, "Harbour Master's Office"],
          "the second page's change against an older version: 409 with the map as it is now")
    # A file changed on disk is saved over only when told.
    path = os.path.join(directory, "map.ini")
    with open(path, "ab") as out:
        out.write(b"; edited in another program\r\n")
    edited = open(path, "rb").read()
    version = json.loads(first[2])["version"]
    status, _, body = bench.own("POST", "/api/save", {"version": version})
    answer = json.loads(body)
    check(status == 200 and not answer["written"] and answer["changed"] == ["map.ini"]
          and open(path, "rb").read() == edited and not os.path.exists(os.path.join(directory, "map.qrl")),
          "a description changed on disk is not saved over unasked: %r" % answer["changed"])
    status, _, body = bench.own("POST", "/api/save", {"version": version, "overwrite": True})
    check(status == 200 and json.loads(body)["written"], "told to keep its own, the page saves")
    # What was saved is what the commands write for the same marks.
    marks = bench.state()["marks"]
    csv = "X,Y,Name,Tel,Info\r\n" + "".join(
        "%d,%d,%s\r\n" % (m[0], m[1], ",".join('"' + t.replace('"', '""') + '"' for t in m[2:])) for m in marks)
    with open(os.path.join(directory, "marks.csv"), "w", encoding="utf-8", newline="") as out:
        out.write(csv)
    subprocess.run([IMPORT, "--map-name", "Port Aldwick Harbour", "-o", "expected.ini", "marks.csv"],
                   cwd=directory, check=True, capture_output=True)
    subprocess.run([QRLFS, "-q", "expected.ini", "-o", "expected.qrl"], cwd=directory, check=True)
    same = lambda a, b: open(os.path.join(directory, a), "rb").read() == open(os.path.join(directory, b), "rb").read()
    check(same("map.ini", "expected.ini"), "the description saved is qrlfs-import's for the same marks")
    check(same("map.qrl", "expected.qrl"), "the mark file saved is what qrlfs converts the description to")
    # A change not saved is said as the workbench ends.
    bench.own("POST", "/api/change", {"version": bench.state()["version"], "changes": [
        {"kind": "remove", "index": 0}]})
    code, err = bench.quit()
    check(code == 1 and "not saved" in err, "ended with a change not saved: exit 1 and said (%d, %r)" % (code, err))


def rules_at_marks(directory):
    """What the import's rules say of a change stands at its mark, in their words, as it happens."""
    plan = os.path.join(os.path.dirname(os.path.abspath(EXAMPLE)), "geo", "plan.png")
    bench = Workbench(directory, "--picture", plan, "map.ini")
    state = bench.state()
    outside = [m["text"] for m in state["messages"] if m["mark"] == 1]
    check(any("outside" in text for text in outside),
          "a mark outside the 800 x 600 picture is said at it: %r" % outside)
    long_name = "Harbour Light and Lantern Room East"  # 35 bytes: cut to 31, as mark 1's below
    cases = [
        ("an empty telephone", [{"kind": "retext", "index": 2, "field": 1, "text": ""}], 2, "note", "one blank"),
        ("a line break in a text", [{"kind": "retext", "index": 3, "field": 2, "text": "two\nlines"}], 3, "warning",
         "line break"),
        ("names cut until they read alike", [
            {"kind": "retext", "index": 4, "field": 0, "text": long_name},
            {"kind": "retext", "index": 5, "field": 0, "text": long_name[:-4] + "West"}], 5, "note",
         "as the name of mark 4 does"),
        # Last: an error leaves the checks that follow the reading unmade, as in the import.
        ("a coordinate beyond 32 bits", [{"kind": "move", "index": 0, "x": 2 ** 33, "y": 0}], 0, "error",
         "outside the 32 bits"),
    ]
    for what, changes, mark, severity, said in cases:
        status, _, body = bench.own("POST", "/api/change", {"version": state["version"], "changes": changes})
        state = json.loads(body)
        found = [m for m in state.get("messages", []) if m["mark"] == mark and m["severity"] == severity]
        check(status == 200 and any(said in m["text"] for m in found),
              "%s: a %s at mark %d saying %r: %r" % (what, severity, mark, said, [m["text"] for m in found]))
    status, _, body = bench.own("POST", "/api/save", {"version": state["version"]})
    check(not json.loads(body)["written"], "a coordinate beyond 32 bits: nothing saved")
    bench.process.kill()
    bench.process.communicate()


def outputs_are_no_inputs(directory):
    """A save writes the description, the control file and the mark file: none may be another,
    nor the picture, through any spelling, whether it exists yet or not."""
    plan = os.path.join(os.path.dirname(os.path.abspath(EXAMPLE)), "geo", "plan.png")
    cases = [
        (["--control", "new.ini", "new.ini"], "the output new.ini is the control file itself"),
        (["--control", "./map.ini", "map.ini"], "the output map.ini is the control file itself"),
        (["-o", "new.ini", "new.ini"], "the output new.ini is the mark file itself"),
        (["-o", "new.control.csv", "new.ini"], "the output new.control.csv is the mark file itself"),
        (["--picture", plan, "-o", plan, "new.ini"], "is the map picture itself"),
    ]
    before = digest(directory)
    for args, said in cases:
        run = subprocess.run([*EDIT_COMMAND, "--no-open", *args], cwd=directory, capture_output=True,
                             text=True, timeout=30)
        check(run.returncode == 2 and said in run.stderr and run.stdout == "",
              "%s: refused, exit 2 (%d, %r)" % (" ".join(args), run.returncode, run.stderr.strip()))
    check(digest(directory) == before, "nothing on disk changed by the refusals")


def main():
    with tempfile.TemporaryDirectory() as directory:
        with open(EXAMPLE, "rb") as source, open(os.path.join(directory, "map.ini"), "wb") as out:
            out.write(source.read())
        refusals(directory)
        rules_at_marks(directory)
        outputs_are_no_inputs(directory)
        pages_and_disk(directory)
    print("edit server: %d failed" % len(failures))
    return 1 if failures else 0


sys.exit(main())
