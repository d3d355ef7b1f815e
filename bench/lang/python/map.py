"""Inserts "k0".."k{N-1}", sums their lookups, deletes the first half,
prints the sum and the size left."""
import sys

n = int(sys.argv[1])
m = {}
for i in range(n):
    m[f"k{i}"] = i
print(sum(m[f"k{i}"] for i in range(n)))
for i in range(n // 2):
    del m[f"k{i}"]
print(len(m))
