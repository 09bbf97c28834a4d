-- Loops with arithmetic: a counted loop summing a mix of multiply, div, mod and compare.
-- (LuaJIT has no // operator: math.floor of the quotient in its place.)
local s = 0
for i = 0, 3000000 - 1 do
    s = s + (i * 3) % 7 + math.floor(i / 5)
    if s > 1000000 then s = s - 1000000 end
end
return s
