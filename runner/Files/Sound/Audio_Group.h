// Audio_Group: the audio groups: sounds whose data lives in "audiogroup%d.dat" files that scripts load
// (on a loader thread of the group's own) and unload at run time; group 0 is the data file's own.
#pragma once

#include <cstdint>

class CAudioSound;
class CThread;

// One audio group.
struct SAudioGroup {
    enum EState : int32_t { UNLOADED = 0, LOADING = 1, LOADED = 2, UNLOADING = 3 };

    int32_t state = UNLOADED;
    int32_t index = 0;
    int32_t soundCount = 0;
    int32_t soundsListed = 0;
    int32_t soundsPrepared = 0;
    int32_t progress = 0;  // 0..100, under the loader thread's mutex
    uint8_t* fileImage = nullptr;
    uint32_t fileImageSize = 0;  // bytes of the file image
    char* name = nullptr;
    CThread* loaderThread = nullptr;
    CAudioSound** soundList = nullptr;

    void SetState(int32_t newState);
    void SetName(const char* text);
    void AddSound(CAudioSound* sound);
    bool IsLoaded() const { return state == LOADED; }
    double GetProgress() const;
    // Counts one prepared sound and updates the progress (loader thread).
    void SoundLoaded();
    bool StartLoaderThread();
    void FreeSoundBuffers();
    // Waits for the loader thread and frees everything the group owns.
    void Release();
};

// The groups, indexed by the number scripts use.
class CAudioGroupManager {
public:
    static void Init(int count);
    static bool HasGroups();
    static SAudioGroup* Get(int index);
    static int Count();
    static void CountSound(int group);
    static void AssignSounds();
    static bool LoadGroup(int index);
    static bool UnloadGroup(int index);
    static bool IsLoaded(int index);
    static double GetProgress(int index);
    static const char* GetName(int index);
    static void Tick();
    static void Release();
};

// The AGRP chunk with the new audio system.
bool AudioGroup_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
