-- Lists and maps: a list of 2000 numbers and a map of 2000 keys, filled and read 200 times.
local s = 0
for pass = 0, 199 do
    local list, map = {}, {}
    for i = 0, 1999 do
        list[#list + 1] = i * 2
        map[i] = i + pass
    end
    for i = 0, 1999 do s = s + list[i + 1] + map[i] end
end
return s
