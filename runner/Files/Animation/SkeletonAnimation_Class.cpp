// SkeletonAnimation_Class: skeleton sprites, their per-instance state, collisions, bones and drawing.
#include "Files/Animation/SkeletonAnimation_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Base/MathConstants.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/TexturePage.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "skeleton/Skeleton.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Hooks given to the runtime
// ---------------------------------------------------------------------------------------------------

// The page image of a skeleton read from the data file; cleared for skeletons read from files.
struct SEmbeddedTexture {
    // Borrowed, not owned: it points into the caller's file image and is set only while
    // LoadFromChunk reads the texts. A non-null pointer is also the flag that sends texture
    // creation to this image instead of to a file.
    const uint8_t* png = nullptr;
    int length = 0;
    // The size stored beside the image. It is given to the atlas page in place of the decoded
    // size, which may differ from it.
    int width = 0, height = 0;
};
// Shared by every sprite, because the texture hook receives only a page and a path. It has to be
// cleared again after each embedded load, or a later load from files would get the old image.
SEmbeddedTexture s_Embedded;

// Sub-number under EVENT_OTHER of the event that Pose runs between posing the bones and working
// out their world transforms.
constexpr int ANIMATION_UPDATE_EVENT = 58;
// Stands in for the room speed in GetFrameCount when no room is running.
constexpr float DEFAULT_ROOM_SPEED = 30.0f;

// Decodes the PNG and hangs the new texture's number on the page. With storedSize the page reports
// the recorded size, while the texture itself is still created at the decoded size. An image that
// does not decode leaves the page as it was.
void MakePageTexture(SkelAtlasPage* page, const void* png, int length, bool storedSize)
{
    int width = 0, height = 0;
    uint8_t* pixels = LoadPNGFromMemory(png, length, &width, &height, false);
    if (pixels == nullptr) return;
    page->width = storedSize ? s_Embedded.width : width;
    page->height = storedSize ? s_Embedded.height : height;
    page->rendererObject = GR_Texture_Create(width, height, pixels, width * height * 4);
    // The loader holds the decoded pixels, so they are released through it, and only after the
    // texture has been created from them.
    FreeLoadedPNG();
}

// Called back while an atlas is being read, once a page needs its image. During an embedded load
// the path is ignored and the page gets the embedded image.
void SkeletonAtlasPage_CreateTexture(SkelAtlasPage* page, const char* path)
{
    if (s_Embedded.png != nullptr) {
        MakePageTexture(page, s_Embedded.png, s_Embedded.length, true);
        return;
    }
    int size = 0;
    void* file = nullptr;
    // A page found in neither the save area nor the bundle has no texture.
    if (LoadSave_SaveFileExists(path)) {
        // The save area is asked first, so a file there takes the place of a bundled one with the
        // same path.
        file = LoadSave_ReadSaveFile(path, &size);
    } else if (LoadSave_BundleFileExists(path)) {
        file = LoadSave_ReadBundleFile(path, &size);
    }
    if (file == nullptr) return;
    MakePageTexture(page, file, size, false);
    MemoryManager::Free(file);
}

// Page textures stay in the texture table for the whole run.
void SkeletonAtlasPage_DisposeTexture(SkelAtlasPage*) {}

// Reads a whole file into a MemoryManager block that the caller hands back through
// SkeletonUtil_FreeFile. Any failure, a short read included, gives null and leaves length
// unwritten, so length means something only when the result is not null.
char* SkeletonUtil_ReadFile(const char* path, int* length)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    char* data = nullptr;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        // ftell answers -1 on failure, which the range test below rejects along with files too
        // long for an int.
        long size = std::ftell(file);
        // The length is handed back as an int.
        if (size >= 0 && size <= INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0) {
            // The extra byte means that even an empty file asks for a block of one byte, so it
            // comes back as an empty text and not as a failure.
            data = static_cast<char*>(MemoryManager::Alloc(uint32_t(size) + 1, __FILE__, __LINE__, true));
            if (std::fread(data, 1, size_t(size), file) != size_t(size)) {
                MemoryManager::Free(data);
                data = nullptr;
            } else {
                *length = int(size);
            }
        }
    }
    std::fclose(file);
    return data;
}

void SkeletonUtil_FreeFile(char* data)
{
    MemoryManager::Free(data);
}

// Animation events reach the instance and are dropped there.
void SkeletonAnimationListener(SkelState*, int, SkelEventType, int) {}

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

uint8_t ChannelByte(float value)
{
    // The product is cut, not rounded, and its low byte kept: 1.0 gives 255, 0.5 gives 127, and
    // 1.1 gives 280, which wraps to 24 rather than stopping at 255. Going through int64_t first
    // keeps negative values defined, as a direct cast from a negative float to unsigned is not.
    return uint8_t(uint32_t(int64_t(value * 255.0f)) & 0xFF);
}

bool AddReal(CDS_Map* map, const char* key, double value)
{
    return map->AddKeyValue(key, value, nullptr);
}

bool AddText(CDS_Map* map, const char* key, const char* text)
{
    return map->AddKeyValue(key, 0, text);
}

// The real under key in the map, when there.
bool MapFloat(const CDS_Map* map, const char* key, float* out)
{
    // The lookup needs a Value as key, so a temporary one is built and freed straight after Find.
    // The entry belongs to the map, not to that key, and can still be read afterwards.
    Value k;
    Value_SetString(&k, key);
    const SMapEntry* entry = map->Find(&k);
    Value_Free(&k);
    // A missing key leaves out untouched. SetBoneData and SetBoneState rely on this to let a map
    // change only the fields it names.
    if (entry == nullptr) return false;
    *out = float(Value_NumberOrZero(&entry->value));
    return true;
}

const char* ParentName(const Skeleton* skeleton, const SkelBone& bone)
{
    // A negative parent index marks a bone without a parent, and it is reported as an empty name.
    return bone.parent >= 0 ? skeleton->bones[size_t(bone.parent)].data->name.c_str() : "";
}

}  // namespace

