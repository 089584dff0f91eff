#!/usr/bin/env python3
"""Kills install at random moments, runs it again each time, and counts
what a user would lose.

Each run installs onto a fresh boot drive whose AUTOEXEC.BAT has ordinary,
conditional and SET PATH lines and bytes after a Ctrl-Z. install is killed
(SIGKILL) after a random delay within the time a whole run takes, then run
again to the end. Afterwards AUTOEXEC.BAT must be the one text a single
undisturbed run writes: every line of the old file is counted that is
missing from it ("lines lost"), and every PATH line that names the product
directory more than once ("entries doubled"). A rerun that stops at a file
left behind ("reruns stopped") is counted too.

    installer/tests/random_kills.py --install build/bin/install \
        --command-com build/bin/command.com --dist build/dist --runs 900

Exit status 0 when nothing was lost, doubled or stopped, else 1.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

AUTOEXEC = (b"@ECHO OFF\r\nprompt $p$g\r\n"
            b"IF EXIST C:\\NET\\NUL PATH C:\\NET\r\n"
            b"path c:\\dos;c:\\windows\r\n"
            b"set path=%path%;c:\\util\r\n"
            b"SET TEMP=C:\\TEMP\r\n"
            + b"".join(b"rem line %d of the user's own\r\n" % i for i in range(200))
            + b"\x1arem after the Ctrl-Z\r\n")


def make_tree(root, dist):
    for drive in ("a", "c"):
        os.mkdir(os.path.join(root, drive))
    for name in os.listdir(dist):
        shutil.copy(os.path.join(dist, name), os.path.join(root, "a", name))
    with open(os.path.join(root, "c", "IO.SYS"), "wb"):
        pass
    with open(os.path.join(root, "c", "AUTOEXEC.BAT"), "wb") as f:
        f.write(AUTOEXEC)


def run_install(args, root, kill_after=None):
    env = {"DOSDRIVES": "A=%s/a;C=%s/c" % (root, root),
           "COMSPEC": args.command_com, "PATH": "/nonexistent"}
    p = subprocess.Popen([args.install], cwd=os.path.join(root, "a"), env=env,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    p.stdin.write(b"cy")
    p.stdin.close()
    if kill_after is not None:
        time.sleep(kill_after)
        try:
            os.killpg(p.pid, signal.SIGKILL)  # install and its command.com
        except ProcessLookupError:
            pass
    out = p.stdout.read()
    return p.wait(), out


def autoexec(root):
    with open(os.path.join(root, "c", "AUTOEXEC.BAT"), "rb") as f:
        return f.read()


def entries(line):
    return [e.strip().rstrip(b"\\").upper() for e in line.split(b";")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--install", required=True)
    parser.add_argument("--command-com", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    args.install = os.path.abspath(args.install)
    args.command_com = os.path.abspath(args.command_com)
    random.seed(args.seed)

    # The text an undisturbed run writes, and how long such a run takes.
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, args.dist)
        start = time.monotonic()
        if run_install(args, root)[0] != 0:
            sys.exit("random_kills: install fails without a kill")
        whole_run = time.monotonic() - start
        expected = autoexec(root)
    old_lines = AUTOEXEC.split(b"\x1a")[0].split(b"\r\n")[:-1]

    lost = doubled = stopped = 0
    for _ in range(args.runs):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, args.dist)
            run_install(args, root, random.uniform(0, whole_run))
            status, out = run_install(args, root)
            if status != 0:
                stopped += 1
                print("rerun stopped:", out.decode(errors="replace").strip().splitlines()[-2:],
                      sorted(os.listdir(os.path.join(root, "c"))))
                continue
            after = autoexec(root)
            after_lines = after.upper().split(b"\r\n")
            lost += sum(1 for line in old_lines
                        if line.upper() not in after_lines
                        and not any(a.startswith(line.upper()) for a in after_lines))
            lost += 0 if after.endswith(AUTOEXEC[AUTOEXEC.index(b"\x1a"):]) else 1
            doubled += sum(1 for line in after.split(b"\x1a")[0].split(b"\r\n")
                           if entries(line).count(b"C:\\VEXLOR") > 1)
            if after != expected and not (lost or doubled):
                lost += 1  # some other difference: count it, never hide it
    print("runs %d, lines lost %d, entries doubled %d, reruns stopped %d"
          % (args.runs, lost, doubled, stopped))
    sys.exit(1 if lost or doubled or stopped else 0)


if __name__ == "__main__":
    main()
