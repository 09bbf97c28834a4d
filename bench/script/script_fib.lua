-- A function that calls itself twice: the Fibonacci number 27 through the recursive function rfib, forty times.
local function rfib(n)
    if n < 2 then return n end
    return rfib(n - 1) + rfib(n - 2)
end
local s = 0
for k = 0, 40 - 1 do s = s + rfib(27) end
return s
