-- Square roots and real arithmetic: a sum of roots, quotients and products of reals.
local sqrt = math.sqrt
local s = 0.0
local v = 0.5
for i = 0, 2000000 - 1 do
    v = v * 1.0000001 + 0.25
    s = s + (sqrt(v) / (i + 1) + v * 0.001)
end
return s
