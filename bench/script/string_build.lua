-- String building: appends one character at a time, restarting every 200 characters.
local s = ""
local total = 0
for i = 0, 300000 - 1 do
    s = s .. string.char(65 + i % 26)
    if #s >= 200 then
        total = total + #s
        s = ""
    end
end
return total + #s
