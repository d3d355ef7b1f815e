-- The decimal texts of 0..N-1 joined into one string; prints its length.
local n = math.tointeger(arg[1])
local parts = {}
for i = 0, n - 1 do parts[i + 1] = tostring(i) end
print(#table.concat(parts))
