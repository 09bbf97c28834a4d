-- A while loop counting the numbers below five million that 3, 5 or 7 divides.
local i = 0
local n = 0
while i < 5000000 do
    if i % 3 == 0 or i % 5 == 0 or i % 7 == 0 then n = n + 1 end
    i = i + 1
end
return n
