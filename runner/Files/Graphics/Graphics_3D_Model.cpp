// Graphics_3D_Model: 3-D models: lists of recorded primitive and shape commands, replayed once per texture
// into a recording that later drawings reuse, and the text model file they are saved to and loaded from.
#include "Files/Graphics/Graphics_3D_Model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

namespace {

// Texture values up to this are texture ids; others are texture-page entry handles.
constexpr int MODEL_TEXTURE_ID_LIMIT = 16384;
// A command line up to this long is parsed from the stack; a longer one from a block of its own.
constexpr int MODEL_LINE_BUFFER = 256;
// The most commands one block of the memory manager can hold (its size field keeps 31 bits).
constexpr int64_t MODEL_MAX_COMMANDS = 0x7FFFFFFF / int64_t(sizeof(SModelCommand));

C3DModel** s_Models = nullptr;
int s_ModelCount = 0;
int s_ModelCapacity = 0;

// A float converted to an int by truncation; values outside the int range and NaN give 0.
int32_t TruncateField(float f)
{
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
    return static_cast<int32_t>(f);
}

// A float rounded to the nearest int, halves to even; values outside the int range and NaN give 0.
int32_t RoundField(float f)
{
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
    return static_cast<int32_t>(std::nearbyint(f));
}

// Finds the next line: skips line breaks and NULs, then takes the characters up to the next one or the end
// (*start and *length). False at the end of the data.
bool NextLine(const uint8_t* data, int size, int* position, int* start, int* length)
{
    int p = *position;
    while (p < size && (data[p] == '\r' || data[p] == '\n' || data[p] == 0)) p++;
    *start = p;
    while (p < size && data[p] != '\r' && data[p] != '\n' && data[p] != 0) p++;
    *position = p;
    *length = p - *start;
    return *length > 0;
}

// A decimal integer: blanks skipped, an optional sign, digits up to the first other character; no number
// counts as 0, and a count too large for an int is held at the int's limit.
int64_t ParseCount(const uint8_t* text, int length)
{
    const uint8_t* end = text + length;
    while (text < end && (*text == ' ' || *text == '\t')) text++;
    bool negative = text < end && *text == '-';
    if (text < end && (*text == '-' || *text == '+')) text++;
    int64_t value = 0;
    while (text < end && *text >= '0' && *text <= '9') {
        if (value < 0x7FFFFFFF) value = value * 10 + (*text - '0');
        text++;
    }
    return negative ? -value : value;
}

// One command line, read with "%d %f %f %f %f %f %f %f %f %f %f": what is not read stays 0, and the int
// fields of its kind are the read values truncated.
SModelCommand ParseCommand(const uint8_t* text, int length)
{
    char small[MODEL_LINE_BUFFER];
    char* line = length < MODEL_LINE_BUFFER ? small
                                            : static_cast<char*>(MemoryManager::Alloc(
                                                  static_cast<uint32_t>(length) + 1, __FILE__, __LINE__, false));
    std::memcpy(line, text, static_cast<size_t>(length));
    line[length] = '\0';
    SModelCommand c = {};
    float f[MODEL_FIELDS] = {};
    std::sscanf(line, "%d %f %f %f %f %f %f %f %f %f %f", &c.kind, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
                &f[7], &f[8], &f[9]);
    if (line != small) MemoryManager::Free(line);
    for (int k = 0; k < MODEL_FIELDS; k++) {
        if (Model_FieldIsInt(c.kind, k))
            c.field[k].i = TruncateField(f[k]);
        else
            c.field[k].f = f[k];
    }
    return c;
}

bool ValidId(int id)
{
    return id >= 0 && id < s_ModelCount && s_Models[id] != nullptr;
}

// The GL texture a recording is drawn with; anything that names no texture draws untextured.
SGLTexture* RecordingTexture(int texture)
{
    if (texture == -1) return nullptr;
    if (texture >= 0 && texture <= MODEL_TEXTURE_ID_LIMIT) return GR_Texture_GetGLTexture(texture);
    STexturePageEntry* entry = TPE_FromHandle(texture);
    return entry != nullptr ? GR_Texture_GetGLTexture(entry->texture) : nullptr;
}

// Replays one command through the primitive layer; true when its vertices follow the draw colour.
bool Replay(const SModelCommand& c, int texture)
{
    auto f = [&c](int n) { return c.field[n - 1].f; };
    auto i = [&c](int n) { return c.field[n - 1].i; };
    switch (c.kind) {
    case MODEL_PRIMITIVE_BEGIN: GR_D3D_PrimitiveBegin(RoundField(f(1)), texture); return false;
    case MODEL_PRIMITIVE_END: GR_D3D_PrimitiveEnd(); return false;
    case MODEL_VERTEX: GR_D3D_Vertex(f(1), f(2), f(3)); return true;
    case MODEL_VERTEX_COLOUR: GR_D3D_VertexColour(f(1), f(2), f(3), i(4), f(5)); return false;
    case MODEL_VERTEX_TEXTURE: GR_D3D_VertexTexture(f(1), f(2), f(3), f(4), f(5)); return true;
    case MODEL_VERTEX_TEXTURE_COLOUR:
        GR_D3D_VertexTextureColour(f(1), f(2), f(3), f(4), f(5), i(6), f(7));
        return false;
    case MODEL_VERTEX_NORMAL: GR_D3D_VertexNormal(f(1), f(2), f(3), f(4), f(5), f(6)); return true;
    case MODEL_VERTEX_NORMAL_COLOUR:
        GR_D3D_VertexNormalColour(f(1), f(2), f(3), f(4), f(5), f(6), i(7), f(8));
        return false;
    case MODEL_VERTEX_NORMAL_TEXTURE:
        GR_D3D_VertexNormalTexture(f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8));
        return true;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        GR_D3D_VertexNormalTextureColour(f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), i(9), f(10));
        return false;
    case MODEL_BLOCK: GR_D3D_DrawBlock(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8)); return true;
    case MODEL_CYLINDER:
        GR_D3D_DrawCylinder(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8), i(9) != 0, i(10));
        return true;
    case MODEL_CONE:
        GR_D3D_DrawCone(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8), i(9) != 0, i(10));
        return true;
    case MODEL_ELLIPSOID:
        GR_D3D_DrawEllipsoid(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8), i(9));
        return true;
    case MODEL_WALL: GR_D3D_DrawWall(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8)); return true;
    case MODEL_FLOOR: GR_D3D_DrawFloor(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8)); return true;
    default: return false;
    }
}

}  // namespace

