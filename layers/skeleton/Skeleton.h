// Skeleton: a small skeleton-animation runtime: atlas and skeleton data read from text, a posed skeleton
// of bones and slots, skins and attachments, an animation state with tracks and mixing, and the bounding
// polygons of the pose.
//
// Conventions: angles in degrees, counter-clockwise; colours as floats 0..1. Data is authored y-up; with
// Skel_SetYDown(true) the world transform flips y so that the pose reads upright on a y-down screen.
//
// Skeleton text (JSON):
//   {"bones": [{"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"}...],   root first
//    "slots": [{"name", "bone", "color": "rrggbbaa", "attachment"}...],                   draw order
//    "skins": {"<skin>": {"<slot>": {"<attachment>": {"type": "region" | "boundingbox" | "mesh" |
//              "skinnedmesh", "path", "x", "y", "rotation", "scaleX", "scaleY", "width", "height",
//              "vertices": [...], "uvs": [...], "triangles": [...]}}}},
//    "animations": {"<name>": {"bones": {"<bone>": {"rotate": [{"time", "angle"}...],
//              "translate": [{"time", "x", "y"}...], "scale": [{"time", "x", "y"}...]}},
//              "slots": {"<slot>": {"attachment": [{"time", "name"}...], "color": [{"time", "color"}...]}}}}}
//   Keys are interpolated linearly. A skin named "default" is the default skin. Mesh vertices are x, y pairs
//   in the bone's space; skinned-mesh vertices are, per vertex, a count n then n groups of bone index, x,
//   y, weight.
//
// Atlas text: pages separated by blank lines; each page is its image name, "size: w, h", then regions: a
// name line followed by indented "xy: x, y", "size: w, h", "orig: w, h", "offset: x, y", "rotate: true|false"
// lines. Other "key: value" lines are passed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------------
// Hooks and global switches
// ---------------------------------------------------------------------------------------------------

struct SkelAtlasPage;

struct SkelHooks {
    // Makes the page's texture: sets its rendererObject, width and height. path is dir + page name.
    void (*createTexture)(SkelAtlasPage* page, const char* path);
    void (*disposeTexture)(SkelAtlasPage* page);
    // The whole file, in a block that freeFile releases; null when it cannot be read.
    char* (*readFile)(const char* path, int* length);
    void (*freeFile)(char* data);
};
void Skel_SetHooks(const SkelHooks& hooks);
void Skel_SetYDown(bool yDown);
bool Skel_GetYDown();

// ---------------------------------------------------------------------------------------------------
// Atlas
// ---------------------------------------------------------------------------------------------------

struct SkelAtlasPage {
    std::string name;
    int width = 0, height = 0;
    int rendererObject = -1;  // a texture id of the caller's
};

struct SkelAtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;
    bool rotate = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

struct SkelAtlas {
    std::vector<SkelAtlasPage> pages;
    std::vector<SkelAtlasRegion> regions;
    const SkelAtlasRegion* FindRegion(const char* name) const;
};

// Null with error set when the text is not an atlas. dir is prefixed to page names for the texture hook.
SkelAtlas* SkelAtlas_Read(const char* text, int length, const char* dir, std::string* error);
SkelAtlas* SkelAtlas_ReadFile(const char* path, std::string* error);
void SkelAtlas_Dispose(SkelAtlas* atlas);

// ---------------------------------------------------------------------------------------------------
// Skeleton data
// ---------------------------------------------------------------------------------------------------

enum SkelAttachmentType { SKEL_REGION = 0, SKEL_BOUNDINGBOX = 1, SKEL_MESH = 2, SKEL_SKINNEDMESH = 3 };

