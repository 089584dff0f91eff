#!/usr/bin/python3
"""The diff's run records against JSON of schema 2, over generated cases.

The cases of tools/difftest_gen.py (every type, counts by reference, nested
blocks, both byte orders, S and L, version-1 files with BITS, ORDER, AT and
NAMES) are listed by run_records_check both ways; the records must expand
to the very lines of the plain listing.

    run_records_test.py CHECKER [--seed S] [--count N]
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import difftest_gen  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("checker")
    ap.add_argument("--count", type=int, default=600)
    args = ap.parse_args()
    manifest = []
    with tempfile.TemporaryDirectory() as where:
        for seed in ("rr", "xrr"):
            for index in range(args.count):
                case = difftest_gen.make_case(seed, index)
                if case["missing"] or case["binary_name"] != "data.bin" or case["attached"]:
                    continue
                words = [a for a in case["args"][1:] if a[:1] in "SLW" and not a.startswith("-")]
                rules = os.path.join(where, "%s-%d.cmp" % (seed, index))
                data = os.path.join(where, "%s-%d.bin" % (seed, index))
                with open(rules, "wb") as f:
                    f.write(case["rules"])
                with open(data, "wb") as f:
                    f.write(case["data"])
                manifest.append("\t".join([rules, data] + words))
        run = subprocess.run([args.checker], input="\n".join(manifest) + "\n",
                             capture_output=True, text=True)
        sys.stdout.write(run.stdout)
        sys.stderr.write(run.stderr)
        last = run.stdout.strip().splitlines()[-1] if run.stdout.strip() else ""
        # The cases must reach the records, or the check says nothing.
        if run.returncode == 0 and " 0 records" in last:
            print("no case made a run record")
            return 1
        return run.returncode


if __name__ == "__main__":
    sys.exit(main())
