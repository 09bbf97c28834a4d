// Skeleton: the skeleton-animation runtime: atlas and data readers, pose, animation state and bounds.
#include "skeleton/Skeleton.h"
#include "Files/Base/MathConstants.h"

#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------------------------------

SkelHooks s_Hooks = {};
// Read by UpdateWorldTransform, so a change shows once the world transforms are computed again.
bool s_YDown = false;

constexpr float DEG_TO_RAD = PI_SINGLE / 180.0f;
constexpr float RAD_TO_DEG = 180.0f / PI_SINGLE;

// The memory belongs to the hooks and must go back through FreeFile. Without a read hook the
// result is null, which the file readers report as a file that cannot be read.
char* ReadWholeFile(const char* path, int* length)
{
    if (s_Hooks.readFile != nullptr) return s_Hooks.readFile(path, length);
    return nullptr;
}

void FreeFile(char* data)
{
    if (s_Hooks.freeFile != nullptr) s_Hooks.freeFile(data);
}

// Keeps the closing slash so that a page name can be appended directly: "ui/hero.atlas" gives
// "ui/", and a bare file name gives an empty string.
std::string DirectoryOf(const char* path)
{
    std::string p = path;
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

}  // namespace

void Skel_SetHooks(const SkelHooks& hooks)
{
    // The hooks are copied and looked up at each use, so they must be in place before the first
    // file or atlas is read.
    s_Hooks = hooks;
}

void Skel_SetYDown(bool yDown)
{
    s_YDown = yDown;
}

bool Skel_GetYDown()
{
    return s_YDown;
}

// ---------------------------------------------------------------------------------------------------
// Atlas
// ---------------------------------------------------------------------------------------------------

const SkelAtlasRegion* SkelAtlas::FindRegion(const char* name) const
{
    // The first region of a name wins. The pointer leads into the atlas's own list and lasts as
    // long as that list is unchanged.
    for (const SkelAtlasRegion& region : regions)
        if (region.name == name) return &region;
    return nullptr;
}

namespace {

// Carriage returns count as blanks, so texts with Windows line ends read the same. Line feeds need
// no mention because lines are already cut at them.
std::string Trim(const std::string& s)
{
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// "a, b" into two integers; false unless both read.
bool ReadPair(const std::string& value, int* a, int* b)
{
    char* end = nullptr;
    long x = std::strtol(value.c_str(), &end, 10);
    // The comma must follow the first number directly, while blanks before either number are
    // skipped by strtol: "12, 34" reads, "12 ,34" does not. The outputs stay untouched on failure.
    if (end == value.c_str() || *end != ',') return false;
    const char* second = end + 1;
    long y = std::strtol(second, &end, 10);
    if (end == second || Trim(end).size() != 0) return false;
    // Where long has 64 bits, a value past the int range is refused here instead of being cut by
    // the conversion.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
    *a = int(x);
    *b = int(y);
    return true;
}

}  // namespace

// Reads line by line. An empty line closes the page; the next line without a colon names a new
// page, and further such lines name regions on it. A line with a colon sets a property of the
// latest region, or of the page while it has no region yet.
SkelAtlas* SkelAtlas_Read(const char* text, int length, const char* dir, std::string* error)
{
    auto* atlas = new SkelAtlas();
    // The single way out on failure: it sets the reason and frees the half-built atlas, so the
    // caller gets a complete atlas or null.
    auto fail = [&](const std::string& why) -> SkelAtlas* {
        *error = why;
        SkelAtlas_Dispose(atlas);
        return nullptr;
    };
    if (text == nullptr || length < 0) return fail("no atlas text");
    std::string all(text, size_t(length));
    // Names are later compared and handed on as C strings, which a NUL would cut short.
    if (all.find('\0') != std::string::npos) return fail("the atlas text holds a NUL byte");
    size_t at = 0;
    bool pageNext = true;
    SkelAtlasRegion* region = nullptr;
    // The bound includes the text's size so that a last line without a line feed is read too. For
    // "a\nb" the lines start at 0 and 2, then the position becomes 4 and the loop ends.
    while (at <= all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string raw = all.substr(at, end - at);
        at = end + 1;
        std::string line = Trim(raw);
        if (line.empty()) {
            pageNext = true;
            region = nullptr;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (pageNext) {
                atlas->pages.push_back(SkelAtlasPage{line, 0, 0, -1});
                pageNext = false;
                region = nullptr;
            } else {
                atlas->regions.push_back(SkelAtlasRegion{});
                // A later push may move the list's storage, so this pointer is taken anew for each
                // region.
                region = &atlas->regions.back();
                region->name = line;
                // pageNext starts out true, so a page comes before the first region and this index
                // is not negative.
                region->page = int(atlas->pages.size()) - 1;
            }
            continue;
        }
        if (atlas->pages.empty()) return fail("a key comes before the first page: " + line);
        std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        int a = 0, b = 0;
        // With no region open the key belongs to the page. Page keys other than the size are
        // accepted and ignored.
        if (region == nullptr) {
            if (key == "size") {
                if (!ReadPair(value, &a, &b) || a < 0 || b < 0) return fail("bad page size: " + value);
                atlas->pages.back().width = a;
                atlas->pages.back().height = b;
            }
            continue;
        }
        if (key == "rotate") {
            region->rotate = value == "true";
        } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
            // The same key names mean different things by place: a size under a page is the
            // page's, under a region the region's. Region keys not handled here are passed over.
            if (!ReadPair(value, &a, &b)) return fail("bad region " + key + ": " + value);
            if (key == "xy") region->x = a, region->y = b;
            if (key == "size") region->width = a, region->height = b;
            if (key == "orig") region->originalWidth = a, region->originalHeight = b;
            if (key == "offset") region->offsetX = a, region->offsetY = b;
        }
    }
    if (atlas->pages.empty()) return fail("the atlas has no page");
    std::string prefix = dir != nullptr ? dir : "";
    for (SkelAtlasPage& page : atlas->pages) {
        // Textures are made once the whole text has been accepted, so a bad text creates none.
        // This must precede the reading of skeleton data, whose attachments copy the page's
        // rendererObject.
        if (s_Hooks.createTexture != nullptr) s_Hooks.createTexture(&page, (prefix + page.name).c_str());
    }
    for (SkelAtlasRegion& r : atlas->regions) {
        const SkelAtlasPage& page = atlas->pages[size_t(r.page)];
        // A region without an original size takes its packed size.
        if (r.originalWidth == 0 && r.originalHeight == 0) r.originalWidth = r.width, r.originalHeight = r.height;
        // A page that states no size divides by 1, which leaves its coordinates in pixels and
        // avoids a division by zero.
        float w = page.width > 0 ? float(page.width) : 1.0f, h = page.height > 0 ? float(page.height) : 1.0f;
        // A rotated region lies on its side in the page: one of 30 by 10 covers 10 across and 30
        // down. At x = 20 on a page 100 wide its u runs from 0.2 to 0.3.
        int rw = r.rotate ? r.height : r.width, rh = r.rotate ? r.width : r.height;
        r.u = float(r.x) / w;
        r.v = float(r.y) / h;
        // Any two ints of the text: their sum is taken in 64 bits.
        r.u2 = float(int64_t(r.x) + rw) / w;
        r.v2 = float(int64_t(r.y) + rh) / h;
    }
    return atlas;
}

