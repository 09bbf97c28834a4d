// CSound: one sound of the legacy sound system: its file facts, its data, its playback settings and the
// link to its hardware sample.
#pragma once

#include <cstdint>

class MemoryStream;

class CSound {
public:
    CSound() = default;
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Fills the record from a 36-byte SOND entry inside the data file.
    void LoadFromRecord(const uint8_t* entry);
    // Loads the whole file (save area first, then the game's files); false when it does not exist.
    bool LoadFromFile(const char* fileName, int kind, bool preload);
    // Makes a new hardware sample row for the sound (none when it has nothing to play).
    void PrepareSample();
    // The sample row, prepared on first use; -1 when there is none.
    int GetSampleId();
    void FreeSample();
    void Reset();

    const char* GetFileName() const { return m_fileName; }
    const char* GetExtension() const { return m_extension; }
    int GetKind() const { return m_kind; }
    bool GetPreload() const { return m_preload; }
    double GetVolume() const { return m_volume; }
    void SetVolume(double volume) { m_volume = volume; }
    int GetAudoIndex() const { return m_audoIndex; }
    // The sound's AUDO entry: a u32 byte length and the bytes of a whole sound file; not owned.
    void SetAudoEntry(const uint8_t* entry) { m_audoEntry = entry; }

private:
    int32_t m_kind = -1;
    char* m_extension = nullptr;
    char* m_fileName = nullptr;
    MemoryStream* m_data = nullptr;
    bool m_preload = true;
    int32_t m_effects = 0;
    double m_volume = 1.0;
    double m_pan = 0.0;
    int32_t m_sampleId = -1;
    const uint8_t* m_audoEntry = nullptr;
    int32_t m_audoIndex = 0;
};
