-- N textured 32 x 32 sprites that move and bounce, as in the runner's benchmark game; after 30 warm-up
-- frames the frames of BENCH_SECONDS (default 3) are counted and "bench: F fps" is printed.
local W, H, S = 800, 600, 32
local count = tonumber(arg[#arg]) or 1000
local seconds = tonumber(os.getenv("BENCH_SECONDS") or "3")
local bunnies = {}
local image
local frames, windowStart = 0, nil
local seed = 12345

local function random(range)
  seed = (seed * 1664525 + 1013904223) % 4294967296
  return math.floor(seed / 256) / 16777216 * range
end

function love.load()
  local data = love.image.newImageData(S, S)
  data:mapPixel(function(x, y)
    if x < 2 or y < 2 or x >= S - 2 or y >= S - 2 then return 40 / 255, 40 / 255, 40 / 255, 1 end
    return (120 + x * 4) / 255, (120 + y * 4) / 255, 230 / 255, 1
  end)
  image = love.graphics.newImage(data)
  for i = 1, count do
    bunnies[i] = {x = random(W - S), y = random(H - S), hs = random(10) - 5, vs = random(10) - 5}
  end
end

function love.update()
  for i = 1, count do
    local b = bunnies[i]
    b.x = b.x + b.hs
    b.y = b.y + b.vs
    if (b.x < 0 and b.hs < 0) or (b.x > W - S and b.hs > 0) then b.hs = -b.hs end
    if (b.y < 0 and b.vs < 0) or (b.y > H - S and b.vs > 0) then b.vs = -b.vs end
  end
  frames = frames + 1
  if frames == 30 then windowStart = love.timer.getTime() end
  if frames > 30 then
    local elapsed = love.timer.getTime() - windowStart
    if elapsed >= seconds then
      print(string.format("bench: %.2f fps", (frames - 30) / elapsed))
      io.stdout:flush()
      love.event.quit()
    end
  end
end

function love.draw()
  love.graphics.clear(32 / 255, 32 / 255, 32 / 255)
  for i = 1, count do
    local b = bunnies[i]
    love.graphics.draw(image, b.x, b.y)
  end
end

-- BENCH_NO_SLEEP=1: the main loop without the 1 ms sleep that the default loop takes after each frame, so
-- that the figure is the frame's own cost (the empty frame's comparison).
if os.getenv("BENCH_NO_SLEEP") == "1" then
  function love.run()
    if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
    love.timer.step()
    return function()
      love.event.pump()
      for name, a, b, c, d, e, f in love.event.poll() do
        if name == "quit" then return a or 0 end
        love.handlers[name](a, b, c, d, e, f)
      end
      love.update(love.timer.step())
      if love.graphics.isActive() then
        love.graphics.origin()
        love.graphics.clear(love.graphics.getBackgroundColor())
        love.draw()
        love.graphics.present()
      end
    end
  end
end