SkelAtlas* SkelAtlas_ReadFile(const char* path, std::string* error)
{
    int length = 0;
    char* data = ReadWholeFile(path, &length);
    if (data == nullptr) {
        *error = std::string("cannot read ") + path;
        return nullptr;
    }
    // SkelAtlas_Read copies the text it keeps, so the buffer can be released straight after,
    // whether or not the read succeeded.
    SkelAtlas* atlas = SkelAtlas_Read(data, length, DirectoryOf(path).c_str(), error);
    FreeFile(data);
    return atlas;
}

// The textures go before the pages that describe them. Attachments hold copies of the pages'
// rendererObject, so nothing read with this atlas should be drawn afterwards. Null is accepted.
void SkelAtlas_Dispose(SkelAtlas* atlas)
{
    if (atlas == nullptr) return;
    if (s_Hooks.disposeTexture != nullptr)
        for (SkelAtlasPage& page : atlas->pages) s_Hooks.disposeTexture(&page);
    delete atlas;
}

// ---------------------------------------------------------------------------------------------------
// Attachments and skins
// ---------------------------------------------------------------------------------------------------

int SkelAttachment::VertexCount() const
{
    // A skinned mesh has no entries in vertices, since its points are spread over bones and
    // weights, so its points are counted by their uv pairs.
    if (type == SKEL_SKINNEDMESH) return int(meshUVs.size() / 2);
    return int(vertices.size() / 2);
}

// Works out the corners relative to the bone: size times scale, turned, then shifted by x and y.
// With a width of 32, no rotation and x = 10, the corners lie at -6 and 26. It must run again
// whenever one of these fields changes.
void SkelAttachment::UpdateOffset()
{
    float localX = -width / 2 * scaleX, localY = -height / 2 * scaleY;
    float localX2 = width / 2 * scaleX, localY2 = height / 2 * scaleY;
    float cosine = std::cos(rotation * DEG_TO_RAD), sine = std::sin(rotation * DEG_TO_RAD);
    auto corner = [&](int i, float lx, float ly) {
        offset[2 * i] = lx * cosine - ly * sine + x;
        offset[2 * i + 1] = lx * sine + ly * cosine + y;
    };
    corner(0, localX, localY);    // 1: bottom-left
    corner(1, localX, localY2);   // 2: top-left
    corner(2, localX2, localY2);  // 3: top-right
    corner(3, localX2, localY);   // 4: bottom-right
}

// The pairs follow the corner order of UpdateOffset: bottom-left, top-left, top-right,
// bottom-right. In the upright case the bottom corners take v2, as v grows down the page. In the
// rotated case each corner takes the pair that the next corner has when upright.
void SkelAttachment::SetUVs(float u, float v, float u2, float v2, bool rotate)
{
    if (rotate) {
        const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
        std::memcpy(uvs, turned, sizeof uvs);
    } else {
        const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
        std::memcpy(uvs, plain, sizeof uvs);
    }
}

// A skin owns the attachments added to it, so one attachment must not be added twice.
SkelSkin::~SkelSkin()
{
    for (SkelSkinEntry& entry : entries) delete entry.attachment;
}

// The first match wins: a later entry with the same slot and name stays hidden behind it.
SkelAttachment* SkelSkin::Find(int slot, const char* name) const
{
    for (const SkelSkinEntry& entry : entries)
        if (entry.slot == slot && entry.name == name) return entry.attachment;
    return nullptr;
}

void SkelSkin::Add(int slot, const char* name, SkelAttachment* attachment)
{
    entries.push_back(SkelSkinEntry{slot, name, attachment});
}

// ---------------------------------------------------------------------------------------------------
// Skeleton data
// ---------------------------------------------------------------------------------------------------

SkelData::~SkelData()
{
    // The default skin is one of this list, so it needs no deletion of its own.
    for (SkelSkin* skin : skins) delete skin;
}

// The index returned is also the bone's place in the list, because the reader numbers bones as it
// appends them. Unknown names give -1.
int SkelData::FindBone(const char* name) const
{
    for (const SkelBoneData& bone : bones)
        if (bone.name == name) return bone.index;
    return -1;
}

int SkelData::FindSlot(const char* name) const
{
    for (const SkelSlotData& slot : slots)
        if (slot.name == name) return slot.index;
    return -1;
}

SkelSkin* SkelData::FindSkin(const char* name) const
{
    for (SkelSkin* skin : skins)
        if (skin->name == name) return skin;
    return nullptr;
}

// Tracks and mixes hold these pointers, so the data must outlive them and its animation list must
// not change meanwhile.
const SkelAnimation* SkelData::FindAnimation(const char* name) const
{
    for (const SkelAnimation& animation : animations)
        if (animation.name == name) return &animation;
    return nullptr;
}

namespace {

// The reader of the skeleton text: every lookup checks the kind of what it finds.
struct DataReader {
    // May be null: region attachments then fail to load, while meshes keep the uvs of the text as
    // they are.
    const SkelAtlas* atlas;
    std::string error;

    // Keeps the first reason, so the outer readers may report again on their way out without
    // hiding the cause. It returns false so that a check can end in one statement.
    bool Fail(const std::string& why)
    {
        if (error.empty()) error = why;
        return false;
    }

    // Null when the parent is no object or lacks the key, and also for a JSON null, which json-c
    // represents as a null pointer; such a value therefore reads as absent. The result is borrowed
    // from the tree.
    static json_object* Get(json_object* object, const char* key)
    {
        json_object* value = nullptr;
        if (object == nullptr || !json_object_is_type(object, json_type_object)) return nullptr;
        return json_object_object_get_ex(object, key, &value) ? value : nullptr;
    }

    // Past the float range (and for NaN) the conversion of the double to a float is undefined.
    static bool FitsFloat(double d)
    {
        return std::fabs(d) <= double(FLT_MAX);
    }

    bool Number(json_object* object, const char* key, float* out, float fallback)
    {
        json_object* value = Get(object, key);
        *out = fallback;
        // A missing number is no error and leaves the fallback already stored; a value of another
        // kind is an error.
        if (value == nullptr) return true;
        if (!json_object_is_type(value, json_type_double) && !json_object_is_type(value, json_type_int))
            return Fail(std::string("\"") + key + "\" is not a number");
        double d = json_object_get_double(value);
        if (!FitsFloat(d)) return Fail(std::string("\"") + key + "\" is out of range");
        *out = float(d);
        return true;
    }

    // When an optional text is missing, the output keeps what the caller put there. Attachment
    // relies on this for its default type.
    bool Text(json_object* object, const char* key, std::string* out, bool required)
    {
        json_object* value = Get(object, key);
        if (value == nullptr) return required ? Fail(std::string("\"") + key + "\" is missing") : true;
        if (!json_object_is_type(value, json_type_string)) return Fail(std::string("\"") + key + "\" is not text");
        *out = json_object_get_string(value);
        return true;
    }

