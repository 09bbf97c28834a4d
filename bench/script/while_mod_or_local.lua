-- A while loop counting the numbers below a local bound that one of three locals divides.
local lim, a, b, c = 5000000, 3, 5, 7
local i = 0
local n = 0
while i < lim do
    if i % a == 0 or i % b == 0 or i % c == 0 then n = n + 1 end
    i = i + 1
end
return n
