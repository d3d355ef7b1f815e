"""0..N-1, +1 each, the even ones, their sum; then sort N/5 integers (a fixed
permutation) and print the first, middle and last."""
import sys

n = int(sys.argv[1])
xs = list(range(n))
plus = [x + 1 for x in xs]
even = [x for x in plus if x % 2 == 0]
print(sum(even))
m = n // 5
ys = sorted([i * 7919 % m for i in range(m)])
print(ys[0])
print(ys[m // 2])
print(ys[m - 1])