    // Eight hex digits, two for each of red, green, blue and alpha: "ff8000ff" gives 1, about
    // 0.502, 0 and 1. A missing or empty text leaves the caller's colour.
    bool Colour(json_object* object, const char* key, float out[4])
    {
        std::string text;
        if (!Text(object, key, &text, false)) return false;
        if (text.empty()) return true;
        // The digits are checked beforehand because strtoul would also accept blanks and signs.
        if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return Fail("bad colour " + text);
        for (int i = 0; i < 4; i++) out[i] = float(std::strtoul(text.substr(size_t(i) * 2, 2).c_str(), nullptr, 16)) / 255.0f;
        return true;
    }

    // A missing list leaves the output empty and still succeeds; the callers judge whether the
    // number of values suits them.
    bool Floats(json_object* object, const char* key, std::vector<float>* out)
    {
        json_object* value = Get(object, key);
        if (value == nullptr) return true;
        if (!json_object_is_type(value, json_type_array)) return Fail(std::string("\"") + key + "\" is not a list");
        size_t n = json_object_array_length(value);
        for (size_t i = 0; i < n; i++) {
            json_object* item = json_object_array_get_idx(value, i);
            if (!json_object_is_type(item, json_type_double) && !json_object_is_type(item, json_type_int))
                return Fail(std::string("\"") + key + "\" holds a non-number");
            double d = json_object_get_double(item);
            if (!FitsFloat(d)) return Fail(std::string("\"") + key + "\" is out of range");
            out->push_back(float(d));
        }
        return true;
    }

    // Reads the bones in the text's order, which becomes their index. Parents are resolved as the
    // list grows, so the order is also a rule for the text.
    bool Bones(SkelData* data, json_object* list)
    {
        if (list == nullptr || !json_object_is_type(list, json_type_array)) return Fail("\"bones\" is not a list");
        size_t n = json_object_array_length(list);
        // The pose takes bones[0] as its root.
        if (n == 0) return Fail("the skeleton has no bones");
        for (size_t i = 0; i < n; i++) {
            json_object* item = json_object_array_get_idx(list, i);
            SkelBoneData bone;
            bone.index = int(i);
            std::string parent;
            if (!Text(item, "name", &bone.name, true) || !Text(item, "parent", &parent, false)) return false;
            if (!parent.empty()) {
                // Searches the bones read so far, so a parent must stand before its children and a
                // bone cannot be its own ancestor. UpdateWorldTransform depends on that order, and
                // it makes the first bone a root.
                bone.parent = data->FindBone(parent.c_str());
                if (bone.parent < 0) return Fail("bone " + bone.name + " names an unknown parent " + parent);
            }
            if (!Number(item, "length", &bone.length, 0) || !Number(item, "x", &bone.x, 0) ||
                !Number(item, "y", &bone.y, 0) || !Number(item, "rotation", &bone.rotation, 0) ||
                !Number(item, "scaleX", &bone.scaleX, 1) || !Number(item, "scaleY", &bone.scaleY, 1))
                return false;
            data->bones.push_back(bone);
        }
        return true;
    }

    // Slots are optional, but each must name a bone already read. The attachment is kept as a
    // name, since the skins that resolve it come later.
    bool Slots(SkelData* data, json_object* list)
    {
        if (list == nullptr) return true;
        if (!json_object_is_type(list, json_type_array)) return Fail("\"slots\" is not a list");
        size_t n = json_object_array_length(list);
        for (size_t i = 0; i < n; i++) {
            json_object* item = json_object_array_get_idx(list, i);
            SkelSlotData slot;
            slot.index = int(i);
            std::string bone;
            if (!Text(item, "name", &slot.name, true) || !Text(item, "bone", &bone, true) ||
                !Text(item, "attachment", &slot.attachment, false))
                return false;
            slot.bone = data->FindBone(bone.c_str());
            if (slot.bone < 0) return Fail("slot " + slot.name + " names an unknown bone " + bone);
            // A slot without a colour is opaque white, which leaves its attachment's colours
            // unchanged when they are multiplied.
            float colour[4] = {1, 1, 1, 1};
            if (!Colour(item, "color", colour)) return false;
            slot.r = colour[0], slot.g = colour[1], slot.b = colour[2], slot.a = colour[3];
            data->slots.push_back(slot);
        }
        return true;
    }