// Has to run before an atlas or skeleton is read, since the reading calls these hooks. Both load
// paths call it first, and installing the same four functions again changes nothing.
void Skeleton_InstallHooks()
{
    Skel_SetHooks(SkelHooks{SkeletonAtlasPage_CreateTexture, SkeletonAtlasPage_DisposeTexture, SkeletonUtil_ReadFile,
                            SkeletonUtil_FreeFile});
}

// ---------------------------------------------------------------------------------------------------
// CSkeletonSprite
// ---------------------------------------------------------------------------------------------------

CSkeletonSprite::~CSkeletonSprite()
{
    // The skeleton data was read against the atlas, so it goes first. Instances keep a plain
    // pointer to this data without owning it, so they must be gone, or never used again, once the
    // sprite is deleted or loaded anew.
    delete m_data;
    SkelAtlas_Dispose(m_atlas);
}

// The block holds J bytes of skeleton text, then A bytes of atlas text, then T bytes of page
// image, with nothing between them. With J = 100 and A = 50 the atlas text starts at offset 100
// and the image at 150.
bool CSkeletonSprite::LoadFromChunk(const uint8_t* data, int J, int A, int T, int textureWidth, int textureHeight)
{
    Skeleton_InstallHooks();
    delete m_data;
    SkelAtlas_Dispose(m_atlas);
    // Cleared at once, because a read that fails below would otherwise leave pointers to deleted
    // objects for the destructor to delete again.
    m_data = nullptr;
    m_atlas = nullptr;
    // The texts are unscrambled in a copy, so that reading the same file image twice reads them twice.
    auto* texts = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(J + A) + 1, __FILE__, __LINE__, false));
    std::memcpy(texts, data, size_t(J) + size_t(A));
    Skel_Scramble(texts, uint32_t(J), -1);
    Skel_Scramble(texts + J, uint32_t(A), -1);
    // Set before the atlas is read, because the texture hook runs during that read. The image is
    // used where it lies in data, which therefore has to stay in place until the reading ends.
    s_Embedded = SEmbeddedTexture{data + J + A, T, textureWidth, textureHeight};
    std::string error;
    m_atlas = SkelAtlas_Read(reinterpret_cast<const char*>(texts + J), A, "", &error);
    // The skeleton's attachments are resolved against the atlas, so the atlas comes first, and
    // without one the skeleton text is not tried.
    if (m_atlas != nullptr) m_data = SkelData_Read(reinterpret_cast<const char*>(texts), J, m_atlas, &error);
    s_Embedded = SEmbeddedTexture{};
    MemoryManager::Free(texts);
    // Texts that do not parse leave the sprite incomplete (IsValid false); it draws and collides as nothing.
    return IsValid();
}

// Splits the path into folder and bare name, and LoadFiles then adds its own extensions.
// "spr/hero.json" becomes "spr/" and "hero", which reads spr/hero.atlas and spr/hero.json, so the
// extension given does not matter.
void CSkeletonSprite::LoadFromFile(const char* path)
{
    Skeleton_InstallHooks();
    delete m_data;
    SkelAtlas_Dispose(m_atlas);
    m_data = nullptr;
    m_atlas = nullptr;
    s_Embedded = SEmbeddedTexture{};
    std::string p = path;
    size_t slash = p.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    // The dot is looked for in the file name alone, so a dot in a folder name cuts nothing. Only
    // the last one counts: "hero.v2.json" keeps "hero.v2".
    size_t dot = file.find_last_of('.');
    std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    LoadFiles(base.c_str(), dir.c_str());
}

// Expects m_data and m_atlas to be null already, as it overwrites them without deleting. When the
// skeleton text fails after the atlas was read, the atlas stays with the sprite and is disposed of
// with it.
bool CSkeletonSprite::LoadFiles(const char* base, const char* dir)
{
    std::string error;
    std::string stem = std::string(dir) + base;
    m_atlas = SkelAtlas_ReadFile((stem + ".atlas").c_str(), &error);
    if (m_atlas != nullptr && !m_atlas->regions.empty()) {
        const SkelAtlasRegion& region = m_atlas->regions.front();
        g_Console.Output("First region name: %s, x: %d, y: %d\n", region.name.c_str(), region.x, region.y);
    }
    if (m_atlas != nullptr) {
        const SkelAtlasPage& page = m_atlas->pages.front();
        g_Console.Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
        m_data = SkelData_ReadFile((stem + ".json").c_str(), m_atlas, &error);
    }
    if (m_data == nullptr) {
        // The text comes from whichever step failed, since a failed atlas read skips the skeleton
        // read.
        g_Console.Output("Error: %s\n", error.c_str());
        return false;
    }
    if (m_data->defaultSkin != nullptr) g_Console.Output("Default skin name: %s\n", m_data->defaultSkin->name.c_str());
    return true;
}

