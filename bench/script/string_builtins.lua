-- String functions: copies, searches, case changes and single characters of a short text, 500000 times.
local t = "The quick brown fox jumps over the lazy dog"
local s = 0
for i = 0, 500000 - 1 do
    local from = 1 + i % 10
    s = s + string.find(t, "fox", 1, true) + #string.upper(string.sub(t, from, from + 11))
    s = s + string.byte(t, 1 + i % 43)
end
return s
