"""The decimal texts of 0..N-1 joined into one string; prints its length."""
import sys

print(len("".join(map(str, range(int(sys.argv[1]))))))