// With a current instance that has skeleton state, the drawing continues that state, so its
// tracks, mixes and changed attachments show. Otherwise a fresh state with the first animation and
// the default skin is posed for this one call.
void CSkeletonSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                           float alpha)
{
    Skel_SetYDown(true);
    CInstance* instance = Draw_GetCurrentInstance();
    CSkeletonInstance* state = instance != nullptr ? instance->GetSkeletonInstance() : nullptr;
    if (state == nullptr) {
        DrawAnimation(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    // Passing the instance makes Pose run the animation update event, so the event happens as part
    // of drawing. The other callers in this file pass null and do not trigger it.
    state->Pose(frame, x, y, xscale, yscale, angle, instance);
    DrawSkeleton(state->GetSkeleton(), colour, alpha);
    if (state->GetDrawCollision()) DrawBounds(state->GetBounds());
}

void CSkeletonSprite::DrawAnimation(const char* animation, const char* skin, int frame, float x, float y,
                                    float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (!IsValid()) return;
    Skel_SetYDown(true);
    // Lives for this call only. It starts at frame 0, so the Pose below moves straight from the
    // start of the animation to the wanted frame. A null animation or skin name selects the first
    // animation or the default skin.
    CSkeletonInstance temporary(this);
    temporary.SetAnimation(animation);
    temporary.SetSkin(skin);
    temporary.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    DrawSkeleton(temporary.GetSkeleton(), colour, alpha);
}

void CSkeletonSprite::DrawAnimationTime(const char* animation, const char* skin, float time, float x, float y,
                                        float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (!IsValid()) return;
    Skel_SetYDown(true);
    CSkeletonInstance temporary(this);
    temporary.SetAnimation(animation);
    temporary.SetSkin(skin);
    // The time is turned into the nearest frame, so this draws the same poses as DrawAnimation and
    // none in between.
    temporary.PoseAtTime(time, x, y, xscale, yscale, angle);
    DrawSkeleton(temporary.GetSkeleton(), colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, int frame, float x, float y, float xscale, float yscale,
                                    float angle, uint32_t)
{
    if (!IsValid()) return;
    Skel_SetYDown(true);
    CSkeletonInstance temporary(this);
    temporary.SetAnimation(animation);
    temporary.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    DrawBounds(temporary.GetBounds());
}

// Expects world transforms that are up to date, so Pose has to come before it. Slots are sent in
// draw order, and a slot without an attachment is passed over.
void CSkeletonSprite::DrawSkeleton(const Skeleton* skeleton, uint32_t colour, float alpha)
{
    if (skeleton == nullptr) return;
    // Colour holds red in its lowest byte, then green, then blue: 0x0000FF gives a tint of 1, 0,
    // 0. Its top byte is not used, because opacity comes in through alpha.
    const float tint[3] = {float(colour & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                           float((colour >> 16) & 255) / 255.0f};
    // Read once, so the parts of one skeleton share a depth and their stacking comes from the
    // order in which they are sent.
    const float z = GR_D3D_GetDepth();
    for (int index : skeleton->drawOrder) {
        const SkelSlot& slot = skeleton->slots[size_t(index)];
        const SkelAttachment* attachment = slot.attachment;
        if (attachment == nullptr) continue;
        // Skeleton, slot and caller colours are multiplied before packing, with red in the lowest
        // byte and alpha in the highest. The one result serves every vertex of the attachment.
        uint32_t packed = uint32_t(ChannelByte(skeleton->r * slot.r * tint[0])) |
                          uint32_t(ChannelByte(skeleton->g * slot.g * tint[1])) << 8 |
                          uint32_t(ChannelByte(skeleton->b * slot.b * tint[2])) << 16 |
                          uint32_t(ChannelByte(skeleton->a * slot.a * alpha)) << 24;
        SGLTexture* texture = GR_Texture_GetGLTexture(attachment->rendererObject);
        const SkelBone& bone = skeleton->bones[size_t(slot.bone)];
        if (attachment->type == SKEL_REGION) {
            float corners[8];
            Skel_RegionWorldVertices(*attachment, bone, corners);
            auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, texture, 24, 6));
            // No room for the vertices drops this attachment only; the later slots are still
            // tried.
            if (v == nullptr) continue;
            // Corners 2, 3, 4 and 4, 1, 2 (numbered from 1).
            const int order[6] = {1, 2, 3, 3, 0, 1};
            for (int k = 0; k < 6; k++) {
                int c = order[k];
                v[k] = SVertex{attachment->uvs[2 * c], attachment->uvs[2 * c + 1], packed, corners[2 * c],
                               corners[2 * c + 1], z};
            }
        } else if (attachment->type == SKEL_MESH || attachment->type == SKEL_SKINNEDMESH) {
            int points = attachment->VertexCount();
            int count = int(attachment->triangles.size());
            if (points == 0 || count == 0) continue;
            // Holds an x and a y for each point, so 10 points take 80 bytes. Points are
            // transformed once here and then picked by index, as neighbouring triangles share
            // them.
            auto* world = static_cast<float*>(
                MemoryManager::Alloc(uint32_t(points) * 2 * sizeof(float), __FILE__, __LINE__, true));
            Skel_MeshWorldVertices(*attachment, *skeleton, bone, world);
            auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, texture, 24, count));
            // The null test sits in the loop condition rather than in an early exit, so that the
            // world buffer below is freed on that path too.
            for (int k = 0; v != nullptr && k < count; k++) {
                size_t i = attachment->triangles[size_t(k)];
                v[k] = SVertex{attachment->meshUVs[2 * i], attachment->meshUVs[2 * i + 1], packed, world[2 * i],
                               world[2 * i + 1], z};
            }
            MemoryManager::Free(world);
        }
    }
}

void CSkeletonSprite::DrawBounds(const SkelBounds* bounds)
{
    if (bounds == nullptr) return;
    // The four sides of the box around the shapes, followed by the outline of each polygon.
    Draw_Line(bounds->minX, bounds->minY, bounds->minX, bounds->maxY);
    Draw_Line(bounds->minX, bounds->maxY, bounds->maxX, bounds->maxY);
    Draw_Line(bounds->maxX, bounds->maxY, bounds->maxX, bounds->minY);
    Draw_Line(bounds->maxX, bounds->minY, bounds->minX, bounds->minY);
    for (const std::vector<float>& polygon : bounds->polygons) {
        size_t n = polygon.size() / 2;
        for (size_t i = 0; i < n; i++) {
            // The last point joins back to the first: with n = 4, i = 3 gives j = 0. For an empty
            // polygon the loop body never runs, so there is no remainder by zero.
            size_t j = (i + 1) % n;
            Draw_Line(polygon[2 * i], polygon[2 * i + 1], polygon[2 * j], polygon[2 * j + 1]);
        }
    }
}

void CSkeletonSprite::GetAnimationNames(CDS_List* list) const
{
    if (m_data == nullptr) return;
    for (const SkelAnimation& animation : m_data->animations) {
        Value v;
        Value_SetString(&v, animation.name.c_str());
        list->Add(&v);
        Value_Free(&v);
    }
}