    // Builds one attachment, which the caller then owns. On null the reason is in error and the
    // partial object is already deleted.
    SkelAttachment* Attachment(const SkelData* data, const char* name, json_object* item)
    {
        auto* attachment = new SkelAttachment();
        attachment->name = name;
        auto fail = [&](const std::string& why) -> SkelAttachment* {
            Fail(why);
            delete attachment;
            return nullptr;
        };
        std::string type = "region";
        if (!json_object_is_type(item, json_type_object)) return fail(std::string("attachment ") + name + " is not an object");
        if (!Text(item, "type", &type, false) || !Text(item, "path", &attachment->path, false)) return fail(error);
        // The path is what is looked up in the atlas; without one, the attachment's own name
        // serves.
        if (attachment->path.empty()) attachment->path = name;
        if (type == "region") {
            attachment->type = SKEL_REGION;
            if (!Number(item, "x", &attachment->x, 0) || !Number(item, "y", &attachment->y, 0) ||
                !Number(item, "rotation", &attachment->rotation, 0) || !Number(item, "scaleX", &attachment->scaleX, 1) ||
                !Number(item, "scaleY", &attachment->scaleY, 1) || !Number(item, "width", &attachment->width, 32) ||
                !Number(item, "height", &attachment->height, 32))
                return fail(error);
            const SkelAtlasRegion* region = atlas != nullptr ? atlas->FindRegion(attachment->path.c_str()) : nullptr;
            // A region cannot be shown without its place in the atlas, so a missing one ends the
            // read. A null atlas ends up here as well.
            if (region == nullptr) return fail("region " + attachment->path + " is not in the atlas");
            attachment->SetUVs(region->u, region->v, region->u2, region->v2, region->rotate);
            attachment->rendererObject = atlas->pages[size_t(region->page)].rendererObject;
            // Comes after the size, scale, rotation and position have been read, as the corners
            // are computed from them.
            attachment->UpdateOffset();
            return attachment;
        }
        if (type == "boundingbox") {
            attachment->type = SKEL_BOUNDINGBOX;
            if (!Floats(item, "vertices", &attachment->vertices)) return fail(error);
            // Three points of two values each make the least polygon, hence six values.
            if (attachment->vertices.size() % 2 != 0 || attachment->vertices.size() < 6)
                return fail(std::string("bounding box ") + name + " has fewer than three points");
            return attachment;
        }
        if (type != "mesh" && type != "skinnedmesh") return fail("unknown attachment type " + type);
        std::vector<float> triangles, raw;
        if (!Floats(item, "vertices", &raw) || !Floats(item, "uvs", &attachment->meshUVs) ||
            !Floats(item, "triangles", &triangles))
            return fail(error);
        // The uv list sets the number of points; vertices, bone weights and triangle indices are
        // checked against it.
        size_t points = attachment->meshUVs.size() / 2;
        // Triangles name their points in 16 bits.
        if (attachment->meshUVs.size() % 2 != 0 || points == 0 || points > 65536)
            return fail(std::string("mesh ") + name + " has bad uvs");
        if (type == "mesh") {
            attachment->type = SKEL_MESH;
            if (raw.size() != points * 2) return fail(std::string("mesh ") + name + " has bad vertices");
            attachment->vertices = raw;
        } else {
            attachment->type = SKEL_SKINNEDMESH;
            // The list holds, point by point, a bone count and then a bone, x, y and weight for
            // each. "2, 0, 5, 1, 0.75, 3, -2, 1, 0.25" is one point: bones receives 2, 0, 3 and
            // weights receives 5, 1, 0.75, -2, 1, 0.25.
            size_t at = 0;
            for (size_t v = 0; v < points; v++) {
                if (at >= raw.size()) return fail(std::string("skinned mesh ") + name + " is cut short");
                float count = raw[at++];
                // Each bone of a point takes four values of the list.
                if (count < 1 || count > float((raw.size() - at) / 4) || count != std::floor(count))
                    return fail(std::string("skinned mesh ") + name + " has a bad bone count");
                attachment->bones.push_back(int(count));
                for (int k = 0; k < int(count); k++) {
                    if (at + 4 > raw.size()) return fail(std::string("skinned mesh ") + name + " is cut short");
                    float bone = raw[at];
                    // Must be a whole number within the bone list, as Skel_MeshWorldVertices uses
                    // it as an index without a further check.
                    if (bone < 0 || bone >= float(data->bones.size()) || bone != std::floor(bone))
                        return fail(std::string("skinned mesh ") + name + " names a bad bone");
                    attachment->bones.push_back(int(bone));
                    attachment->weights.insert(attachment->weights.end(), {raw[at + 1], raw[at + 2], raw[at + 3]});
                    at += 4;
                }
            }
            // Values left over mean that the counts and the uv list disagree about the number of
            // points.
            if (at != raw.size()) return fail(std::string("skinned mesh ") + name + " has extra values");
        }
        if (triangles.size() % 3 != 0) return fail(std::string("mesh ") + name + " has bad triangles");
        for (float t : triangles) {
            // With at most 65536 points, an index that passes is at most 65535 and fits 16 bits.
            if (t < 0 || t >= float(points) || t != std::floor(t))
                return fail(std::string("mesh ") + name + " has a triangle index out of range");
            attachment->triangles.push_back(uint16_t(t));
        }
        if (atlas != nullptr) {
            // Unlike a region attachment, a mesh whose path is not in the atlas is still accepted;
            // it keeps its own uvs and gets no rendererObject from a page.
            if (const SkelAtlasRegion* region = atlas->FindRegion(attachment->path.c_str())) {
                attachment->rendererObject = atlas->pages[size_t(region->page)].rendererObject;
                // Mesh uvs are given over the region: map them onto the page.
                for (size_t i = 0; i + 1 < attachment->meshUVs.size(); i += 2) {
                    // With a region from 0.2 to 0.6 across the page, a mesh u of 0.5 lands at 0.4.
                    attachment->meshUVs[i] = region->u + attachment->meshUVs[i] * (region->u2 - region->u);
                    attachment->meshUVs[i + 1] = region->v + attachment->meshUVs[i + 1] * (region->v2 - region->v);
                }
            }
        }
        return attachment;
    }

    bool Skins(SkelData* data, json_object* skins)
    {
        if (skins == nullptr) return true;
        if (!json_object_is_type(skins, json_type_object)) return Fail("\"skins\" is not an object");
        json_object_object_foreach(skins, skinName, slotMap)
        {
            auto* skin = new SkelSkin();
            skin->name = skinName;
            // Handed to the data before it is filled, so when a later entry fails the skin is
            // freed together with the data.
            data->skins.push_back(skin);
            if (skin->name == "default") data->defaultSkin = skin;
            if (!json_object_is_type(slotMap, json_type_object)) return Fail("skin " + skin->name + " is not an object");
            json_object_object_foreach(slotMap, slotName, attachments)
            {
                // Slots are stored by index, which is why they must be read before the skins.
                int slot = data->FindSlot(slotName);
                if (slot < 0) return Fail(std::string("skin ") + skinName + " names an unknown slot " + slotName);
                if (!json_object_is_type(attachments, json_type_object)) return Fail("bad skin slot " + std::string(slotName));
                json_object_object_foreach(attachments, attachmentName, item)
                {
                    SkelAttachment* attachment = Attachment(data, attachmentName, item);
                    if (attachment == nullptr) return false;
                    skin->Add(slot, attachmentName, attachment);
                }
            }
        }
        return true;
    }

    // Keys of one timeline: "time" and the value keys, in the text's order.
    bool Keys(json_object* list, SkelTimeline* timeline, const char* const* keys, int count, float fallback)
    {
        // Times and values grow in step: a key appends one time and then one name, four colour
        // values or count numbers. Sample finds a key's values by that fixed width, so a key must
        // not append fewer.
        if (!json_object_is_type(list, json_type_array)) return Fail("a timeline is not a list");
        size_t n = json_object_array_length(list);
        for (size_t i = 0; i < n; i++) {
            json_object* key = json_object_array_get_idx(list, i);
            float time = 0;
            if (!Number(key, "time", &time, 0)) return false;
            timeline->times.push_back(time);
            if (timeline->kind == SKEL_ATTACHMENT) {
                std::string name;
                // A key without a name stores an empty one, which Skel_ApplyAnimation takes as
                // showing no attachment.
                if (!Text(key, "name", &name, false)) return false;
                timeline->names.push_back(name);
            } else if (timeline->kind == SKEL_COLOR) {
                float colour[4] = {1, 1, 1, 1};
                if (!Colour(key, "color", colour)) return false;
                timeline->values.insert(timeline->values.end(), colour, colour + 4);
            } else {
                for (int k = 0; k < count; k++) {
                    float value = 0;
                    // The fallback is the value that changes nothing for the kind: 0 for rotation
                    // and translation, which are added to the setup pose, and 1 for scale, which
                    // multiplies it.
                    if (!Number(key, keys[k], &value, fallback)) return false;
                    timeline->values.push_back(value);
                }
            }
        }
        return true;
    }

