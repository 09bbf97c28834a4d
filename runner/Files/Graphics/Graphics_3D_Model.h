// Graphics_3D_Model: 3-D models: lists of recorded primitive and shape commands, replayed once per texture
// into a recording that later drawings reuse, and the text model file they are saved to and loaded from.
#pragma once

#include <cstdint>

class GraphicsRecorder;

// Command kinds, in the order of the vertex and shape operations of the primitive layer.
enum EModelCommand {
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5,
    MODEL_VERTEX_NORMAL = 6,
    MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
};
constexpr int MODEL_COMMAND_KINDS = 16;
constexpr int MODEL_FIELDS = 10;
// The version line of a model file.
constexpr int MODEL_FILE_VERSION = 100;

// One field holds a float, or an int where the kind says so (colours, closed flags, step counts).
union UModelField {
    float f;
    int32_t i;
};

struct SModelCommand {
    int32_t kind;
    UModelField field[MODEL_FIELDS];  // f1..f10; unused fields 0
};

// Whether field (0-based) of a command kind holds an int.
bool Model_FieldIsInt(int kind, int field);

class C3DModel {
public:
    C3DModel() = default;
    ~C3DModel();
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;

    // Deletes every command and every recording.
    void Clear();
    void AddCommand(const SModelCommand& command);
    // Reads a model file; false, with the model empty and nothing printed, when it cannot be read, its first
    // line is not the version or it ends before its last command.
    bool Load(const char* path);
    // Reads model-file text as Load does; *reason (when reason is not null) says why it was not read. Each
    // command line is taken as read: numbers it lacks are 0, and any kind is kept.
    bool LoadFromMemory(const uint8_t* data, int size, const char** reason);
    bool Save(const char* path) const;
    // The text of the model file: a new memory-manager block the caller frees, its length in *length.
    char* WriteText(int* length) const;
    // Replays the commands into the recording of this texture value (made on first use) and draws it.
    void Draw(float x, float y, float z, int texture);

    int CommandCount() const { return m_Count; }
    const SModelCommand& Command(int index) const { return m_Commands[index]; }
    int RecordingCount() const;
    // The recording made for a texture value, null when the model has not been drawn with it.
    GraphicsRecorder* FindRecording(int texture) const;

private:
    GraphicsRecorder* Record(int texture);
    void FreeRecordings();

    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    SModelCommand* m_Commands = nullptr;
    GraphicsRecorder* m_Recordings = nullptr;  // first of the linked recordings
};

// ---------------------------------------------------------------------------------------------------
// The model table: an id is a slot; invalid ids are ignored (load and save answer false)
// ---------------------------------------------------------------------------------------------------

int Model_Create();
void Model_Destroy(int id);
void Model_Clear(int id);
bool Model_Load(int id, const char* path);
bool Model_Save(int id, const char* path);
void Model_Draw(int id, float x, float y, float z, int texture);
// Appends a command of the kind with the fields given (f1.. in order; the rest 0).
void Model_AddCommand(int id, const SModelCommand& command);
// The model of an id, null for an invalid id.
C3DModel* Model_Get(int id);
// Destroys every model and the table (tests and shut-down).
void Model_FreeAll();