void CSkeletonSprite::GetSkinNames(CDS_List* list) const
{
    if (m_data == nullptr) return;
    for (const SkelSkin* skin : m_data->skins) {
        Value v;
        Value_SetString(&v, skin->name.c_str());
        list->Add(&v);
        Value_Free(&v);
    }
}

// Each slot becomes a new map, and the list receives the map's number as a real. Nothing here
// destroys those maps, so they remain after the call for whoever reads the list.
void CSkeletonSprite::GetSlotData(CDS_List* list) const
{
    if (m_data == nullptr) return;
    for (const SkelSlotData& slot : m_data->slots) {
        const char* attachment = slot.attachment.empty() ? "(none)" : slot.attachment.c_str();
        int map = BuildDsMap(3, "name", 0.0, slot.name.c_str(), "bone", 0.0,
                             m_data->bones[size_t(slot.bone)].name.c_str(), "attachment", 0.0, attachment);
        Value v;
        Value_SetReal(&v, double(map));
        list->Add(&v);
    }
}

// ---------------------------------------------------------------------------------------------------
// CSkeletonInstance: making, copying, releasing
// ---------------------------------------------------------------------------------------------------

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite)
{
    // Without data the instance stays empty. The methods below test the skeleton, state or bounds
    // for null and then do nothing or return an empty answer.
    if (sprite != nullptr && sprite->GetData() != nullptr) Init(sprite->GetData());
}

// Builds the parts in order of dependence: the state needs its mix table, and choosing an
// animation or a skin needs the state and the skeleton. The data itself is only borrowed from the
// sprite.
void CSkeletonInstance::Init(const SkelData* data)
{
    m_data = data;
    m_skeleton = new Skeleton(data);
    // The root's own scale is noted now because Pose overwrites it with the placement. Multiplying
    // by this kept value each time stops the scale from building up from call to call.
    m_baseXScale = m_skeleton->bones[0].scaleX;
    m_baseYScale = m_skeleton->bones[0].scaleY;
    m_stateData = new SkelStateData(data);
    m_state = new SkelState(m_stateData);
    m_state->rendererObject = this;
    m_state->listener = SkeletonAnimationListener;
    if (!data->animations.empty()) SetAnimation(nullptr);
    SetSkin(nullptr);
    m_bounds = new SkelBounds();
}

// Builds a fresh instance on the same shared data and repeats the source's choices by name, so
// that no pointer leads into the source's own objects.
CSkeletonInstance::CSkeletonInstance(const CSkeletonInstance& source)
{
    if (source.m_data == nullptr) return;
    Init(source.m_data);
    const char* first = source.GetAnimationName(0);
    for (size_t i = 0; i < source.m_state->tracks.size(); i++) SetAnimation(*first != '\0' ? first : nullptr);
    // An empty name means that the source has no skin set, and it is passed on as null, which asks
    // for the default skin.
    SetSkin(*source.GetSkinName() != '\0' ? source.GetSkinName() : nullptr);
    for (int i = 0; i < source.m_spriteAttachmentCount; i++) {
        const SkelAttachment* a = source.m_spriteAttachments[i];
        if (a->type != SKEL_REGION) continue;
        // Deep copies, since each instance deletes its own sprite attachments. Sharing them would
        // delete them twice.
        auto* copy = new SkelAttachment(*a);
        auto* atlas = new SkelAtlas(*source.m_spriteAttachmentAtlases[i]);
        AddSpriteAttachment(copy, atlas);
    }
    for (size_t i = 0; i < m_skeleton->slots.size(); i++) {
        const SkelSlot& slot = source.m_skeleton->slots[i];
        // Comes after the skin, which resets the slots, and after the sprite attachments, which
        // are then found by name among this instance's copies. Copying the slot pointer instead
        // would leave it dangling once the source is deleted.
        if (slot.attachment != nullptr) SetAttachment(slot.data->name.c_str(), slot.attachment->name.c_str());
    }
    for (const SkelStateData::Mix& mix : source.m_stateData->mixes)
        SetMix(mix.from->name.c_str(), mix.to->name.c_str(), mix.duration);
    m_drawBounds = source.m_drawBounds;
    const Skeleton* s = source.m_skeleton;
    m_skeleton->x = -s->x;
    // Setting the animation put the last frame back to 0, so this pose plays forward from the
    // start to the frame that the source stood at.
    Pose(source.m_lastFrame, s->x, s->y, s->bones[0].scaleX, s->bones[0].scaleY, s->bones[0].rotation, nullptr);
}

CSkeletonInstance::~CSkeletonInstance()
{
    // The state was built on the mix table and goes before it. The skeleton goes before the sprite
    // attachments, because its slots may still point to them. m_data is left alone, as it belongs
    // to the sprite.
    delete m_state;
    delete m_stateData;
    delete m_bounds;
    delete m_skeleton;
    for (int i = 0; i < m_spriteAttachmentCount; i++) {
        delete m_spriteAttachments[i];
        delete m_spriteAttachmentAtlases[i];
    }
    MemoryManager::Free(m_spriteAttachments);
    MemoryManager::Free(m_spriteAttachmentAtlases);
}

// ---------------------------------------------------------------------------------------------------
// Animations, skins and attachments
// ---------------------------------------------------------------------------------------------------

void CSkeletonInstance::SetAnimation(const char* name)
{
    SetAnimationTrack(name, 0);
}

// A null name means the first animation, but on track 0 only. An unknown name, or null on another
// track, leaves the track as it is.
void CSkeletonInstance::SetAnimationTrack(const char* name, int track)
{
    if (m_state == nullptr) return;
    const SkelAnimation* animation = nullptr;
    if (name == nullptr) {
        if (track == 0 && !m_data->animations.empty()) animation = &m_data->animations.front();
    } else {
        animation = m_data->FindAnimation(name);
    }
    if (animation == nullptr) return;
    // Track 0 alone decides the frame count and the stepping in Pose. Its last frame goes back to
    // 0 so that the next Pose measures its step from the start of the new animation.
    if (track == 0) {
        m_lastFrame = 0;
        m_currentAnimation = animation;
    }
    m_state->SetAnimation(track, animation, true);
}

