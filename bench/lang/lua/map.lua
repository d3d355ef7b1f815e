-- Inserts "k0".."k{N-1}", sums their lookups, deletes the first half,
-- prints the sum and the size left.
local n = math.tointeger(arg[1])
local m = {}
for i = 0, n - 1 do m["k" .. i] = i end
local s = 0
for i = 0, n - 1 do s = s + m["k" .. i] end
print(s)
for i = 0, n // 2 - 1 do m["k" .. i] = nil end
local size = 0
for _ in pairs(m) do size = size + 1 end
print(size)