struct SkelAttachment {
    SkelAttachmentType type = SKEL_REGION;
    std::string name, path;
    // Region: placement in the bone's space, size, corner offsets and uvs (corners 1..4: bottom-left,
    // top-left, top-right, bottom-right, each an x, y pair).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {};
    float uvs[8] = {};
    // Page texture of the region (the atlas page's rendererObject).
    int rendererObject = -1;
    // Bounding box and mesh: x, y pairs in the bone's space (mesh); skinned mesh: the weighted form.
    std::vector<float> vertices;
    std::vector<int> bones;  // skinned mesh: per vertex a count, then bone indices
    std::vector<float> weights;  // skinned mesh: x, y, weight per bone influence
    std::vector<float> meshUVs;  // per vertex u, v
    std::vector<uint16_t> triangles;
    int VertexCount() const;  // points of a mesh or bounding box
    // Recomputes the region's corner offsets from x, y, rotation, scales, width and height.
    void UpdateOffset();
    // Sets the region's uvs from a rectangle (rotated regions turn the corners a quarter).
    void SetUVs(float u, float v, float u2, float v2, bool rotate);
};

struct SkelBoneData {
    std::string name;
    int index = 0, parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkelSlotData {
    std::string name;
    int index = 0, bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachment;  // empty: none
};

struct SkelSkinEntry {
    int slot;
    std::string name;
    SkelAttachment* attachment;
};

struct SkelSkin {
    std::string name;
    std::vector<SkelSkinEntry> entries;
    ~SkelSkin();
    SkelAttachment* Find(int slot, const char* name) const;
    // Takes ownership of the attachment.
    void Add(int slot, const char* name, SkelAttachment* attachment);
};

enum SkelTimelineKind { SKEL_ROTATE, SKEL_TRANSLATE, SKEL_SCALE, SKEL_COLOR, SKEL_ATTACHMENT };

struct SkelTimeline {
    SkelTimelineKind kind;
    int target;                      // bone or slot index
    std::vector<float> times;        // one per key, in the text's order
    std::vector<float> values;       // per key: 1 (rotate), 2 (translate, scale) or 4 (colour) values
    std::vector<std::string> names;  // attachment keys (empty: none)
};

struct SkelAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkelTimeline> timelines;
};

struct SkelData {
    std::vector<SkelBoneData> bones;
    std::vector<SkelSlotData> slots;
    std::vector<SkelSkin*> skins;
    SkelSkin* defaultSkin = nullptr;
    std::vector<SkelAnimation> animations;
    ~SkelData();
    int FindBone(const char* name) const;
    int FindSlot(const char* name) const;
    SkelSkin* FindSkin(const char* name) const;
    const SkelAnimation* FindAnimation(const char* name) const;
};

// Null with error set when the text is not skeleton data; regions take their uvs and page textures from
// the atlas (a region attachment whose path the atlas lacks is an error).
SkelData* SkelData_Read(const char* text, int length, const SkelAtlas* atlas, std::string* error);
SkelData* SkelData_ReadFile(const char* path, const SkelAtlas* atlas, std::string* error);

// ---------------------------------------------------------------------------------------------------
// A posed skeleton
// ---------------------------------------------------------------------------------------------------

struct SkelBone {
    const SkelBoneData* data;
    int parent;
    float x, y, rotation, scaleX, scaleY;
    // World transform: (a b; c d) and the translation, as of the last UpdateWorldTransform.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float WorldRotation() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
};

struct SkelSlot {
    const SkelSlotData* data;
    int bone;
    float r, g, b, a;
    const SkelAttachment* attachment = nullptr;
};

struct Skeleton {
    const SkelData* data;
    std::vector<SkelBone> bones;
    std::vector<SkelSlot> slots;
    std::vector<int> drawOrder;
    const SkelSkin* skin = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;

    explicit Skeleton(const SkelData* data);
    void UpdateWorldTransform();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    int FindBone(const char* name) const;
    int FindSlot(const char* name) const;
    // False when no skin has that name. A new skin shows its attachments in slots that showed none.
    bool SetSkinByName(const char* name);
    // The attachment of that name for the slot: the current skin first, then the default skin.
    const SkelAttachment* GetAttachment(int slot, const char* name) const;
};