    bool Animations(SkelData* data, json_object* animations)
    {
        if (animations == nullptr) return true;
        if (!json_object_is_type(animations, json_type_object)) return Fail("\"animations\" is not an object");
        static const char* const ANGLE[] = {"angle"};
        static const char* const XY[] = {"x", "y"};
        json_object_object_foreach(animations, name, body)
        {
            SkelAnimation animation;
            animation.name = name;
            json_object* bones = Get(body, "bones");
            if (bones != nullptr) {
                if (!json_object_is_type(bones, json_type_object)) return Fail("bad bone timelines");
                json_object_object_foreach(bones, boneName, timelines)
                {
                    int bone = data->FindBone(boneName);
                    if (bone < 0) return Fail(std::string("animation ") + name + " names an unknown bone " + boneName);
                    struct {
                        const char* key;
                        SkelTimelineKind kind;
                        const char* const* keys;
                        int count;
                        float fallback;
                    } kinds[] = {{"rotate", SKEL_ROTATE, ANGLE, 1, 0},
                                 {"translate", SKEL_TRANSLATE, XY, 2, 0},
                                 {"scale", SKEL_SCALE, XY, 2, 1}};
                    for (const auto& k : kinds) {
                        json_object* list = Get(timelines, k.key);
                        if (list == nullptr) continue;
                        SkelTimeline timeline{k.kind, bone, {}, {}, {}};
                        if (!Keys(list, &timeline, k.keys, k.count, k.fallback)) return false;
                        // Timelines without keys are dropped, because KeyAt and
                        // Skel_ApplyAnimation read the first key without asking whether there is
                        // one.
                        if (!timeline.times.empty()) animation.timelines.push_back(std::move(timeline));
                    }
                }
            }
            json_object* slots = Get(body, "slots");
            if (slots != nullptr) {
                if (!json_object_is_type(slots, json_type_object)) return Fail("bad slot timelines");
                json_object_object_foreach(slots, slotName, timelines)
                {
                    int slot = data->FindSlot(slotName);
                    if (slot < 0) return Fail(std::string("animation ") + name + " names an unknown slot " + slotName);
                    // These two kinds have fixed contents that Keys reads by itself, so no key
                    // names, count or fallback are passed.
                    for (auto [key, kind] : {std::pair{"attachment", SKEL_ATTACHMENT}, std::pair{"color", SKEL_COLOR}}) {
                        json_object* list = Get(timelines, key);
                        if (list == nullptr) continue;
                        SkelTimeline timeline{kind, slot, {}, {}, {}};
                        if (!Keys(list, &timeline, nullptr, 0, 0)) return false;
                        if (!timeline.times.empty()) animation.timelines.push_back(std::move(timeline));
                    }
                }
            }
            // The duration is the latest key of the animation's timelines. The maximum is taken
            // over the keys because their order is not checked while reading.
            for (const SkelTimeline& timeline : animation.timelines)
                for (float time : timeline.times) animation.duration = std::max(animation.duration, time);
            data->animations.push_back(std::move(animation));
        }
        return true;
    }
};

}  // namespace

// Parses the text to a tree, turns it into data and frees the tree. The caller owns the result; on
// null the reason is in error.
SkelData* SkelData_Read(const char* text, int length, const SkelAtlas* atlas, std::string* error)
{
    if (text == nullptr || length <= 0) {
        *error = "no skeleton text";
        return nullptr;
    }
    // Limits how deeply the text may nest, here to 64 levels.
    json_tokener* tokener = json_tokener_new_ex(64);
    if (tokener == nullptr) {
        *error = "out of memory";
        return nullptr;
    }
    json_object* root = json_tokener_parse_ex(tokener, text, length);
    // Status and end position belong to the tokener and must be fetched before it is freed.
    enum json_tokener_error status = json_tokener_get_error(tokener);
    // The whole text must be the one value (white space may follow).
    size_t used = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    // The parser stops after the first complete value, so the rest of the text is looked through
    // by hand: blanks may follow "{}", another letter may not.
    bool trailing = false;
    for (size_t i = used; i < size_t(length); i++)
        if (text[i] != ' ' && text[i] != '\n' && text[i] != '\r' && text[i] != '\t') trailing = true;
    if (root == nullptr || status != json_tokener_success || trailing) {
        *error = root == nullptr ? json_tokener_error_desc(status) : "text after the skeleton";
        json_object_put(root);
        return nullptr;
    }
    auto* data = new SkelData();
    DataReader reader{atlas, {}};
    bool ok = json_object_is_type(root, json_type_object) ? true : reader.Fail("the skeleton is not an object");
    // The order matters: slots look up bones, skins look up slots and count bones, and animations
    // look up both. After a failure the remaining readers are not run.
    ok = ok && reader.Bones(data, DataReader::Get(root, "bones"));
    ok = ok && reader.Slots(data, DataReader::Get(root, "slots"));
    ok = ok && reader.Skins(data, DataReader::Get(root, "skins"));
    ok = ok && reader.Animations(data, DataReader::Get(root, "animations"));
    // The reader copied the names and numbers it needed, so the tree can go before the result is
    // known.
    json_object_put(root);
    if (!ok) {
        *error = reader.error;
        // Also frees the skins and attachments read up to the failure.
        delete data;
        return nullptr;
    }
    return data;
}

SkelData* SkelData_ReadFile(const char* path, const SkelAtlas* atlas, std::string* error)
{
    int length = 0;
    char* text = ReadWholeFile(path, &length);
    if (text == nullptr) {
        *error = std::string("cannot read ") + path;
        return nullptr;
    }
    // The atlas is consulted during this call and not kept; attachments copy their uvs and
    // rendererObject out of it.
    SkelData* data = SkelData_Read(text, length, atlas, error);
    FreeFile(text);
    return data;
}

// ---------------------------------------------------------------------------------------------------
// Pose
// ---------------------------------------------------------------------------------------------------

float SkelBone::WorldRotation() const
{
    // The angle of the bone's x axis, whose world direction is (a, c): a = 0 and c = 1 give 90
    // degrees.
    return std::atan2(c, a) * RAD_TO_DEG;
}

float SkelBone::WorldScaleX() const
{
    // The length of the transformed x axis. It cannot be negative, so a flip does not show here.
    return std::sqrt(a * a + c * c);
}

float SkelBone::WorldScaleY() const
{
    return std::sqrt(b * b + d * d);
}

// Copies the setup pose into bones and slots that can be changed, keeping pointers to the shared
// data, which must outlive the skeleton. World transforms are left to UpdateWorldTransform.
Skeleton::Skeleton(const SkelData* data) : data(data)
{
    for (const SkelBoneData& bone : data->bones)
        bones.push_back(SkelBone{&bone, bone.parent, bone.x, bone.y, bone.rotation, bone.scaleX, bone.scaleY});
    for (const SkelSlotData& slot : data->slots) {
        slots.push_back(SkelSlot{&slot, slot.bone, slot.r, slot.g, slot.b, slot.a});
        // Gives the draw order one entry for each slot; SetSlotsToSetupPose overwrites these by
        // index and does not add to them.
        drawOrder.push_back(slot.index);
    }
    SetSlotsToSetupPose();
}

