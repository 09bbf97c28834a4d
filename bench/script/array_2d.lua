-- Two-dimensional arrays: fills a 100 x 200 grid 100 times and sums it.
local grid = {}
local s = 0
for pass = 0, 99 do
    for i = 0, 99 do
        local row = grid[i]
        if row == nil then row = {}; grid[i] = row end
        for j = 0, 199 do row[j] = i * j + pass end
    end
    for i = 0, 99 do
        local row = grid[i]
        for j = 0, 199 do s = s + row[j] end
    end
end
return s
