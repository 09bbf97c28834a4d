-- Nested with over instances: every pair of 200 movers and 200 targets, 10 times over.
local movers, targets = {}, {}
for i = 1, 200 do
    movers[i] = {x = i, seen = 0}
    targets[i] = {x = i * 2, hits = 0}
end
for pass = 0, 9 do
    for _, m in ipairs(movers) do
        for _, t in ipairs(targets) do
            t.hits = t.hits + 1
            m.seen = m.seen + t.x
        end
    end
end
local s = 0
for _, t in ipairs(targets) do s = s + t.hits end
return s
