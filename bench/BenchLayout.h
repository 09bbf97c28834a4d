// BenchLayout: what the benchmark games' data files (mkbench) and their compiled code (BenchGame) share.
#pragma once

constexpr int BENCH_WIDTH = 800;
constexpr int BENCH_HEIGHT = 600;
constexpr int BENCH_SPRITE = 32;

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
