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
