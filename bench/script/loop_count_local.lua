-- A counted loop whose bound is a local: adds its counter into a local, twenty million times.
local n = 20000000
local s = 0
for i = 0, n - 1 do s = s + i end
return s
