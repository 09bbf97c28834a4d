-- Array fills and reads: fills 30000 cells thirty times and sums them.
local cells = {}
local s = 0
for pass = 0, 29 do
    for i = 0, 30000 - 1 do cells[i] = i + pass end
    for i = 0, 30000 - 1 do s = s + cells[i] end
end
return s
