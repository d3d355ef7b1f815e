"""A counting loop: the sum of 0..N-1."""
import sys

s = 0
for i in range(int(sys.argv[1])):
    s += i
print(s)
