"""A countdown from N summing N..1. Python has no tail calls, so the
tail-recursive form is written as the loop it stands for."""
import sys


def down(s, n):
    while n > 0:
        s, n = s + n, n - 1
    return s


print(down(0, int(sys.argv[1])))
