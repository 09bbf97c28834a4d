-- Ten particle systems of N particles each (BENCH_PARTICLES, default 10,000) of the same 32 x 32 image as
-- the runner's benchmark, spread over the window, drifting in every direction and living for the whole
-- run; every system is updated and drawn each frame. After 30 warm-up frames the frames of BENCH_SECONDS
-- (default 3) are counted and "bench: F fps" is printed.
local W, H, S = 800, 600, 32
local count = tonumber(os.getenv("BENCH_PARTICLES") or "10000")
local seconds = tonumber(os.getenv("BENCH_SECONDS") or "3")
local systems = {}
local frames, windowStart = 0, nil

function love.load()
  local data = love.image.newImageData(S, S)
  data:mapPixel(function(x, y)
    if x < 2 or y < 2 or x >= S - 2 or y >= S - 2 then return 40 / 255, 40 / 255, 40 / 255, 1 end
    return (120 + x * 4) / 255, (120 + y * 4) / 255, 230 / 255, 1
  end)
  local image = love.graphics.newImage(data)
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

function love.update()
  for i = 1, #systems do systems[i]:update(1 / 60) end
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
  for i = 1, #systems do love.graphics.draw(systems[i]) end
end
