-- Integer arithmetic on locals with local operands: a hash stepped with *, + and mod, and a sum of quotients,
-- in a counted loop whose bound is a local.
local n, m, p, d = 5000000, 31, 1000003, 1000
local h = 7
local q = 0
for i = 0, n - 1 do
    h = (h * m + i) % p
    q = q + h // d
end
return h + q
