-- A tail-recursive countdown from N summing N..1 (proper tail calls).
local function down(s, n)
  if n > 0 then return down(s + n, n - 1) end
  return s
end
print(down(0, math.tointeger(arg[1])))
