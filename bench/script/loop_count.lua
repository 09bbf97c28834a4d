-- A counted loop: adds its counter into a local, twenty million times.
local s = 0
for i = 0, 20000000 - 1 do s = s + i end
return s
