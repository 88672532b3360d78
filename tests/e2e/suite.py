"""Runs one module of the end-to-end tests for ctest: verbose, so that every skip shows its
reason, and with a last line that counts the tests run and skipped. A suite that passes with
tests skipped exits with status 77, which ctest reports as Skipped (SKIP_RETURN_CODE), so that a
run without strace, or under an emulator, says what did not run.

    python3 suite.py MODULE"""

import sys
import unittest

SKIPPED = 77


def main(module):
    tests = unittest.defaultTestLoader.loadTestsFromName(module)
    result = unittest.TextTestRunner(verbosity=2).run(tests)
    skipped = len(result.skipped)
    print("%s: %d tests, %d passed, %d skipped, %d failed" % (
        module, result.testsRun, result.testsRun - skipped - len(result.failures) - len(result.errors), skipped,
        len(result.failures) + len(result.errors)), file=sys.stderr)
    for test, reason in result.skipped:
        print("  skipped: %s: %s" % (test.id(), reason), file=sys.stderr)
    if not result.wasSuccessful():
        return 1
    return SKIPPED if skipped else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
