"""One shard of a script's unittest cases, so that a script whose cases take
long each can run as several ctest entries side by side.

`--shard K/N` picks the cases whose place in the sorted list of case names
of the script's test classes is K modulo N: the N shards together run every
case exactly once, also after a case is added. The class set-up runs in
every shard that has a case of the class.
"""

import sys
import unittest


def parse(text):
    """K and N of "K/N", with 0 <= K < N."""
    index, count = (int(part) for part in text.split("/"))
    if not 0 <= index < count:
        raise ValueError("shard %s: K/N with 0 <= K < N" % text)
    return index, count


def suite(classes, shard):
    """The cases of `classes` in shard `shard` ("K/N"), in the order of the
    sorted list of all their names."""
    index, count = parse(shard)
    loader = unittest.TestLoader()
    cases = [(cls, name) for cls in classes for name in loader.getTestCaseNames(cls)]
    return unittest.TestSuite(cls(name) for place, (cls, name) in enumerate(cases)
                              if place % count == index)


def run(classes, shard, rest):
    """Runs the shard, or all cases given by name in `rest` when `shard` is
    None, as unittest.main does; whether they all passed."""
    if shard is None:
        return unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result.wasSuccessful()
    if rest:
        raise SystemExit("--shard takes no case names: %s" % " ".join(rest))
    result = unittest.TextTestRunner(verbosity=2).run(suite(classes, shard))
    if result.testsRun == 0:
        print("shard %s holds no case: fewer cases than shards" % shard, file=sys.stderr)
        return False
    return result.wasSuccessful()