// Turns the local poses into world matrices in one pass, which works because a parent stands
// before its children. Call it after the pose changes and before vertices or bounds are computed.
void Skeleton::UpdateWorldTransform()
{
    // Flips (and the y-down switch) act on the root; children inherit them through the parent matrix.
    bool flipYAll = flipY != s_YDown;
    for (SkelBone& bone : bones) {
        float r = bone.rotation * DEG_TO_RAD;
        float cosine = std::cos(r), sine = std::sin(r);
        float la = cosine * bone.scaleX, lb = -sine * bone.scaleY;
        float lc = sine * bone.scaleX, ld = cosine * bone.scaleY;
        if (bone.parent < 0) {
            // The skeleton's flipY and the y-down switch cancel when both are set. A flip negates
            // a whole matrix row, so it mirrors the result in the world and not along the bone's
            // own axes.
            float sx = flipX ? -1.0f : 1.0f, sy = flipYAll ? -1.0f : 1.0f;
            bone.a = la * sx, bone.b = lb * sx, bone.c = lc * sy, bone.d = ld * sy;
            bone.worldX = x + bone.x * sx;
            bone.worldY = y + bone.y * sy;
            continue;
        }
        // The parent's matrix maps the local position and is multiplied with the local matrix. A
        // parent at (10, 0) turned by 90 degrees has a = 0, b = -1, c = 1, d = 0, so a child at
        // (5, 0) lands at (10, 5).
        const SkelBone& p = bones[size_t(bone.parent)];
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
    }
}

// Resets the local values alone; the world matrices keep the old pose until UpdateWorldTransform.
// Bones without a timeline hold whatever they last had, so this is what clears leftovers of an
// earlier animation.
void Skeleton::SetBonesToSetupPose()
{
    for (SkelBone& bone : bones) {
        bone.x = bone.data->x, bone.y = bone.data->y, bone.rotation = bone.data->rotation;
        bone.scaleX = bone.data->scaleX, bone.scaleY = bone.data->scaleY;
    }
}

void Skeleton::SetSlotsToSetupPose()
{
    for (size_t i = 0; i < slots.size(); i++) {
        SkelSlot& slot = slots[i];
        slot.r = slot.data->r, slot.g = slot.data->g, slot.b = slot.data->b, slot.a = slot.data->a;
        // Resolved through the skin now in use, so the same setup name can give another attachment
        // after a change of skin.
        slot.attachment = slot.data->attachment.empty() ? nullptr : GetAttachment(int(i), slot.data->attachment.c_str());
        drawOrder[i] = int(i);
    }
}

int Skeleton::FindBone(const char* name) const
{
    return data->FindBone(name);
}

int Skeleton::FindSlot(const char* name) const
{
    return data->FindSlot(name);
}

// An unknown name returns false and leaves the skin as it was.
bool Skeleton::SetSkinByName(const char* name)
{
    const SkelSkin* found = data->FindSkin(name);
    if (found == nullptr) return false;
    // On the first choice of a skin, slots left empty because the default skin lacked their setup
    // attachment are filled from the new one. On a later change the slots keep what they show
    // until the setup pose or a timeline sets them again.
    if (skin == nullptr) {
        for (size_t i = 0; i < slots.size(); i++) {
            if (slots[i].attachment != nullptr || slots[i].data->attachment.empty()) continue;
            if (const SkelAttachment* a = found->Find(int(i), slots[i].data->attachment.c_str())) slots[i].attachment = a;
        }
    }
    skin = found;
    return true;
}

// The chosen skin comes first and the default skin fills the gaps, so a skin needs to hold just
// what differs.
const SkelAttachment* Skeleton::GetAttachment(int slot, const char* name) const
{
    if (skin != nullptr)
        if (const SkelAttachment* a = skin->Find(slot, name)) return a;
    if (data->defaultSkin != nullptr) return data->defaultSkin->Find(slot, name);
    return nullptr;
}

// Writes four x, y pairs in the corner order of UpdateOffset. The bone's world matrix must be up
// to date.
void Skel_RegionWorldVertices(const SkelAttachment& region, const SkelBone& bone, float out[8])
{
    for (int i = 0; i < 4; i++) {
        float lx = region.offset[2 * i], ly = region.offset[2 * i + 1];
        out[2 * i] = lx * bone.a + ly * bone.b + bone.worldX;
        out[2 * i + 1] = lx * bone.c + ly * bone.d + bone.worldY;
    }
}

// The output must have room for two floats per vertex. Bounding boxes take the unskinned branch
// too; a skinned mesh ignores the bone passed in and follows the bones it names.
void Skel_MeshWorldVertices(const SkelAttachment& mesh, const Skeleton& skeleton, const SkelBone& bone, float* out)
{
    if (mesh.type != SKEL_SKINNEDMESH) {
        for (size_t i = 0; i + 1 < mesh.vertices.size(); i += 2) {
            float lx = mesh.vertices[i], ly = mesh.vertices[i + 1];
            out[i] = lx * bone.a + ly * bone.b + bone.worldX;
            out[i + 1] = lx * bone.c + ly * bone.d + bone.worldY;
        }
        return;
    }
    // Two cursors run through the packed lists: b passes a count and then that many bone indices,
    // w passes x, y and weight for each of them. Both carry on from one vertex to the next.
    size_t b = 0, w = 0;
    for (int v = 0; v < mesh.VertexCount(); v++) {
        float wx = 0, wy = 0;
        int count = mesh.bones[b++];
        for (int k = 0; k < count; k++) {
            const SkelBone& influence = skeleton.bones[size_t(mesh.bones[b++])];
            float lx = mesh.weights[w], ly = mesh.weights[w + 1], weight = mesh.weights[w + 2];
            w += 3;
            // Each bone places the point by its own matrix, and the weighted places are added: x =
            // 10 at 0.75 and x = 20 at 0.25 give 12.5. The weights are used as given, without
            // scaling their sum to 1.
            wx += (lx * influence.a + ly * influence.b + influence.worldX) * weight;
            wy += (lx * influence.c + ly * influence.d + influence.worldY) * weight;
        }
        out[2 * v] = wx;
        out[2 * v + 1] = wy;
    }
}

// ---------------------------------------------------------------------------------------------------
// Animations
// ---------------------------------------------------------------------------------------------------

namespace {

// The key index at or before time (0 when time is before the first key) and the blend towards the next.
// The halving keeps times[low] <= time < times[high] whatever the order of the keys, so keys out of
// order give another pose, never an index past the keys.
size_t KeyAt(const std::vector<float>& times, float time, float* blend)
{
    *blend = 0;
    // The list must not be empty. At or outside the ends the blend stays 0, so the first or last
    // key holds unchanged.
    if (time <= times.front()) return 0;
    if (time >= times.back()) return times.size() - 1;
    // With keys at 0, 1 and 3 and a time of 2, low moves to 1 while high stays at 2, and the blend
    // is (2 - 1) / (3 - 1) = 0.5.
    size_t low = 0, high = times.size() - 1;
    while (high - low > 1) {
        size_t middle = low + (high - low) / 2;
        if (time < times[middle])
            high = middle;
        else
            low = middle;
    }
    *blend = (time - times[low]) / (times[high] - times[low]);
    return low;
}

float Sample(const SkelTimeline& timeline, float time, int width, int channel, bool angle)
{
    float blend = 0;
    size_t i = KeyAt(timeline.times, time, &blend);
    float a = timeline.values[i * size_t(width) + size_t(channel)];
    // On a key exactly, or at the last one, there is nothing to blend; leaving here also avoids
    // reading a key past the end.
    if (blend == 0 || i + 1 >= timeline.times.size()) return a;
    float b = timeline.values[(i + 1) * size_t(width) + size_t(channel)];
    float delta = b - a;
    // Turns the short way round: from 170 to -170 the difference of -340 becomes 20, so the blend
    // passes through 180 instead of swinging back through 0.
    if (angle) delta -= 360.0f * std::floor((delta + 180.0f) / 360.0f);
    return a + delta * blend;
}

// Brings an angle into the range from -180 up to but not including 180: 190 becomes -170.
float WrapAngle(float degrees)
{
    return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f);
}

}  // namespace

