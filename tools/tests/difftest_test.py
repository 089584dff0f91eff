#!/usr/bin/python3
"""The differential tool itself: agreement, a difference found, saved and
replayed, and a sanction that explains it. Run with the vexlfi to use."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "difftest")
VEXLFI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/bin/vexlfi"


def run(*args):
    p = subprocess.run([TOOL, *args], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


class DifftestTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        # A build that reports its errors with exit code 4 instead of 3.
        self.altered = os.path.join(self.dir, "altered")
        with open(self.altered, "w") as f:
            f.write('#!/bin/sh\n"%s" "$@"\nrc=$?\n[ $rc = 3 ] && rc=4\nexit $rc\n' % VEXLFI)
        os.chmod(self.altered, 0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_build_agrees_with_itself(self):
        rc, out = run("--ref", VEXLFI, "--new", VEXLFI, "--count", "300", "--seed", "t",
                      "--jobs", "2", "--out", os.path.join(self.dir, "cases"))
        self.assertEqual(rc, 0, out)
        self.assertIn("300 cases in", out)
        self.assertIn(": 0 differ", out)

    def test_a_difference_is_saved_and_replays(self):
        cases = os.path.join(self.dir, "cases")
        rc, out = run("--ref", VEXLFI, "--new", self.altered, "--count", "100", "--seed", "t",
                      "--jobs", "2", "--out", cases)
        self.assertEqual(rc, 1, out)
        self.assertIn("exit: ref 3, new 4", out)
        saved = sorted(os.listdir(cases))
        self.assertTrue(saved)
        one = os.path.join(cases, saved[0])
        rc, out = run("--ref", VEXLFI, "--new", self.altered, "--replay", one)
        self.assertEqual(rc, 1, out)
        self.assertIn("DIFF", out)
        rc, out = run("--ref", VEXLFI, "--new", VEXLFI, "--replay", one)
        self.assertEqual(rc, 0, out)
        self.assertIn("SAME", out)

    def test_a_sanction_explains_a_difference(self):
        sanctions = os.path.join(self.dir, "sanctions.py")
        with open(sanctions, "w") as f:
            f.write("from difftest_sanctions import Sanction\n"
                    "SANCTIONS = [Sanction('errors exit 4', 'test',\n"
                    "    excuse=lambda case, ref, new: ref['rc'] == 3 and new['rc'] == 4\n"
                    "        and ref['stdout'] == new['stdout'])]\n")
        rc, out = run("--ref", VEXLFI, "--new", self.altered, "--count", "100", "--seed", "t",
                      "--jobs", "2", "--sanctions", sanctions,
                      "--out", os.path.join(self.dir, "cases"))
        self.assertEqual(rc, 0, out)
        self.assertIn("sanctioned by errors exit 4:", out)


if __name__ == "__main__":
    unittest.main()