bool Model_FieldIsInt(int kind, int field)
{
    switch (kind) {
    case MODEL_VERTEX_COLOUR: return field == 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return field == 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return field == 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return field == 8;
    case MODEL_CYLINDER:
    case MODEL_CONE: return field == 8 || field == 9;
    case MODEL_ELLIPSOID: return field == 8;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Commands and recordings
// ---------------------------------------------------------------------------------------------------

C3DModel::~C3DModel()
{
    Clear();
}

void C3DModel::FreeRecordings()
{
    while (m_Recordings != nullptr) {
        GraphicsRecorder* next = m_Recordings->next;
        delete m_Recordings;
        m_Recordings = next;
    }
}

void C3DModel::Clear()
{
    MemoryManager::Free(m_Commands);
    m_Commands = nullptr;
    m_Count = 0;
    m_Capacity = 0;
    FreeRecordings();
}

void C3DModel::AddCommand(const SModelCommand& command)
{
    if (m_Count >= m_Capacity) {
        int capacity = m_Capacity == 0 ? 32 : m_Count * 2;
        MemoryManager::ReAllocTyped(&m_Commands, static_cast<uint32_t>(sizeof(SModelCommand) * capacity), __FILE__,
                                    __LINE__);
        m_Capacity = capacity;
    }
    m_Commands[m_Count++] = command;
}

int C3DModel::RecordingCount() const
{
    int count = 0;
    for (GraphicsRecorder* r = m_Recordings; r != nullptr; r = r->next) count++;
    return count;
}

GraphicsRecorder* C3DModel::Record(int texture)
{
    auto* recorder = new GraphicsRecorder();
    recorder->SetColour(static_cast<int>(Draw_GetColour() & ~1u));
    recorder->textureKey = texture;
    recorder->texture = RecordingTexture(texture);
    // Appended at the end, so the list keeps the order in which textures were first drawn.
    GraphicsRecorder** link = &m_Recordings;
    GraphicsRecorder* previous = nullptr;
    while (*link != nullptr) {
        previous = *link;
        link = &(*link)->next;
    }
    *link = recorder;
    recorder->previous = previous;

    GraphicsRecorder* outer = GR_D3D_GetRecorder();
    GR_D3D_SetRecorder(recorder);
    bool followsDrawColour = false;
    for (int n = 0; n < m_Count; n++) followsDrawColour |= Replay(m_Commands[n], texture);
    if (!followsDrawColour) recorder->SetColour(RECORDER_NEVER_RECOLOUR);
    GR_D3D_SetRecorder(outer);
    return recorder;
}

GraphicsRecorder* C3DModel::FindRecording(int texture) const
{
    GraphicsRecorder* recorder = m_Recordings;
    while (recorder != nullptr && recorder->textureKey != texture) recorder = recorder->next;
    return recorder;
}

void C3DModel::Draw(float x, float y, float z, int texture)
{
    GraphicsRecorder* recorder = FindRecording(texture);
    if (recorder == nullptr) {
        recorder = Record(texture);
    } else {
        int colour = static_cast<int>(Draw_GetColour() & ~1u);
        if (recorder->GetColour() != RECORDER_NEVER_RECOLOUR && recorder->GetColour() != colour)
            recorder->Recolour(colour);
    }
    // The texture is looked up anew at every draw: the one found when the recording was made may have
    // been freed since (a surface's or an added sprite's), and its id or handle then names nothing.
    recorder->texture = RecordingTexture(texture);
    recorder->Draw(x, y, z);
}

// ---------------------------------------------------------------------------------------------------
// The model file
// ---------------------------------------------------------------------------------------------------

bool C3DModel::LoadFromMemory(const uint8_t* data, int size, const char** reason)
{
    Clear();
    int position = 0, start = 0, length = 0;
    auto fail = [this, reason](const char* why) {
        Clear();
        if (reason != nullptr) *reason = why;
        return false;
    };
    if (data == nullptr || size <= 0) return fail("the file is empty");
    if (!NextLine(data, size, &position, &start, &length) || length != 3 || std::memcmp(data + start, "100", 3) != 0)
        return fail("the first line is not the version 100");
    if (!NextLine(data, size, &position, &start, &length)) return fail("the command count is missing");
    int64_t count = ParseCount(data + start, length);
    if (count <= 0) return true;
    // Every command takes a line of at least one character after a line break, so a count beyond what the
    // bytes left can hold is refused before anything is allocated for it.
    if (count > MODEL_MAX_COMMANDS) return fail("the file states more commands than one block can hold");
    if (count > static_cast<int64_t>(size - position) / 2) return fail("the file ends before its last command");
    MemoryManager::ReAllocTyped(&m_Commands, static_cast<uint32_t>(sizeof(SModelCommand) * count), __FILE__,
                                __LINE__);
    m_Capacity = static_cast<int32_t>(count);
    for (int64_t n = 0; n < count; n++) {
        if (!NextLine(data, size, &position, &start, &length)) return fail("the file ends before its last command");
        m_Commands[m_Count++] = ParseCommand(data + start, length);
    }
    return true;
}

bool C3DModel::Load(const char* path)
{
    Clear();
    int size = 0;
    void* data = LoadSave_ReadFile(path, &size);
    if (data == nullptr) return false;
    bool loaded = LoadFromMemory(static_cast<const uint8_t*>(data), size, nullptr);
    MemoryManager::Free(data);
    return loaded;
}

char* C3DModel::WriteText(int* length) const
{
    // Every number is at most 50 characters with its blank, even at the float's limits.
    size_t capacity = 32 + static_cast<size_t>(m_Count) * (1 + MODEL_FIELDS) * 52;
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(capacity), __FILE__, __LINE__, false));
    size_t used = static_cast<size_t>(std::snprintf(text, capacity, "%d\n%d\n", MODEL_FILE_VERSION, m_Count));
    for (int n = 0; n < m_Count; n++) {
        const SModelCommand& c = m_Commands[n];
        used += static_cast<size_t>(std::snprintf(text + used, capacity - used, "%d", c.kind));
        for (int k = 0; k < MODEL_FIELDS; k++) {
            double value = Model_FieldIsInt(c.kind, k) ? static_cast<double>(c.field[k].i) : c.field[k].f;
            used += static_cast<size_t>(std::snprintf(text + used, capacity - used, " %10.4f", value));
        }
        used += static_cast<size_t>(std::snprintf(text + used, capacity - used, "\n"));
    }
    *length = static_cast<int>(used);
    return text;
}

