-- A counting loop: the sum of 0..N-1.
local n = math.tointeger(arg[1])
local s = 0
for i = 0, n - 1 do s = s + i end
print(s)
