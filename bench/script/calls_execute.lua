-- Method-like calls: two functions called through a table, 3000000 times each.
local object = {}
function object.step_up(a, b) return (a + b * 2) % 1000003 end
function object.step_down(a, b) return (a * b) % 1000003 end
local f, g = "step_up", "step_down"
local s = 0
for i = 0, 3000000 - 1 do
    s = object[f](s, i)
    s = object[g](s, 3)
end
return s
