-- A switch over five cases and a default, taken a million times (an if chain: Lua has no switch).
local s = 0
for i = 0, 1000000 - 1 do
    local k = i % 7
    if k == 0 then s = s + 1
    elseif k == 1 then s = s + 3
    elseif k == 2 then s = s - 2
    elseif k == 3 then s = s + 5
    elseif k == 4 then s = s + 7
    else s = s - 1 end
end
return s
