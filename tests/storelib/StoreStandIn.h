// StoreStandIn: the control face of the test tree's stand-in for the store library. The stand-in answers
// as a store would (one user, statistics, achievements, leaderboards, cloud files, workshop items),
// records every call, and delivers its callbacks and call results from SteamAPI_RunCallbacks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SStandInEntry {
    uint64_t user;
    int32_t score;
    std::vector<int32_t> details;
};

struct SStandInState {
    bool initAnswer = true;
    bool loggedOn = true;
    bool storeAnswer = true;
    bool ioFailure = false;           // every call result reports an I/O failure
    uint32_t appId = 480;
    uint64_t userId = 0x0110000100000042ull;
    int32_t shareResult = 1;          // the result of every file share
    int32_t forcedEntryCount = -1;    // a download reports this many entries when not -1
    uint32_t updateStatus = 3;
    uint32_t queryResults = 2;        // the items the all-items query finds
    std::vector<std::string> calls;   // one line per call, in order
    std::map<std::string, int32_t> intStats{{"kills", 0}};
    std::map<std::string, float> floatStats{{"distance", 0.0f}};
    std::map<std::string, bool> achievements{{"ACH_WIN", false}};
    std::map<std::string, uint64_t> boards{{"Scores", 7}};
    std::map<uint64_t, std::vector<SStandInEntry>> entries;
    std::map<uint64_t, std::string> personas;
    std::map<std::string, std::string> files;
    std::vector<uint64_t> subscribed;
    std::map<uint64_t, std::string> installFolders;
    std::map<uint64_t, uint32_t> itemStates;
};

// What the test reaches through dlsym on its own handle of the stand-in.
extern "C" {
typedef SStandInState* (*StandIn_State_t)();
// Queues a standing callback record for the next pump.
typedef void (*StandIn_Post_t)(int callbackId, const void* record, int size);
typedef void (*StandIn_Reset_t)();
// Number of callback objects and call results registered now.
typedef int (*StandIn_Registered_t)();
}