void CSkeletonInstance::ClearTrack(int track)
{
    // Tracks that were never made are ignored, and the sign is tested before the cast because a
    // negative number would turn into a huge index.
    if (m_state != nullptr && track >= 0 && size_t(track) < m_state->tracks.size()) m_state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    if (m_stateData != nullptr) m_stateData->SetMix(from, to, duration);
}

// Null selects the default skin, and when the data has none, just the slots are reset. That reset
// also runs when a name is given, so attachments picked by hand have to be set after the skin.
void CSkeletonInstance::SetSkin(const char* name)
{
    if (m_skeleton == nullptr) return;
    if (name == nullptr && m_data->defaultSkin != nullptr) name = m_data->defaultSkin->name.c_str();
    if (name != nullptr) m_skeleton->SetSkinByName(name);
    m_skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachmentName)
{
    if (m_skeleton == nullptr) return;
    int slot = m_skeleton->FindSlot(slotName);
    if (slot < 0) return;
    // Null empties the slot. A name that is not found, by contrast, leaves the present attachment
    // in place.
    if (attachmentName == nullptr) {
        m_skeleton->slots[size_t(slot)].attachment = nullptr;
        return;
    }
    const SkelAttachment* found = nullptr;
    // Every skin is searched, not just the current one, and the first match wins. Sprite
    // attachments come after them, so one named like a skin's attachment for the same slot is not
    // reached.
    for (const SkelSkin* skin : m_data->skins) {
        found = skin->Find(slot, attachmentName);
        if (found != nullptr) break;
    }
    for (int i = 0; found == nullptr && i < m_spriteAttachmentCount; i++)
        if (m_spriteAttachments[i]->name == attachmentName) found = m_spriteAttachments[i];
    if (found != nullptr) m_skeleton->slots[size_t(slot)].attachment = found;
}

void CSkeletonInstance::CreateAttachmentFromSprite(const char* name, CSprite* sprite, int frame, float x, float y,
                                                   float xscale, float yscale, float rotation)
{
    if (m_skeleton == nullptr || sprite == nullptr) return;
    // A sprite without frames gives no entry, and so ends in the error message below just like one
    // whose texture is unknown.
    STexturePageEntry* entry = sprite->GetNumFrames() > 0 ? sprite->GetFrameEntry(frame) : nullptr;
    const STextureEntry* texture = entry != nullptr ? GR_Texture_GetEntry(entry->texture) : nullptr;
    if (texture == nullptr) {
        g_Console.Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->GetName() != nullptr ? sprite->GetName() : "");
        return;
    }
    // Turns the frame's pixel rectangle on its texture page into texture coordinates. With a texel
    // width of 1/256, x = 64 and w = 32 give 0.25 on the left and 0.375 on the right.
    float uLeft = float(entry->x) * texture->texelWidth, vTop = float(entry->y) * texture->texelHeight;
    float uRight = float(entry->x + entry->w) * texture->texelWidth;
    float vBottom = float(entry->y + entry->h) * texture->texelHeight;
    // Only creates the attachment under the given name. It shows once SetAttachment puts it into a
    // slot.
    CreateSpriteAttachment(name, sprite->GetName() != nullptr ? sprite->GetName() : "", entry->texture,
                           sprite->GetWidth(), sprite->GetHeight(), uLeft, vTop, uRight, vBottom, x, y, xscale, yscale,
                           rotation);
}

// Builds a one-page, one-region atlas and a region attachment around a texture that already
// exists, so nothing is loaded. Both objects pass to this instance through AddSpriteAttachment,
// and its destructor deletes them.
void CSkeletonInstance::CreateSpriteAttachment(const char* name, const char* pageName, int texture, int width,
                                               int height, float uLeft, float vTop, float uRight, float vBottom,
                                               float x, float y, float xscale, float yscale, float rotation)
{
    auto* atlas = new SkelAtlas();
    const STextureEntry* entry = GR_Texture_GetEntry(texture);
    atlas->pages.push_back(SkelAtlasPage{pageName, entry != nullptr ? entry->width : 0,
                                         entry != nullptr ? entry->height : 0, texture});
    SkelAtlasRegion region;
    region.name = name;
    region.width = region.originalWidth = width;
    region.height = region.originalHeight = height;
    region.u = uLeft, region.v = vTop, region.u2 = uRight, region.v2 = vBottom;
    atlas->regions.push_back(region);
    auto* attachment = new SkelAttachment();
    attachment->type = SKEL_REGION;
    attachment->name = attachment->path = name;
    attachment->rendererObject = texture;
    attachment->SetUVs(uLeft, vTop, uRight, vBottom, false);
    attachment->width = float(width), attachment->height = float(height);
    attachment->x = x, attachment->y = y, attachment->scaleX = xscale, attachment->scaleY = yscale;
    attachment->rotation = rotation;
    // Works out the corner offsets from the size, position, scale and rotation, so it has to
    // follow those assignments. A later change to any of them needs this call again.
    attachment->UpdateOffset();
    AddSpriteAttachment(attachment, atlas);
}

// Takes ownership of both objects. The two arrays run in parallel: the attachment and the atlas at
// one index belong together and are deleted together.
void CSkeletonInstance::AddSpriteAttachment(SkelAttachment* attachment, SkelAtlas* atlas)
{
    uint32_t bytes = uint32_t(m_spriteAttachmentCount + 1) * uint32_t(sizeof(void*));
    // Only the array of pointers may move when it grows. The attachments stay where they are, so
    // slots that already point to one remain valid.
    m_spriteAttachments =
        static_cast<SkelAttachment**>(MemoryManager::ReAlloc(m_spriteAttachments, bytes, __FILE__, __LINE__, false));
    m_spriteAttachmentAtlases =
        static_cast<SkelAtlas**>(MemoryManager::ReAlloc(m_spriteAttachmentAtlases, bytes, __FILE__, __LINE__, false));
    m_spriteAttachments[m_spriteAttachmentCount] = attachment;
    m_spriteAttachmentAtlases[m_spriteAttachmentCount] = atlas;
    m_spriteAttachmentCount++;
}

