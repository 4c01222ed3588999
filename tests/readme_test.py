#!/usr/bin/env python3
"""Runs the README's examples, so that they cannot go stale.

    readme_test.py README BUILD_DIR EXAMPLES_DIR

Every indented block that starts with "$ " is a session: "$ cat FILE" and
the lines after it make FILE; any other "$ COMMAND" runs in bash (the
commands on the PATH, from BUILD_DIR) and must print the lines after it
(standard output and error together). A line that ends in "..." matches any
line that starts with what stands before; a line "..." alone matches all
that follows. A command whose lines show no error must exit 0. The
sessions share one directory, which holds a copy of the examples (also as
harbour.ini, converted) and the build directory as build/. The
Prerequisites name every package scripts/install-deps installs.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile


def blocks(text):
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("    $ ") and (i == 0 or lines[i - 1].strip() == ""):
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or lines[i] == ""):
                block.append(lines[i][4:])
                i += 1
            while block and block[-1] == "":
                block.pop()
            yield block
        else:
            i += 1


def matches(expected, actual):
    for k, line in enumerate(expected):
        if line == "...":
            return True
        if k >= len(actual):
            return False
        if line.endswith("...") and actual[k].startswith(line[:-3]):
            continue
        if actual[k] != line:
            return False
    return len(actual) == len(expected)


def unnamed_packages(readme_text, install_deps):
    """The packages install-deps installs that the README's Prerequisites do not name."""
    section = readme_text.split("## Prerequisites", 1)[1].split("\n## ", 1)[0]
    named = set(re.findall(r"[a-z0-9][a-z0-9.+-]+", " ".join(re.findall(r"`([^`]*)`", section))))
    packages = []
    for array in re.findall(r"^(?:build|all|windows)\+?=\(([^)]*)\)", install_deps, re.M):
        packages += [word for word in array.split() if not word.startswith(("$", '"'))]
    return [p for p in packages if p not in named]


def main():
    readme, build, examples = sys.argv[1:4]
    failures = 0
    text = pathlib.Path(readme).read_text()
    deps = pathlib.Path(readme).parent / "scripts" / "install-deps"
    for package in unnamed_packages(text, deps.read_text()):
        failures += 1
        print(f"FAILED: the Prerequisites do not name {package}, which scripts/install-deps installs")
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(examples, os.path.join(work, "examples"))
        shutil.copy(os.path.join(examples, "harbour.ini"), work)
        os.symlink(os.path.abspath(build), os.path.join(work, "build"))
        env = dict(os.environ, PATH=os.path.abspath(build) + os.pathsep + os.environ["PATH"])
        subprocess.run(["qrlfs", "-q", "harbour.ini"], cwd=work, env=env, check=True)
        for block in blocks(pathlib.Path(readme).read_text()):
            steps = []
            for line in block:
                if line.startswith("$ "):
                    steps.append((line[2:], []))
                else:
                    steps[-1][1].append(line)
            for command, expected in steps:
                if command.startswith("cat "):
                    pathlib.Path(work, command[4:]).write_text("\n".join(expected) + "\n")
                    continue
                run = subprocess.run(["bash", "-c", command + " 2>&1"], cwd=work, env=env,
                                     capture_output=True, text=True)
                actual = [l.rstrip("\r") for l in run.stdout.split("\n")]
                while actual and actual[-1] == "":
                    actual.pop()
                failed_ok = any("error:" in l for l in expected)
                if (expected and not matches(expected, actual)) or (run.returncode != 0) != failed_ok:
                    failures += 1
                    print(f"FAILED: $ {command} (exit {run.returncode})\nexpected:\n"
                          + "\n".join(expected) + "\ngot:\n" + "\n".join(actual))
                else:
                    print(f"ok: $ {command}")
    print(f"readme: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
