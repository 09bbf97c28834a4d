-- Integer arithmetic on locals: a hash stepped with *, + and mod, and a sum of quotients, in a counted loop.
-- (LuaJIT has no // operator: math.floor of the quotient in its place.)
local h = 7
local q = 0
for i = 0, 5000000 - 1 do
    h = (h * 31 + i) % 1000003
    q = q + math.floor(h / 1000)
end
return h + q