// The four world corners of a region attachment on a bone, as x, y pairs in corner order 1..4.
void Skel_RegionWorldVertices(const SkelAttachment& region, const SkelBone& bone, float out[8]);
// The world points of a mesh, skinned mesh or bounding box (VertexCount() pairs).
void Skel_MeshWorldVertices(const SkelAttachment& mesh, const Skeleton& skeleton, const SkelBone& bone, float* out);

// ---------------------------------------------------------------------------------------------------
// Animation state
// ---------------------------------------------------------------------------------------------------

struct SkelStateData {
    const SkelData* data;
    float defaultMix = 0;
    struct Mix {
        const SkelAnimation* from;
        const SkelAnimation* to;
        float duration;
    };
    std::vector<Mix> mixes;
    explicit SkelStateData(const SkelData* data) : data(data) {}
    // False when either name is no animation.
    bool SetMix(const char* from, const char* to, float duration);
    float GetMix(const SkelAnimation* from, const SkelAnimation* to) const;
};

enum SkelEventType { SKEL_EVENT_START, SKEL_EVENT_END, SKEL_EVENT_COMPLETE, SKEL_EVENT_EVENT };

struct SkelTrack {
    const SkelAnimation* animation = nullptr;
    bool loop = true;
    float time = 0, lastTime = 0;
    // Mixing from the previous animation of the track.
    const SkelAnimation* previous = nullptr;
    bool previousLoop = true;
    float previousTime = 0, mixTime = 0, mixDuration = 0;
};

struct SkelState;
using SkelListener = void (*)(SkelState* state, int track, SkelEventType type, int loopCount);

struct SkelState {
    const SkelStateData* data;
    std::vector<SkelTrack> tracks;
    void* rendererObject = nullptr;
    SkelListener listener = nullptr;

    explicit SkelState(const SkelStateData* data) : data(data) {}
    void SetAnimation(int track, const SkelAnimation* animation, bool loop);
    void ClearTrack(int track);
    void Update(float delta);
    void Apply(Skeleton* skeleton) const;
    const SkelAnimation* GetAnimation(int track) const;
};

// Applies an animation at a time over the skeleton's current values with weight alpha (1 sets them).
void Skel_ApplyAnimation(const SkelAnimation& animation, Skeleton* skeleton, float time, bool loop, float alpha);

// ---------------------------------------------------------------------------------------------------
// Bounds
// ---------------------------------------------------------------------------------------------------

struct SkelBounds {
    std::vector<std::vector<float>> polygons;  // x, y pairs in world space
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The polygons of the bounding-box attachments the slots show, and their bounding rectangle.
    void Update(const Skeleton& skeleton);
    bool ContainsPoint(float x, float y) const;
    bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
};

// True when the closed polygon (x, y pairs) contains the point (even-odd rule).
bool Skel_PolygonContains(const std::vector<float>& polygon, float x, float y);
// True when a side of the closed polygon crosses the segment.
bool Skel_PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);

// ---------------------------------------------------------------------------------------------------
// Storage scrambling of the skeleton and atlas texts inside data files
// ---------------------------------------------------------------------------------------------------

constexpr uint32_t SKEL_SCRAMBLE_SEED = 0x5A3C96E1u;
inline uint32_t Skel_ScrambleStep(uint32_t key)
{
    return key * 1664525u + 1013904223u;
}
// Unscrambles (sign -1) or scrambles (sign +1) bytes in place.
inline void Skel_Scramble(uint8_t* bytes, uint32_t length, int sign)
{
    uint32_t key = SKEL_SCRAMBLE_SEED;
    for (uint32_t i = 0; i < length; i++) {
        bytes[i] = uint8_t(bytes[i] + uint8_t(sign) * uint8_t(key & 0xFF));
        key = Skel_ScrambleStep(key);
    }
}
