-- Script calls: the recursive Fibonacci number 30 through the function fib.
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end
return fib(30)
