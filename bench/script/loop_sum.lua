-- A long counted loop written out: adds its counter into a local, a hundred and twenty million times.
local s = 0
for i = 0, 120000000 - 1 do s = s + i end
return s
