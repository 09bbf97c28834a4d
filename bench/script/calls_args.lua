-- Script calls with arguments: a three-argument function called 3000000 times.
local function mix(a, b, c) return (a + b * c) % 1000003 end
local s = 0
for i = 0, 3000000 - 1 do s = mix(s, i, 3) end
return s