const char* CSkeletonInstance::GetAnimationName(int track) const
{
    // A track without an animation gives an empty string rather than null, which lets callers test
    // the first character. The text belongs to the sprite's data and must not be freed.
    const SkelAnimation* animation = m_state != nullptr ? m_state->GetAnimation(track) : nullptr;
    return animation != nullptr ? animation->name.c_str() : "";
}

const char* CSkeletonInstance::GetSkinName() const
{
    return m_skeleton != nullptr && m_skeleton->skin != nullptr ? m_skeleton->skin->name.c_str() : "";
}

const char* CSkeletonInstance::GetAttachmentName(const char* slotName) const
{
    if (m_skeleton == nullptr) return "";
    int slot = m_skeleton->FindSlot(slotName);
    // An unknown slot and an empty slot give the same answer, an empty string.
    if (slot < 0 || m_skeleton->slots[size_t(slot)].attachment == nullptr) return "";
    return m_skeleton->slots[size_t(slot)].attachment->name.c_str();
}

double CSkeletonInstance::GetAnimationDuration(const char* name) const
{
    const SkelAnimation* animation = m_data != nullptr ? m_data->FindAnimation(name) : nullptr;
    if (animation == nullptr) {
        // An unknown name gives the same 0 as an animation without length, and this warning is
        // what tells the two apart.
        g_Console.Output("WARNING: Could not find animation \"%s\"\n", name);
        return 0.0;
    }
    return animation->duration;
}

// ---------------------------------------------------------------------------------------------------
// Frames and time
// ---------------------------------------------------------------------------------------------------

int CSkeletonInstance::GetFrameCount() const
{
    if (m_currentAnimation == nullptr) return 0;
    // Frames are counted in room steps, so the same animation has more of them in a faster room: a
    // duration of 1.5 spans 45 steps at speed 30 and 90 at speed 60. The added half serves to
    // round to the nearest step.
    float speed = Run_Room != nullptr ? float(Run_Room->GetSpeed()) : DEFAULT_ROOM_SPEED;
    // A duration anywhere in the float range can put the count past the int range.
    return Real_ToInt32(speed * m_currentAnimation->duration + 0.5f);
}

// Moves the animation on from the last posed frame, puts the skeleton at the given place, and
// refreshes world transforms and bounds. When nothing has changed and there is no instance, it
// returns without work, so repeated collision tests at one place are cheap.
void CSkeletonInstance::Pose(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance)
{
    if (m_skeleton == nullptr) return;
    // Mirroring is kept apart from size: the bones get the absolute scale, and the sign goes into
    // the flip flags below.
    float xs = std::fabs(xscale * m_baseXScale), ys = std::fabs(yscale * m_baseYScale);
    SkelBone& root = m_skeleton->bones[0];
    // Compares against what the last call stored in the skeleton and its root bone. m_posed covers
    // the first call, where the stored frame and place could match by chance although nothing has
    // been posed.
    bool unchanged = m_posed && frame == m_lastFrame && m_skeleton->x == x && m_skeleton->y == y &&
                     root.scaleX == xs && root.scaleY == ys && root.rotation == angle;
    if (!unchanged) {
        int n = GetFrameCount();
        // An animation too short to fill a step has a count of 0. Skipping it avoids the remainder
        // and division by zero, and the placement below is still applied.
        if (n > 0) {
            int f = frame % n, p = m_lastFrame % n;
            // The state only steps forward, so a lower frame is reached by going round the end.
            // With n = 30, last 28 and wanted 2, f becomes 32 and the step is 4/30 of the
            // duration.
            if (p > f) f += n;
            m_state->Update(float(f - p) / float(n) * m_currentAnimation->duration);
            m_state->Apply(m_skeleton);
        }
        // Kept as given, without the remainder, so that the comparison at the top matches when the
        // same frame is asked for again.
        m_lastFrame = frame;
        m_skeleton->x = x;
        m_skeleton->y = y;
        m_skeleton->flipX = xscale * m_baseXScale < 0;
        m_skeleton->flipY = yscale * m_baseYScale < 0;
        // Written after Apply, so that an animation that moves the root bone cannot replace the
        // scale and angle of the placement.
        root.scaleX = xs;
        root.scaleY = ys;
        root.rotation = angle;
        m_posed = true;
    }
    if (!unchanged || instance != nullptr) {
        // The event runs after the local pose is set and before the world transforms, so bone
        // changes made in it through SetBoneState reach both the drawing and the bounds. It runs
        // even when the pose is unchanged.
        if (instance != nullptr) PerformInstanceEvent(instance, instance, EVENT_OTHER, ANIMATION_UPDATE_EVENT);
        // The world is always y-down for the room; the draw operations also set it.
        Skel_SetYDown(true);
        m_skeleton->UpdateWorldTransform();
        // The bounds are made from the bones' world positions, so they follow the transform update
        // and are in room coordinates, ready for the collision tests.
        m_bounds->Update(*m_skeleton);
        m_boundsUpdated = true;
    }
}

