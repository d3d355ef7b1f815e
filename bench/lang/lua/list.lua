-- 0..N-1, +1 each, the even ones, their sum; then sort N/5 integers (a fixed
-- permutation) and print the first, middle and last.
local n = math.tointeger(arg[1])
local xs = {}
for i = 0, n - 1 do xs[#xs + 1] = i end
local plus = {}
for i, x in ipairs(xs) do plus[i] = x + 1 end
local even = {}
for _, x in ipairs(plus) do if x % 2 == 0 then even[#even + 1] = x end end
local s = 0
for _, x in ipairs(even) do s = s + x end
print(s)
local m = n // 5
local ys = {}
for i = 0, m - 1 do ys[i + 1] = i * 7919 % m end
table.sort(ys)
print(ys[1]); print(ys[m // 2 + 1]); print(ys[m])
