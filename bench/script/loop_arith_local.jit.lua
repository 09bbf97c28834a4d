-- Loops with arithmetic on local operands: a counted loop to a local bound summing a mix of multiply, div,
-- mod and a compare against a local.
-- (LuaJIT has no // operator: math.floor of the quotient in its place.)
local n, k, m, d, cap = 3000000, 3, 7, 5, 1000000
local s = 0
for i = 0, n - 1 do
    s = s + (i * k) % m + math.floor(i / d)
    if s > cap then s = s - cap end
end
return s
