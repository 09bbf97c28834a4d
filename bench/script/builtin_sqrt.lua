-- A library function in a tight loop: the sum of the square roots of 0 to 24999999.
local sqrt = math.sqrt
local s = 0
for i = 0, 25000000 - 1 do s = s + sqrt(i) end
return s
