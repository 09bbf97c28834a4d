// ProfileSection: the runner's profiler sections as every unit marks them. The profiler lies above most of
// the runner: it installs the two marker calls and sets the active flag, so that a unit below it times a
// stretch of its work through ProfileScope without depending on it.
#pragma once

// Runner sections, by id.
constexpr int PROFILE_SECTION_COUNT = 27;
constexpr int PROFILE_SECTION_HANDLE_COLLISION = 0;
constexpr int PROFILE_SECTION_COLLISION_INSTANCE = 1;
constexpr int PROFILE_SECTION_COMPUTE_BOUNDING_BOX = 2;
constexpr int PROFILE_SECTION_PRECISE_COLLISION = 3;
constexpr int PROFILE_SECTION_HANDLE_STEP = 4;
constexpr int PROFILE_SECTION_INSTANCE_MOVEMENT = 5;
constexpr int PROFILE_SECTION_PHYSICS_WORLD_UPDATE = 6;
constexpr int PROFILE_SECTION_UPDATE_ACTIVE_LISTS = 7;
constexpr int PROFILE_SECTION_HANDLE_ALARM = 8;
constexpr int PROFILE_SECTION_HANDLE_MOUSE = 9;
constexpr int PROFILE_SECTION_HANDLE_OTHER = 10;
constexpr int PROFILE_SECTION_PARTICLE_UPDATE_ALL = 11;
constexpr int PROFILE_SECTION_DRAW_ROOM = 12;
constexpr int PROFILE_SECTION_DRAW_THE_ROOM = 13;
constexpr int PROFILE_SECTION_SPRITE_DRAW = 15;
constexpr int PROFILE_SECTION_SPRITE_DRAW_SIMPLE = 16;
constexpr int PROFILE_SECTION_SOUND_TICK = 17;
constexpr int PROFILE_SECTION_ROOM_SPEED_SYNC = 20;
constexpr int PROFILE_SECTION_DO_A_STEP = 21;
constexpr int PROFILE_SECTION_TICK_DEBUGGER = 24;
constexpr int PROFILE_SECTION_START_FRAME = 25;
constexpr int PROFILE_SECTION_END_FRAME = 26;

// True from a frame start while the profiler is enabled and not paused; every marker site tests it first.
extern bool Profiler_Active;
// The profiler's calls that open and close a section marker, installed by the profiler before it is active.
extern void (*Profile_BeginSection)(int id);
extern void (*Profile_EndSection)();

// Opens and closes a runner-section marker around a scope while profiling is active.
class ProfileScope {
public:
    explicit ProfileScope(int id) : m_open(Profiler_Active)
    {
        if (m_open) Profile_BeginSection(id);
    }
    ~ProfileScope()
    {
        if (m_open && Profiler_Active) Profile_EndSection();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_open;
};