// Moves the current pose towards the animation's by alpha: 1 replaces it, 0.5 goes half of the
// way. Parts without a timeline are left alone, which lets several animations be laid over one
// another.
void Skel_ApplyAnimation(const SkelAnimation& animation, Skeleton* skeleton, float time, bool loop, float alpha)
{
    // With a duration of 2, a time of 2.5 reads as 0.5 and a time of exactly 2 as 0. An animation
    // that does not loop runs on past its end, where KeyAt holds the last key.
    if (loop && animation.duration > 0) time = std::fmod(time, animation.duration);
    for (const SkelTimeline& timeline : animation.timelines) {
        // Until its first key a timeline has no say, and the pose stays as it stands.
        if (time < timeline.times.front() && timeline.kind != SKEL_ATTACHMENT) continue;
        switch (timeline.kind) {
        case SKEL_ROTATE: {
            SkelBone& bone = skeleton->bones[size_t(timeline.target)];
            // Rotation keys are offsets from the setup pose: a setup of 30 and a key of 20 aim at
            // 50. The step below is wrapped so that a mix also turns the short way.
            float target = bone.data->rotation + Sample(timeline, time, 1, 0, true);
            bone.rotation += WrapAngle(target - bone.rotation) * alpha;
            break;
        }
        case SKEL_TRANSLATE: {
            SkelBone& bone = skeleton->bones[size_t(timeline.target)];
            // Translation keys are added to the setup position.
            bone.x += (bone.data->x + Sample(timeline, time, 2, 0, false) - bone.x) * alpha;
            bone.y += (bone.data->y + Sample(timeline, time, 2, 1, false) - bone.y) * alpha;
            break;
        }
        case SKEL_SCALE: {
            SkelBone& bone = skeleton->bones[size_t(timeline.target)];
            // Scale keys multiply the setup scale: a setup of 2 and a key of 1.5 aim at 3.
            bone.scaleX += (bone.data->scaleX * Sample(timeline, time, 2, 0, false) - bone.scaleX) * alpha;
            bone.scaleY += (bone.data->scaleY * Sample(timeline, time, 2, 1, false) - bone.scaleY) * alpha;
            break;
        }
        case SKEL_COLOR: {
            SkelSlot& slot = skeleton->slots[size_t(timeline.target)];
            float* channels[4] = {&slot.r, &slot.g, &slot.b, &slot.a};
            // Colour keys are absolute: the slot's setup colour plays no part in the target.
            for (int k = 0; k < 4; k++) *channels[k] += (Sample(timeline, time, 4, k, false) - *channels[k]) * alpha;
            break;
        }
        case SKEL_ATTACHMENT: {
            // Attachments switch, they do not blend: the key in force at time (none before the first).
            if (time < timeline.times.front()) break;
            float blend = 0;
            size_t i = KeyAt(timeline.times, time, &blend);
            SkelSlot& slot = skeleton->slots[size_t(timeline.target)];
            const std::string& name = timeline.names[i];
            // Looked up by name each time, so the skin in use decides what appears. A name that
            // neither skin holds empties the slot, as an empty name does.
            slot.attachment = name.empty() ? nullptr : skeleton->GetAttachment(timeline.target, name.c_str());
            break;
        }
        }
    }
}

// Mixes are directed: the time from one animation to another says nothing about the way back. A
// pair set again has its time replaced; an unknown name changes nothing and returns false.
bool SkelStateData::SetMix(const char* from, const char* to, float duration)
{
    const SkelAnimation* a = data->FindAnimation(from);
    const SkelAnimation* b = data->FindAnimation(to);
    if (a == nullptr || b == nullptr) return false;
    for (Mix& mix : mixes) {
        if (mix.from == a && mix.to == b) {
            mix.duration = duration;
            return true;
        }
    }
    mixes.push_back(Mix{a, b, duration});
    return true;
}

float SkelStateData::GetMix(const SkelAnimation* from, const SkelAnimation* to) const
{
    for (const Mix& mix : mixes)
        if (mix.from == from && mix.to == to) return mix.duration;
    return defaultMix;
}

void SkelState::SetAnimation(int track, const SkelAnimation* animation, bool loop)
{
    // The tracks are one block up to the highest set: a track whose block would pass 32 bits is not set.
    if (track < 0 || (uint64_t(track) + 1) * sizeof(SkelTrack) > UINT32_MAX) return;
    // Tracks skipped over come into being empty, and Update and Apply pass them by.
    if (size_t(track) >= tracks.size()) tracks.resize(size_t(track) + 1);
    SkelTrack& entry = tracks[size_t(track)];
    if (entry.animation != nullptr) {
        // Sent before the entry changes, so the listener still finds the outgoing animation on the
        // track.
        if (listener != nullptr) listener(this, track, SKEL_EVENT_END, 0);
        float mix = data->GetMix(entry.animation, animation);
        // Just one outgoing animation is kept: if a mix is still running, its older animation is
        // dropped. A mix time of 0 switches at once.
        entry.previous = mix > 0 ? entry.animation : nullptr;
        entry.previousLoop = entry.loop;
        entry.previousTime = entry.time;
        entry.mixDuration = mix;
    } else {
        entry.previous = nullptr;
        entry.mixDuration = 0;
    }
    entry.animation = animation;
    entry.loop = loop;
    entry.time = entry.lastTime = 0;
    entry.mixTime = 0;
    // Sent last, when the track already describes the new animation.
    if (listener != nullptr) listener(this, track, SKEL_EVENT_START, 0);
}

void SkelState::ClearTrack(int track)
{
    if (track < 0 || size_t(track) >= tracks.size()) return;
    if (tracks[size_t(track)].animation != nullptr && listener != nullptr) listener(this, track, SKEL_EVENT_END, 0);
    // Empties the track but keeps its place, so the other tracks' numbers do not shift. The
    // skeleton's pose is not touched.
    tracks[size_t(track)] = SkelTrack{};
}

