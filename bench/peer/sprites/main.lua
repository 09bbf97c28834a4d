-- The peer's sprite scenes, the same as the runner's benchmark games (mkbench sprites N / particles):
--   love bench/peer/sprites bunnies N   N sprites that move and bounce, placed and sped as the runner's
--   love bench/peer/sprites particles   10 particle systems of BENCH_PARTICLES particles (default 10,000)
--                                       spread over the window, drifting in every direction, living for the
--                                       whole run, all updated and drawn every frame
-- Both draw the runner's 32 x 32 soft-edged disc (bench/BenchLayout.h) with alpha blending. Frame 30 is
-- read back and its check printed ("bench: check C pixels covered, mean level L": the pixels that differ
-- from the background and the mean of all channels); then the frames of BENCH_SECONDS (default 3) are
-- counted and "bench: F fps" is printed. BENCH_NO_SLEEP=1 runs the main loop without the 1 ms sleep the
-- default loop takes after each frame, so that the figure is the frame's own cost.
local W, H, S = 800, 600, 32
local mode = arg[#arg - 1] == "bunnies" and "bunnies" or (arg[#arg] == "particles" and "particles" or "bunnies")
local count = mode == "bunnies" and (tonumber(arg[#arg]) or 1000) or tonumber(os.getenv("BENCH_PARTICLES") or "10000")
local seconds = tonumber(os.getenv("BENCH_SECONDS") or "3")
local bunnies, systems = {}, {}
local image
local frames, windowStart = 0, nil

-- The runner's generators: mkbench places the bunnies with one (seed 2024), their create events speed them
-- with the other (seed 12345).
local placeSeed, speedSeed = 2024, 12345
local function place(range)
  placeSeed = (placeSeed * 1664525 + 1013904223) % 4294967296
  return math.floor(placeSeed / 256) % range
end
local function speed(range)
  speedSeed = (speedSeed * 1664525 + 1013904223) % 4294967296
  return math.floor(speedSeed / 256) / 16777216 * range
end

local function spritePixel(x, y)
  local dx, dy = x + 0.5 - S / 2, y + 0.5 - S / 2
  local edge = (15 - math.sqrt(dx * dx + dy * dy)) / 4
  local alpha = math.max(0, math.min(1, edge))
  return (120 + x * 4) / 255, (120 + y * 4) / 255, 230 / 255, math.floor(alpha * 255 + 0.5) / 255
end

local function printCheck(data)
  local covered, level = 0, 0
  for y = 0, H - 1 do
    for x = 0, W - 1 do
      local r, g, b = data:getPixel(x, y)
      r, g, b = math.floor(r * 255 + 0.5), math.floor(g * 255 + 0.5), math.floor(b * 255 + 0.5)
      if math.abs(r - 32) > 2 or math.abs(g - 32) > 2 or math.abs(b - 32) > 2 then covered = covered + 1 end
      level = level + r + g + b
    end
  end
  print(string.format("bench: check %d pixels covered, mean level %.1f", covered, level / (W * H * 3)))
  io.stdout:flush()
end

function love.load()
  local data = love.image.newImageData(S, S)
  data:mapPixel(function(x, y) return spritePixel(x, y) end)
  image = love.graphics.newImage(data)
  if mode == "bunnies" then
    for i = 1, count do bunnies[i] = {x = place(W - S), y = place(H - S)} end
    for i = 1, count do bunnies[i].hs, bunnies[i].vs = speed(10) - 5, speed(10) - 5 end
  else
    for i = 1, 10 do
      local ps = love.graphics.newParticleSystem(image, count)
      ps:setParticleLifetime(1e9)
      ps:setPosition((W - S) / 2, (H - S) / 2)
      ps:setEmissionArea("uniform", (W - S) / 2, (H - S) / 2)
      ps:setSpeed(0.2 * 60, 1.0 * 60)
      ps:setSpread(2 * math.pi)
      ps:emit(count)
      systems[i] = ps
    end
  end
end

function love.update()
  if mode == "bunnies" then
    for i = 1, count do
      local b = bunnies[i]
      if (b.x < 0 and b.hs < 0) or (b.x > W - S and b.hs > 0) then b.hs = -b.hs end
      if (b.y < 0 and b.vs < 0) or (b.y > H - S and b.vs > 0) then b.vs = -b.vs end
      b.x = b.x + b.hs
      b.y = b.y + b.vs
    end
  else
    for i = 1, #systems do systems[i]:update(1 / 60) end
  end
  frames = frames + 1
  if frames == 31 then windowStart = love.timer.getTime() end
  if frames > 31 then
    local elapsed = love.timer.getTime() - windowStart
    if elapsed >= seconds then
      print(string.format("bench: %.2f fps", (frames - 31) / elapsed))
      io.stdout:flush()
      love.event.quit()
    end
  end
end

function love.draw()
  love.graphics.clear(32 / 255, 32 / 255, 32 / 255)
  if mode == "bunnies" then
    for i = 1, count do
      local b = bunnies[i]
      love.graphics.draw(image, b.x, b.y)
    end
  else
    for i = 1, #systems do love.graphics.draw(systems[i]) end
  end
  if frames == 30 then love.graphics.captureScreenshot(printCheck) end
end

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
