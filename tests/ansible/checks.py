"""The checks of the Ansible tests: one line per check, a count of each, the exit status."""

import sys


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, condition, what, detail=''):
        if condition:
            self.passed += 1
            print('ok      ' + what)
        else:
            self.failed += 1
            print('FAILED  ' + what + ('\n        ' + str(detail).replace('\n', '\n        ') if detail else ''))
        sys.stdout.flush()
        return condition

    def finish(self):
        """Prints "N passed, N failed" and gives the exit status: 1 when any check failed."""
        print('%d passed, %d failed' % (self.passed, self.failed))
        return 1 if self.failed else 0