// The text is written whole to a temporary file that replaces the target, so a failed save keeps the old file.
bool C3DModel::Save(const char* path) const
{
    int length = 0;
    char* text = WriteText(&length);
    bool written = LoadSave_WriteFile(path, text, length);
    MemoryManager::Free(text);
    return written;
}

// ---------------------------------------------------------------------------------------------------
// The model table
// ---------------------------------------------------------------------------------------------------

int Model_Create()
{
    int id = 0;
    while (id < s_ModelCount && s_Models[id] != nullptr) id++;
    if (id == s_ModelCount) {
        if (s_ModelCount == s_ModelCapacity) {
            s_ModelCapacity = s_ModelCount + 16;
            MemoryManager::ReAllocTyped(&s_Models, static_cast<uint32_t>(sizeof(C3DModel*) * s_ModelCapacity),
                                        __FILE__, __LINE__);
        }
        s_ModelCount++;
    }
    s_Models[id] = new C3DModel();
    return id;
}

C3DModel* Model_Get(int id)
{
    return ValidId(id) ? s_Models[id] : nullptr;
}

void Model_Destroy(int id)
{
    if (!ValidId(id)) return;
    delete s_Models[id];
    s_Models[id] = nullptr;
}

void Model_Clear(int id)
{
    if (ValidId(id)) s_Models[id]->Clear();
}

bool Model_Load(int id, const char* path)
{
    return ValidId(id) && s_Models[id]->Load(path);
}

bool Model_Save(int id, const char* path)
{
    return ValidId(id) && s_Models[id]->Save(path);
}

void Model_Draw(int id, float x, float y, float z, int texture)
{
    if (ValidId(id)) s_Models[id]->Draw(x, y, z, texture);
}

void Model_AddCommand(int id, const SModelCommand& command)
{
    if (ValidId(id)) s_Models[id]->AddCommand(command);
}

void Model_FreeAll()
{
    for (int id = 0; id < s_ModelCount; id++) delete s_Models[id];
    MemoryManager::Free(s_Models);
    s_Models = nullptr;
    s_ModelCount = 0;
    s_ModelCapacity = 0;
}