// Moves the clocks and sends events; the skeleton changes in Apply.
void SkelState::Update(float delta)
{
    for (size_t i = 0; i < tracks.size(); i++) {
        SkelTrack& entry = tracks[i];
        if (entry.animation == nullptr) continue;
        entry.lastTime = entry.time;
        entry.time += delta;
        float duration = entry.animation->duration;
        if (listener != nullptr && duration > 0) {
            // A short animation over a long time passes the int range: the loop count stops at its end.
            double before = std::trunc(entry.lastTime / duration), after = std::trunc(entry.time / duration);
            // Compares the number of full runs before and after the step: with a duration of 2,
            // going from 3.5 to 4.5 passes from 1 to 2 and reports 2. A step over several ends
            // reports once, with the latest count. Without looping, just the first end is
            // reported.
            if (after > before && (entry.loop || before == 0))
                listener(this, int(i), SKEL_EVENT_COMPLETE, int(std::clamp(after, double(INT_MIN), double(INT_MAX))));
        }
        if (entry.previous != nullptr) {
            // The outgoing animation keeps playing while it fades, and is let go once the mix time
            // is used up.
            entry.previousTime += delta;
            entry.mixTime += delta;
            if (entry.mixTime >= entry.mixDuration) entry.previous = nullptr;
        }
    }
}

// Tracks are applied in rising order, so a higher track overrides a lower one where both drive the
// same bone or slot.
void SkelState::Apply(Skeleton* skeleton) const
{
    for (const SkelTrack& entry : tracks) {
        if (entry.animation == nullptr) continue;
        if (entry.previous == nullptr) {
            Skel_ApplyAnimation(*entry.animation, skeleton, entry.time, entry.loop, 1.0f);
            continue;
        }
        Skel_ApplyAnimation(*entry.previous, skeleton, entry.previousTime, entry.previousLoop, 1.0f);
        // The outgoing animation is laid down in full first, then the incoming one is drawn over
        // it: 0.1 s into a mix of 0.4 s gives 0.25. What the incoming one does not drive keeps the
        // outgoing pose.
        float alpha = entry.mixDuration > 0 ? std::min(1.0f, entry.mixTime / entry.mixDuration) : 1.0f;
        Skel_ApplyAnimation(*entry.animation, skeleton, entry.time, entry.loop, alpha);
    }
}

const SkelAnimation* SkelState::GetAnimation(int track) const
{
    // A track never set and one that is empty both answer null.
    if (track < 0 || size_t(track) >= tracks.size()) return nullptr;
    return tracks[size_t(track)].animation;
}

// ---------------------------------------------------------------------------------------------------
// Bounds
// ---------------------------------------------------------------------------------------------------

void SkelBounds::Update(const Skeleton& skeleton)
{
    // Rebuilt from the skeleton's present world matrices, so UpdateWorldTransform has to come
    // first. The box starts inside out, so the first point sets all four sides.
    polygons.clear();
    minX = minY = 1e30f;
    maxX = maxY = -1e30f;
    for (const SkelSlot& slot : skeleton.slots) {
        if (slot.attachment == nullptr || slot.attachment->type != SKEL_BOUNDINGBOX) continue;
        std::vector<float> polygon(slot.attachment->vertices.size());
        Skel_MeshWorldVertices(*slot.attachment, skeleton, skeleton.bones[size_t(slot.bone)], polygon.data());
        for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
            minX = std::min(minX, polygon[i]), maxX = std::max(maxX, polygon[i]);
            minY = std::min(minY, polygon[i + 1]), maxY = std::max(maxY, polygon[i + 1]);
        }
        polygons.push_back(std::move(polygon));
    }
    // Without polygons the inside-out box would remain, so it is set to zero.
    if (polygons.empty()) minX = minY = maxX = maxY = 0;
}

// Counts how many edges a ray going right from the point crosses; an odd number means inside. For
// a square from 0 to 4 and the point (1, 2), the left edge at 0 does not count and the right one
// at 4 does.
bool Skel_PolygonContains(const std::vector<float>& polygon, float x, float y)
{
    bool inside = false;
    size_t n = polygon.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = polygon[2 * i], yi = polygon[2 * i + 1], xj = polygon[2 * j], yj = polygon[2 * j + 1];
        // The first test admits edges whose ends lie on different sides of the ray's height, which
        // also rules out a division by zero for level edges. A corner exactly at that height
        // counts as below, so its two edges are not counted twice by mistake.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

namespace {

// True when the closed segments (p1, p2) and (q1, q2) meet.
bool SegmentsCross(float p1x, float p1y, float p2x, float p2y, float q1x, float q1y, float q2x, float q2y)
{
    // Which side of the line a-b the point c is on: 1 to the left, -1 to the right, 0 on it. The
    // products are taken in double, which holds the product of two floats exactly.
    auto side = [](float ax, float ay, float bx, float by, float cx, float cy) {
        double v = double(bx - ax) * double(cy - ay) - double(by - ay) * double(cx - ax);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    // Meaningful once side has returned 0: for a point on the line, lying in the segment's box is
    // the same as lying on the segment.
    auto within = [](float ax, float ay, float bx, float by, float cx, float cy) {
        return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy && cy <= std::max(ay, by);
    };
    int d1 = side(q1x, q1y, q2x, q2y, p1x, p1y), d2 = side(q1x, q1y, q2x, q2y, p2x, p2y);
    int d3 = side(p1x, p1y, p2x, p2y, q1x, q1y), d4 = side(p1x, p1y, p2x, p2y, q2x, q2y);
    // A true crossing: each segment has its ends on opposite sides of the other.
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    // The four tests from here catch the touching cases: an end resting on the other segment, and
    // segments on one line that overlap.
    if (d1 == 0 && within(q1x, q1y, q2x, q2y, p1x, p1y)) return true;
    if (d2 == 0 && within(q1x, q1y, q2x, q2y, p2x, p2y)) return true;
    if (d3 == 0 && within(p1x, p1y, p2x, p2y, q1x, q1y)) return true;
    if (d4 == 0 && within(p1x, p1y, p2x, p2y, q2x, q2y)) return true;
    return false;
}

}  // namespace

// Tests the outline, including the edge from the last point back to the first. A segment wholly
// inside touches no edge and gives false.
bool Skel_PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2)
{
    size_t n = polygon.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        if (SegmentsCross(polygon[2 * j], polygon[2 * j + 1], polygon[2 * i], polygon[2 * i + 1], x1, y1, x2, y2))
            return true;
    }
    return false;
}

bool SkelBounds::ContainsPoint(float x, float y) const
{
    // The box rejects distant points cheaply. The empty case needs its own test because the box is
    // then zero and would let the point (0, 0) through.
    if (polygons.empty() || x < minX || x > maxX || y < minY || y > maxY) return false;
    for (const std::vector<float>& polygon : polygons)
        if (Skel_PolygonContains(polygon, x, y)) return true;
    return false;
}

// Uses the polygons of the last Update and is true as soon as one outline is met; like the polygon
// test, it does not count a segment lying wholly inside.
bool SkelBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const
{
    for (const std::vector<float>& polygon : polygons)
        if (Skel_PolygonIntersectsSegment(polygon, x1, y1, x2, y2)) return true;
    return false;
}
