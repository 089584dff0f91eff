"""Differences between the reference build and a newer vexlfi that are
intended: each is a named rule, and a case whose only differences one of
these rules explains counts as agreeing.

A sanction is a Sanction(name, text, normalize=None, excuse=None):
- normalize(case, result) -> result, applied to both sides before they are
  compared: for output that may differ by design, such as an added line on
  standard error. A result is a dict with "rc" (int), "stdout" and "stderr"
  (bytes) and "timeout" (bool).
- excuse(case, ref, new) -> bool: True when this case's whole difference is
  intended, for instance a parameter the reference refused and the new build
  accepts. `case` has "args" (the words after the program name), "data",
  "rules" (bytes), "binary_name", "missing", "attached".

Add a rule here in the same change that makes the listing differ, with the
reason in its text.
"""

import collections

Sanction = collections.namedtuple("Sanction", "name text normalize excuse",
                                  defaults=(None, None))

SANCTIONS = []


def _drop_cut_short_note(case, result):
    lines = result["stderr"].splitlines(True)
    kept = [l for l in lines if not l.startswith(b"Note: the file ends after ")]
    return dict(result, stderr=b"".join(kept))


SANCTIONS.append(Sanction(
    "cut-short note",
    "a listing that the end of the file ends inside a counted rule gets one "
    "'Note: the file ends after N of M instances of LABEL' line on standard "
    "error; the listing and the exit code are unchanged",
    normalize=_drop_cut_short_note))


SANCTIONS.append(Sanction(
    ".PEEK reference",
    "a rule reference of 65534 (-2), which no rule source gave and which "
    "failed as an invalid index, is now .PEEK, the byte at the current "
    "offset",
    excuse=lambda case, ref, new:
        b"Invalid indirect index: 65534" in ref["stderr"]))
