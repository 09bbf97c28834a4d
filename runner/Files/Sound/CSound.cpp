// CSound: one sound of the legacy sound system: its file facts, its data, its playback settings and the
// link to its hardware sample.
#include "Files/Sound/CSound.h"

#include <cstring>

#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// Music kinds: their rows hold no sample, their volume is the music volume.
constexpr int KIND_MUSIC = 1;
constexpr int KIND_MULTIMEDIA = 3;

float FloatAt(const uint8_t* p)
{
    uint32_t bits = DataFile_U32(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A copy of the text at a data-file offset; null for offset 0 or text outside the file.
char* TextCopy(uint32_t offset)
{
    const char* text = offset != 0 ? DataFile_Text(offset, "sound text") : nullptr;
    return text != nullptr ? String_Duplicate(text) : nullptr;
}

}  // namespace

CSound::~CSound()
{
    Reset();
}

void CSound::Reset()
{
    m_kind = -1;
    MemoryManager::Free(m_extension);
    m_extension = nullptr;
    MemoryManager::Free(m_fileName);
    m_fileName = nullptr;
    m_effects = 0;
    m_volume = 1.0;
    m_pan = 0.0;
    m_preload = true;
    MemoryStream_Delete(m_data);
    m_data = nullptr;
    FreeSample();
}

void CSound::LoadFromRecord(const uint8_t* entry)
{
    Reset();
    m_kind = static_cast<int32_t>(DataFile_U32(entry + 4));
    m_extension = TextCopy(DataFile_U32(entry + 8));
    m_fileName = TextCopy(DataFile_U32(entry + 12));
    m_effects = static_cast<int32_t>(DataFile_U32(entry + 16));
    m_volume = FloatAt(entry + 20);
    m_pan = FloatAt(entry + 24);
    m_preload = DataFile_U32(entry + 28) != 0;
    m_audoIndex = static_cast<int32_t>(DataFile_U32(entry + 32));
}

bool CSound::LoadFromFile(const char* fileName, int kind, bool preload)
{
    Reset();
    if (fileName == nullptr || (!LoadSave_SaveFileExists(fileName) && !LoadSave_BundleFileExists(fileName))) return false;
    const char* dot = std::strrchr(fileName, '.');
    m_extension = String_Duplicate(dot != nullptr ? dot : "");
    const char* slash = std::strrchr(fileName, '/');
    m_fileName = String_Duplicate(slash != nullptr ? slash + 1 : fileName);
    m_data = new MemoryStream(0);
    m_data->LoadFromFile(fileName, 0);
    m_kind = kind;
    m_preload = preload;
    if (m_preload) PrepareSample();
    return true;
}

void CSound::PrepareSample()
{
    int id = -1;
    bool mp3 = m_extension != nullptr && std::strncmp(m_extension, ".mp3", 4) == 0;
    if (m_kind == KIND_MUSIC || m_kind == KIND_MULTIMEDIA) {
        // Music plays by file name; kind 1 without an ".mp3" extension still loads a data stream's sample.
        if (mp3 || m_kind == KIND_MULTIMEDIA) id = Sound_CreateSampleFromImage(nullptr, m_kind);
        else if (m_data != nullptr) id = Sound_CreateSampleFromStream(m_data->GetBuffer(), m_data->GetSize(), m_kind);
        else if (m_audoEntry != nullptr) id = Sound_CreateSampleFromImage(m_audoEntry, m_kind);
    } else if (m_kind >= 0 && (!mp3 || m_kind == 0)) {
        // A kind-0 sound loads its data whatever its extension says; a kind-2 sound named ".mp3" and a sound
        // without data have nothing to prepare.
        if (m_audoEntry != nullptr) id = Sound_CreateSampleFromImage(m_audoEntry, m_kind);
        else if (m_data != nullptr) id = Sound_CreateSampleFromStream(m_data->GetBuffer(), m_data->GetSize(), m_kind);
    }
    m_sampleId = id;
    if (id < 0) return;
    // Effects and pan have no hardware operation on this platform; the volume reaches the row next tick.
    Sound_SetSampleVolume(id, m_volume, 0);
}

int CSound::GetSampleId()
{
    if (m_sampleId < 0) PrepareSample();
    return m_sampleId;
}

void CSound::FreeSample()
{
    // The hardware keeps its rows until the device closes: only the link goes.
    m_sampleId = -1;
}