void CSkeletonInstance::PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle)
{
    // Picks the frame nearest to the time: with 45 frames, a duration of 1.5 and a time of 0.5, it
    // is 45 / 3 + 0.5, cut to 15. An animation without length uses frame 0, which avoids dividing
    // by it.
    int n = GetFrameCount();
    float duration = m_currentAnimation != nullptr ? m_currentAnimation->duration : 0.0f;
    int frame = duration > 0 ? int(float(n) * (time / duration) + 0.5f) : 0;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Collisions
// ---------------------------------------------------------------------------------------------------

bool CSkeletonInstance::GetBoundingBox(int out[4], int frame, float x, float y, float xscale, float yscale,
                                       float angle)
{
    // The test looks at bounds left by an earlier pose. Before the first Pose, or for a skeleton
    // without collision polygons, the answer is false and out is not written.
    if (m_bounds == nullptr || !m_boundsUpdated || m_bounds->polygons.empty()) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    out[0] = int(m_bounds->minX + 0.5f);
    out[1] = int(m_bounds->minY + 0.5f);
    out[2] = int(m_bounds->maxX + 0.5f);
    out[3] = int(m_bounds->maxY + 0.5f);
    return true;
}

bool CSkeletonInstance::CollidePoint(int frame, float x, float y, float xscale, float yscale, float angle, float px,
                                     float py)
{
    if (m_skeleton == nullptr) return false;
    // Places the bounds in the room first, so the point can be tested in room coordinates as it
    // is. Null for the instance keeps a collision test from running the event. The other collision
    // tests begin in the same way.
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    return m_bounds->ContainsPoint(px, py);
}

bool CSkeletonInstance::CollideLine(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                    float y1, float x2, float y2)
{
    if (m_skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    return m_bounds->IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollideRectangle(int frame, float x, float y, float xscale, float yscale, float angle,
                                         float x1, float y1, float x2, float y2)
{
    if (m_skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // The first segment is the diagonal, the others are the four sides. The diagonal can meet a
    // shape that lies across the middle of the rectangle without touching a side.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1},
    };
    for (const auto& s : segments)
        if (m_bounds->IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
    return false;
}

// Visits the whole pixels where the bounds and the ellipse's rectangle overlap, and stops at the
// first one that lies in the ellipse and in a collision polygon. The cost grows with the
// overlapping area.
bool CSkeletonInstance::CollideEllipse(int frame, float x, float y, float xscale, float yscale, float angle,
                                       const int rect[4])
{
    if (m_skeleton == nullptr) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    const SkelBounds& b = *m_bounds;
    if (b.polygons.empty()) return false;
    // Wide sums and differences: the edges of a far-out ellipse sit at the ends of the int range.
    const int64_t cx = (int64_t(rect[0]) + rect[2]) / 2, cy = (int64_t(rect[1]) + rect[3]) / 2;
    const int64_t rx = (int64_t(rect[2]) - rect[0]) / 2, ry = (int64_t(rect[3]) - rect[1]) / 2;
    // An ellipse less than two units wide or high has a radius of 0 after the whole-number
    // division. It hits nothing, and the divisions by the radius below are avoided.
    if (rx == 0 || ry == 0) return false;
    const float w = b.maxX - b.minX, h = b.maxY - b.minY;
    const float ox = m_skeleton->x - b.minX, oy = m_skeleton->y - b.minY;
    const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f;
    const float s = std::sin(-angle * PI_SINGLE / 180.0f), c = std::cos(-angle * PI_SINGLE / 180.0f);
    // When the two rectangles do not overlap, left ends up past right or top past bottom, and the
    // loops do not run.
    const int left = int(std::max(b.minX, float(rect[0]))), top = int(std::max(b.minY, float(rect[1])));
    const int right = int(std::min(b.maxX, float(rect[2]))), bottom = int(std::min(b.maxY, float(rect[3])));
    for (int px = left; px <= right; px++) {
        for (int py = top; py <= bottom; py++) {
            const double u = double(px - cx) / double(rx), v = double(py - cy) / double(ry);
            // For a rectangle from 0, 0 to 20, 10 the centre is 10, 5 and the radii are 10 and 5.
            // Pixel 16, 8 gives 0.36 + 0.36 and is inside; pixel 18, 9 gives 0.64 + 0.64 and is
            // skipped.
            if (u * u + v * v > 1.0) continue;
            float lx, ly;
            if (plain) {
                lx = float(px - int(x - ox - 0.5f));
                ly = float(py - int(y - oy - 0.5f));
            } else {
                lx = std::floor((c * (float(px) - x) + s * (float(py) - y)) / xscale + ox);
                ly = std::floor((c * (float(py) - y) - s * (float(px) - x)) / yscale + oy);
            }
            if (lx < 0 || lx >= w || ly < 0 || ly >= h) continue;
            // The polygon test comes last, so that it runs only for pixels that passed the simpler
            // ones.
            if (b.ContainsPoint(float(px), float(py))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideSkeleton(int frame, float x, float y, float xscale, float yscale, float angle,
                                        CSkeletonInstance* other, int otherFrame, float ox, float oy, float oxscale,
                                        float oyscale, float oangle)
{
    if (m_skeleton == nullptr || other == nullptr || other->m_skeleton == nullptr) return false;
    // Both are posed before the comparison, which puts the two sets of bounds into the same room
    // coordinates.
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    other->Pose(otherFrame, ox, oy, oxscale, oyscale, oangle, nullptr);
    for (const std::vector<float>& polygon : other->m_bounds->polygons) {
        size_t n = polygon.size() / 2;
        for (size_t i = 0; i < n; i++) {
            size_t j = (i + 1) % n;
            // Each edge of the other skeleton's polygons is tried as a segment against this one's
            // bounds, including the closing edge from the last point to the first.
            if (m_bounds->IntersectsSegment(polygon[2 * i], polygon[2 * i + 1], polygon[2 * j], polygon[2 * j + 1]))
                return true;
        }
    }
    return false;
}

// Goes over the whole pixels shared by the bounds and bbox, takes each back into the sprite's own
// image, and reports a hit when the mask is set there and a polygon contains the pixel.
bool CSkeletonInstance::CollideSprite(int frame, float x, float y, float xscale, float yscale, float angle,
                                      const CSprite* sprite, const int bbox[4], int spriteFrame, float sx, float sy,
                                      float sxscale, float syscale, float sangle)
{
    if (m_skeleton == nullptr || sprite == nullptr || sprite->GetNumFrames() <= 0) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    const SkelBounds& b = *m_bounds;
    if (b.polygons.empty()) return false;
    // Without a mask the whole image rectangle counts as solid.
    const SSpriteMask* mask = sprite->HasMasks() ? sprite->GetMask(sprite->MaskIndex(spriteFrame)) : nullptr;
    const float s = std::sin(-sangle * 0.017453292f), c = std::cos(-sangle * 0.017453292f);
    const int left = int(std::max(b.minX, float(bbox[0]))), top = int(std::max(b.minY, float(bbox[1])));
    const int right = int(std::min(b.maxX, float(bbox[2]))), bottom = int(std::min(b.maxY, float(bbox[3])));
    const int w = sprite->GetWidth(), h = sprite->GetHeight();
    for (int px = left; px <= right; px++) {
        for (int py = top; py <= bottom; py++) {
            const float dx = float(px) - sx, dy = float(py) - sy;
            // Undoes the sprite's placement: shift, turn back, unscale, then add the origin. With
            // no rotation, sx = 100, a scale of 2 and an origin of 16, pixel 110 lands on column
            // 10 / 2 + 16 = 21.
            const float fx = (c * dx + s * dy) / sxscale + float(sprite->GetXOrigin());
            const float fy = (c * dy - s * dx) / syscale + float(sprite->GetYOrigin());
            // Written as a negated range so that NaN and infinity, which a scale of 0 produces,
            // are rejected too. Converting such values to int would be undefined.
            if (!(fx > -1.0f && fx < float(w) && fy > -1.0f && fy < float(h))) continue;
            const int mx = int(fx), my = int(fy);
            if (mx < 0 || my < 0 || mx >= w || my >= h) continue;
            // The mask has one byte per pixel, row after row: in a sprite 32 wide, column 5 of row
            // 2 is at 69. The 64-bit product cannot overflow, and a position past the end of the
            // mask counts as empty.
            const uint64_t at = uint64_t(my) * uint64_t(w) + uint64_t(mx);
            if (mask != nullptr && (at >= mask->size || mask->data[at] == 0)) continue;
            if (b.ContainsPoint(float(px), float(py))) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Bones
// ---------------------------------------------------------------------------------------------------

bool CSkeletonInstance::GetBoneData(const char* boneName, int mapId) const
{
    CDS_Map* map = DsMapGet(mapId);
    int index = m_skeleton != nullptr ? m_skeleton->FindBone(boneName) : -1;
    if (map == nullptr || index < 0) return false;
    // The index found in the skeleton also serves for the shared data, as both list the bones in
    // the same order. These are the setup values; GetBoneState gives the current ones.
    const SkelBoneData& d = m_data->bones[size_t(index)];
    AddReal(map, "length", d.length);
    AddReal(map, "x", d.x);
    AddReal(map, "y", d.y);
    AddReal(map, "angle", d.rotation);
    AddReal(map, "xscale", d.scaleX);
    AddReal(map, "yscale", d.scaleY);
    AddText(map, "parent", d.parent >= 0 ? m_data->bones[size_t(d.parent)].name.c_str() : "");
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* boneName, int mapId)
{
    CDS_Map* map = DsMapGet(mapId);
    int index = m_skeleton != nullptr ? m_skeleton->FindBone(boneName) : -1;
    if (map == nullptr || index < 0) return false;
    // The setup data is shared by every instance of the sprite, as the bone's data is the sprite's.
    auto& d = const_cast<SkelBoneData&>(m_data->bones[size_t(index)]);
    // Keys missing from the map leave their fields alone, and a parent entry is not read, so the
    // bone tree cannot be changed here. Existing instances keep the root scale that they noted in
    // Init.
    MapFloat(map, "length", &d.length);
    MapFloat(map, "x", &d.x);
    MapFloat(map, "y", &d.y);
    MapFloat(map, "angle", &d.rotation);
    MapFloat(map, "xscale", &d.scaleX);
    MapFloat(map, "yscale", &d.scaleY);
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* boneName, int mapId) const
{
    CDS_Map* map = DsMapGet(mapId);
    int index = m_skeleton != nullptr ? m_skeleton->FindBone(boneName) : -1;
    if (map == nullptr || index < 0) return false;
    const SkelBone& bone = m_skeleton->bones[size_t(index)];
    AddReal(map, "x", bone.x);
    AddReal(map, "y", bone.y);
    AddReal(map, "angle", bone.rotation);
    AddReal(map, "xscale", bone.scaleX);
    AddReal(map, "yscale", bone.scaleY);
    // World values date from the last transform update. Read inside the animation update event,
    // they still describe the previous pose, while the local values above are already new.
    AddReal(map, "worldX", bone.worldX);
    AddReal(map, "worldY", bone.worldY);
    AddReal(map, "worldAngle", bone.WorldRotation());
    AddReal(map, "worldScaleX", bone.WorldScaleX());
    AddReal(map, "worldScaleY", bone.WorldScaleY());
    AddText(map, "parent", ParentName(m_skeleton, bone));
    return true;
}

bool CSkeletonInstance::SetBoneState(const char* boneName, int mapId)
{
    CDS_Map* map = DsMapGet(mapId);
    int index = m_skeleton != nullptr ? m_skeleton->FindBone(boneName) : -1;
    if (map == nullptr || index < 0) return false;
    SkelBone& bone = m_skeleton->bones[size_t(index)];
    // Changes only the local values. The world position and the bounds follow when Pose next
    // updates the transforms, which makes the animation update event the natural place for this
    // call. World entries in the map are not read.
    MapFloat(map, "x", &bone.x);
    MapFloat(map, "y", &bone.y);
    MapFloat(map, "angle", &bone.rotation);
    MapFloat(map, "xscale", &bone.scaleX);
    MapFloat(map, "yscale", &bone.scaleY);
    return true;
}
