-- Integer arithmetic on locals with local operands: a hash stepped with *, + and mod, and a sum of quotients,
-- in a counted loop whose bound is a local.
-- (LuaJIT has no // operator: math.floor of the quotient in its place.)
local n, m, p, d = 5000000, 31, 1000003, 1000
local h = 7
local q = 0
for i = 0, n - 1 do
    h = (h * m + i) % p
    q = q + math.floor(h / d)
end
return h + q
