// BenchLayout: what the benchmark games' data files (mkbench) and their compiled code (BenchGame) share.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int BENCH_WIDTH = 800;
constexpr int BENCH_HEIGHT = 600;
constexpr int BENCH_SPRITE = 32;

// The benchmark sprite's pixel (x, y) as RGBA bytes: a disc of radius 15 with a soft edge (its alpha falls
// from 255 to 0 over the outer 4 pixels), shaded across, transparent in the corners. The peer's scenes and
// the fill-rate floor make the same pixels.
inline void BenchSpritePixel(int x, int y, uint8_t* rgba)
{
    float dx = float(x) + 0.5f - float(BENCH_SPRITE) / 2.0f, dy = float(y) + 0.5f - float(BENCH_SPRITE) / 2.0f;
    float edge = (15.0f - std::sqrt(dx * dx + dy * dy)) / 4.0f;
    float alpha = edge < 0.0f ? 0.0f : edge > 1.0f ? 1.0f : edge;
    rgba[0] = uint8_t(120 + x * 4);
    rgba[1] = uint8_t(120 + y * 4);
    rgba[2] = 230;
    rgba[3] = uint8_t(std::lround(alpha * 255.0f));
}

// Rows of the function table, also the code entries of the data files.
constexpr int BENCH_BUNNY_CREATE = 0;
constexpr int BENCH_BUNNY_STEP = 1;
constexpr int BENCH_CONTROL_STEP = 2;
constexpr int BENCH_NOTHING = 3;
constexpr int BENCH_PARTICLES_CREATE = 4;
constexpr int BENCH_PHYSICS_STEP = 5;
constexpr int BENCH_TANK_CREATE = 6;
constexpr int BENCH_FUNCTIONS = 7;

// The particle benchmark: this many systems, each with N particles of the bunny sprite.
constexpr int BENCH_PARTICLE_SYSTEMS = 10;

// The physics benchmarks: a room of 0.1 metres a pixel at 60 steps a second, a floor (top at y 590) and
// two walls; 10 x 10 pixel boxes (1 x 1 metre) dropped into a pile, or a tank of water particles.
constexpr int BENCH_PHYSICS_BOX = 10;
constexpr int BENCH_PHYSICS_FLOOR = 590;
