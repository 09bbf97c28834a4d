// Skeleton and vector sprites: the skeleton runtime (poses at times, mixing, bounds), skeleton and vector
// payloads read from data files written by tools/datafile, the per-instance skeleton state (animations,
// skins, attachments, bones, collisions), damaged payloads, and the builtins without a skeleton state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "DataFileBytes.h"
#include "ReportCapture.h"
#include "SkeletonFixture.h"
#include "TempSaveArea.h"
#include "TestGameLink.h"
#include "datafile/DataFile.h"
#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "skeleton/Skeleton.h"

namespace {

using namespace DataFile;

// ---------------------------------------------------------------------------------------------------
// The runtime on its own
// ---------------------------------------------------------------------------------------------------

struct Runtime {
    SkelAtlas* atlas = nullptr;
    SkelData* data = nullptr;
    std::string error;
    Runtime()
    {
        Skel_SetHooks(SkelHooks{});
        atlas = SkelAtlas_Read(SkeletonFixture::ATLAS, int(std::strlen(SkeletonFixture::ATLAS)), "", &error);
        if (atlas != nullptr)
            data = SkelData_Read(SkeletonFixture::JSON, int(std::strlen(SkeletonFixture::JSON)), atlas, &error);
    }
    ~Runtime()
    {
        delete data;
        SkelAtlas_Dispose(atlas);
    }
};

TEST(SkeletonRuntime, ReadsTheDataAndPosesBonesAtTimes)
{
    Runtime rt;
    ASSERT_NE(rt.data, nullptr) << rt.error;
    EXPECT_EQ(rt.data->bones.size(), 3u);
    EXPECT_EQ(rt.data->slots.size(), 4u);
    ASSERT_NE(rt.data->defaultSkin, nullptr);
    EXPECT_FLOAT_EQ(rt.data->FindAnimation("wave")->duration, 2.0f);
    const SkelAtlasRegion* arm = rt.atlas->FindRegion("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_FLOAT_EQ(arm->u, 0.5f);
    EXPECT_FLOAT_EQ(arm->v2, 0.5f);

    Skel_SetYDown(false);
    struct Case {
        const char* animation;
        float time;
        const char* bone;
        float worldX, worldY, worldRotation;
    };
    const Case cases[] = {
        {"wave", 0.0f, "arm", 5, 10, 0},    {"wave", 0.5f, "arm", 5, 10, 45},   {"wave", 1.0f, "arm", 5, 10, 90},
        {"wave", 1.5f, "arm", 5, 10, 45},   {"wave", 2.5f, "arm", 5, 10, 45},   {"walk", 0.5f, "arm", 10, 10, 0},
        {"walk", 0.25f, "body", 2.5f, 10, 0}, {"high", 0.3f, "arm", 5, 10, 90},
    };
    for (const Case& c : cases) {
        Skeleton skeleton(rt.data);
        Skel_ApplyAnimation(*rt.data->FindAnimation(c.animation), &skeleton, c.time, true, 1.0f);
        skeleton.UpdateWorldTransform();
        const SkelBone& bone = skeleton.bones[size_t(skeleton.FindBone(c.bone))];
        EXPECT_NEAR(bone.worldX, c.worldX, 1e-4) << c.animation << " at " << c.time;
        EXPECT_NEAR(bone.worldY, c.worldY, 1e-4) << c.animation << " at " << c.time;
        EXPECT_NEAR(bone.WorldRotation(), c.worldRotation, 1e-3) << c.animation << " at " << c.time;
    }
}

TEST(SkeletonRuntime, MixingBlendsFromThePreviousAnimationOverTheMixDuration)
{
    Runtime rt;
    ASSERT_NE(rt.data, nullptr) << rt.error;
    SkelStateData mixes(rt.data);
    ASSERT_TRUE(mixes.SetMix("low", "high", 1.0f));
    EXPECT_FALSE(mixes.SetMix("low", "nothing", 1.0f));
    Skeleton skeleton(rt.data);
    SkelState state(&mixes);
    const int arm = skeleton.FindBone("arm");
    state.SetAnimation(0, rt.data->FindAnimation("low"), true);
    state.Update(0.1f);
    state.Apply(&skeleton);
    EXPECT_NEAR(skeleton.bones[size_t(arm)].rotation, 0, 1e-4);
    state.SetAnimation(0, rt.data->FindAnimation("high"), true);
    const float expected[] = {22.5f, 45.0f, 67.5f, 90.0f, 90.0f};
    for (float angle : expected) {
        state.Update(0.25f);
        state.Apply(&skeleton);
        EXPECT_NEAR(skeleton.bones[size_t(arm)].rotation, angle, 1e-3);
    }
    // Without a mix the new animation takes over at once.
    SkelStateData none(rt.data);
    SkelState direct(&none);
    Skeleton other(rt.data);
    direct.SetAnimation(0, rt.data->FindAnimation("low"), true);
    direct.SetAnimation(0, rt.data->FindAnimation("high"), true);
    direct.Update(0.1f);
    direct.Apply(&other);
    EXPECT_NEAR(other.bones[size_t(arm)].rotation, 90, 1e-4);
}

TEST(SkeletonRuntime, DamagedTextsAreRefusedWithAReason)
{
    struct Case {
        std::string json, atlas;
    };
    std::string json = SkeletonFixture::JSON, atlas = SkeletonFixture::ATLAS;
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    const Case cases[] = {
        {"{\"bones\": [", atlas},
        {"[1, 2]", atlas},
        {replaced(json, "\"parent\": \"root\"", "\"parent\": \"nobody\""), atlas},
        {replaced(json, "\"bone\": \"arm\", \"attachment\"", "\"bone\": \"leg\", \"attachment\""), atlas},
        {replaced(json, "\"path\": \"arm_red\"", "\"path\": \"missing\""), atlas},
        {replaced(json, "-10, -10, 10, -10, 10, 10, -10, 10", "1, 2"), atlas},
        {replaced(json, "\"x\": 5", "\"x\": \"five\""), atlas},
        {json, "size: 32, 16\nskel.png\n"},
        {json, replaced(atlas, "xy: 16, 0", "xy: 16")},
        {json + "}", atlas},
    };
    for (const Case& c : cases) {
        std::string error;
        SkelAtlas* a = SkelAtlas_Read(c.atlas.data(), int(c.atlas.size()), "", &error);
        SkelData* d = a != nullptr ? SkelData_Read(c.json.data(), int(c.json.size()), a, &error) : nullptr;
        EXPECT_EQ(d, nullptr) << c.json.substr(0, 60);
        EXPECT_FALSE(error.empty());
        delete d;
        SkelAtlas_Dispose(a);
    }
}

TEST(SkeletonRuntime, PolygonsContainPointsAndCrossSegments)
{
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_TRUE(Skel_PolygonContains(square, 5, 5));
    EXPECT_FALSE(Skel_PolygonContains(square, 15, 5));
    EXPECT_TRUE(Skel_PolygonIntersectsSegment(square, -5, 5, 5, 5));
    EXPECT_TRUE(Skel_PolygonIntersectsSegment(square, 10, -5, 10, 20));  // along a side
    EXPECT_FALSE(Skel_PolygonIntersectsSegment(square, 2, 2, 8, 8));     // wholly inside
    EXPECT_FALSE(Skel_PolygonIntersectsSegment(square, 11, 0, 11, 10));
}

// ---------------------------------------------------------------------------------------------------
// Payloads in data files
// ---------------------------------------------------------------------------------------------------

Sprite KindSprite(const char* name, uint32_t kind, std::vector<uint8_t> payload)
{
    Sprite s;
    s.name = name;
    s.width = s.height = 20;
    s.right = s.bottom = 19;
    s.kindForm = true;
    s.kind = kind;
    s.payload = std::move(payload);
    return s;
}

Game PayloadGame()
{
    Game game;
    Sprite vector = KindSprite("spr_square", 1, VectorPayload(SkeletonFixture::Square()));
    vector.xorigin = 2;
    game.sprites = {KindSprite("spr_skeleton", 2, SkeletonFixture::Payload()), vector};
    return game;
}

size_t Record(const std::vector<uint8_t>& bytes, uint32_t i)
{
    return Get32(bytes, ChunkBody(bytes, "SPRT") + 4 + 4 * i);
}

class SkeletonSprites : public testing::Test {
protected:
    void SetUp() override
    {
        TestGameLink_Install();
        Run_ChainedGame = false;
        Run_Room = nullptr;
    }
    void TearDown() override
    {
        Unload();
        TestGameLink_Remove();
    }
    static void Unload()
    {
        Sprite_FreeAll();
        FreeGameData();
    }
    static bool Load(const std::vector<uint8_t>& bytes, std::string* console = nullptr)
    {
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        testing::internal::CaptureStdout();
        bool loaded = ProcessChunks(data, uint32_t(bytes.size()));
        std::string text = testing::internal::GetCapturedStdout();
        if (console != nullptr) *console = text;
        return loaded;
    }
    static CSkeletonSprite* Skeleton0()
    {
        CSprite* sprite = Sprite_Get(0);
        return sprite != nullptr ? sprite->GetSkeleton() : nullptr;
    }
};

TEST_F(SkeletonSprites, PayloadsAreReadIntoTheirSprites)
{
    ASSERT_TRUE(Load(Bytes(PayloadGame())));
    const CSprite* skeleton = Sprite_Get(0);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetKind(), 2);
    EXPECT_EQ(skeleton->GetNumFrames(), SPRITE_SKELETON_FRAMES);
    ASSERT_NE(skeleton->GetSkeleton(), nullptr);
    EXPECT_TRUE(skeleton->GetSkeleton()->IsValid());

    const CSprite* vector = Sprite_Get(1);
    EXPECT_EQ(vector->GetKind(), 1);
    EXPECT_EQ(vector->GetNumFrames(), 1);
    EXPECT_EQ(vector->GetVectorDefinitionCount(), 1);
    ASSERT_NE(vector->GetVectorTimeline(), nullptr);
    EXPECT_FLOAT_EQ(vector->GetVectorTimeline()->xmax, 20.0f);
    // Masks of the payload make the sprite's size; the record keeps its box and origin.
    EXPECT_EQ(vector->GetWidth(), 20);
    EXPECT_TRUE(vector->HasMasks());
    EXPECT_EQ(vector->GetMask(0)->size, 400u);
    EXPECT_EQ(vector->GetXOrigin(), 2);

    // Loading the same file image twice reads the scrambled texts twice alike.
    Sprite_FreeAll();
    std::vector<uint8_t> bytes(g_LoadedGame.data, g_LoadedGame.data + g_LoadedGame.size);
    FreeGameData();
    ASSERT_TRUE(Load(bytes));
    EXPECT_TRUE(Skeleton0()->IsValid());
}

// sprite_assign and sprite_merge refuse other kinds in one order: destination vector, source vector,
// destination skeleton, source skeleton.
TEST_F(SkeletonSprites, AssignAndMergeRefuseKindsInTheirOrder)
{
    ASSERT_TRUE(Load(Bytes(PayloadGame())));  // sprite 0 a skeleton, sprite 1 a vector
    Builtin_FreeAll();
    InitResourceFunctions();
    struct Case {
        const char* name;
        double to, from;
        const char* report;
    } cases[] = {
        {"sprite_assign", 0, 1, "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_assign", 1, 0,
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_merge", 0, 1, "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_merge", 0, 0,
         "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(ReportOf([&] { CallBuiltin(c.name, {Real(c.to), Real(c.from)}); }).find(c.report), std::string::npos)
            << c.name << " " << c.to << " " << c.from;
    }
    Builtin_FreeAll();
}

TEST_F(SkeletonSprites, DamagedPayloadsAreRefusedByName)
{
    const std::vector<uint8_t> good = Bytes(PayloadGame());
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* message;
    };
    const Case cases[] = {
        {"skeleton lengths past the file", [](std::vector<uint8_t>& b) { Put32(b, Record(b, 0) + 72, 0x7FFFFF00u); },
         "skeleton sprite spr_skeleton: its texts and texture do not fit"},
        {"vector definition count past the payload",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, 1) + 72 + 8, 0x10000000u); },
         "vector sprite spr_square: a count runs past the payload"},
        {"vector triangle index outside its points",
         [](std::vector<uint8_t>& b) {
             // tables word, version, count, type, id, 4 bounds, group count, 3 group counts, fill (2 words),
             // path: unused, fill, line, 5 counts, 4 fringe counts, 8 point floats, then the triangles.
             Put32(b, Record(b, 1) + 72 + 4 * (5 + 4 + 1 + 3 + 2 + 3 + 9 + 8), 9);
         },
         "a path index lies outside its point list"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string console;
        EXPECT_FALSE(Load(bytes, &console)) << c.what;
        EXPECT_NE(console.find("Damaged data file: "), std::string::npos) << c.what << "\n" << console;
        EXPECT_NE(console.find(c.message), std::string::npos) << c.what << "\n" << console;
        Unload();
    }

    // Skeleton texts that do not parse still give the sprite, without a usable skeleton; the game loads.
    std::vector<uint8_t> unparsed = good;
    unparsed[Record(unparsed, 0) + 92] ^= 0x55;
    std::string console;
    ASSERT_TRUE(Load(unparsed, &console)) << console;
    EXPECT_EQ(console.find("Damaged data file"), std::string::npos) << console;
    EXPECT_EQ(Sprite_Get(0)->GetKind(), 2);
    ASSERT_NE(Skeleton0(), nullptr);
    EXPECT_FALSE(Skeleton0()->IsValid());
    CSkeletonInstance empty(Skeleton0());
    EXPECT_STREQ(empty.GetSkinName(), "");
    Unload();

    // A kind of no known form is kept, with no frames.
    std::vector<uint8_t> unknown = good;
    Put32(unknown, Record(unknown, 0) + 64, 7);
    ASSERT_TRUE(Load(unknown));
    EXPECT_EQ(Sprite_Get(0)->GetKind(), 7);
    EXPECT_EQ(Sprite_Get(0)->GetNumFrames(), 0);
}

TEST_F(SkeletonSprites, AnInstanceStateSwitchesAnimationsSkinsAndAttachments)
{
    ASSERT_TRUE(Load(Bytes(PayloadGame())));
    CSkeletonInstance state(Skeleton0());
    EXPECT_STREQ(state.GetAnimationName(0), "wave");  // the first animation
    EXPECT_STREQ(state.GetAnimationName(5), "");
    EXPECT_STREQ(state.GetSkinName(), "default");
    EXPECT_EQ(state.GetFrameCount(), 60);  // 2 s at 30 frames a second
    state.SetAnimation("walk");
    EXPECT_STREQ(state.GetAnimationName(0), "walk");
    EXPECT_EQ(state.GetFrameCount(), 30);
    state.SetAnimation("nothing");
    EXPECT_STREQ(state.GetAnimationName(0), "walk");
    state.SetAnimationTrack("low", 1);
    EXPECT_STREQ(state.GetAnimationName(1), "low");
    state.ClearTrack(1);
    EXPECT_STREQ(state.GetAnimationName(1), "");
    // Any track the state's block of tracks can reach takes an animation.
    state.SetAnimationTrack("low", 1500);
    EXPECT_STREQ(state.GetAnimationName(1500), "low");
    state.SetAnimationTrack("low", INT32_MAX);
    EXPECT_STREQ(state.GetAnimationName(INT32_MAX), "");
    testing::internal::CaptureStdout();
    EXPECT_DOUBLE_EQ(state.GetAnimationDuration("wave"), 2.0);
    EXPECT_DOUBLE_EQ(state.GetAnimationDuration("nothing"), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: Could not find animation \"nothing\"\n");

    const SkelSlot& arm = state.GetSkeleton()->slots[1];
    const float defaultV = arm.attachment->uvs[1];
    state.SetSkin("red");
    EXPECT_STREQ(state.GetSkinName(), "red");
    ASSERT_NE(arm.attachment, nullptr);
    EXPECT_GT(arm.attachment->uvs[1], defaultV);  // the red arm lies lower on the page
    state.SetSkin("nothing");
    EXPECT_STREQ(state.GetSkinName(), "red");
    EXPECT_STREQ(state.GetAttachmentName("arm"), "arm");
    state.SetAttachment("arm", nullptr);
    EXPECT_STREQ(state.GetAttachmentName("arm"), "");
    state.SetAttachment("arm", "arm");
    EXPECT_STREQ(state.GetAttachmentName("arm"), "arm");
    state.SetAttachment("arm", "hitbox");  // no skin has a hitbox for the arm slot
    EXPECT_STREQ(state.GetAttachmentName("arm"), "arm");
    EXPECT_STREQ(state.GetAttachmentName("hand"), "");
    EXPECT_STREQ(state.GetAttachmentName("nothing"), "");
    // An attachment made at run time is found by name for any slot.
    state.CreateSpriteAttachment("patch", "spr_patch", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    state.SetAttachment("hand", "patch");
    EXPECT_STREQ(state.GetAttachmentName("hand"), "patch");
    CSkeletonInstance copy(state);
    EXPECT_STREQ(copy.GetAttachmentName("hand"), "patch");
    EXPECT_STREQ(copy.GetSkinName(), "red");
}

TEST_F(SkeletonSprites, PosesAdvanceByTheFramesBetweenThemAndBonesGoThroughMaps)
{
    ASSERT_TRUE(Load(Bytes(PayloadGame())));
    CSkeletonInstance state(Skeleton0());
    const int map = BuildDsMap(0);
    auto real = [&](const char* key) {
        Value k;
        Value_SetString(&k, key);
        const SMapEntry* entry = DsMapGet(map)->Find(&k);
        Value_Free(&k);
        return entry != nullptr ? Value_NumberOrZero(&entry->value) : -999.0;
    };
    // Frame of a 60-frame loop of 2 s -> the arm's angle; going from 59 to 1 runs forwards around the loop.
    const struct {
        int frame;
        double angle;
    } frames[] = {{0, 0}, {15, 45}, {30, 90}, {30, 90}, {45, 45}, {59, 3}, {1, 3}};
    for (const auto& f : frames) {
        state.Pose(f.frame, 100, 100, 1, 1, 0, nullptr);
        DsMapGet(map)->Clear();
        ASSERT_TRUE(state.GetBoneState("arm", map));
        EXPECT_NEAR(real("angle"), f.angle, 1e-3) << "frame " << f.frame;
        EXPECT_NEAR(real("worldX"), 105, 1e-3);
        EXPECT_NEAR(real("worldY"), 90, 1e-3);  // y down: the body is 10 above the root
    }
    EXPECT_FALSE(state.GetBoneState("nobody", map));
    EXPECT_FALSE(state.GetBoneState("arm", 99999));

    // Setup data read back, set and read again; the root's parent is the empty name.
    DsMapGet(map)->Clear();
    ASSERT_TRUE(state.GetBoneData("arm", map));
    EXPECT_EQ(real("length"), 20);
    EXPECT_EQ(real("x"), 5);
    DsMapGet(map)->Clear();
    DsMapAddRealDirect(map, "length", 33);
    DsMapAddRealDirect(map, "y", 2);
    ASSERT_TRUE(state.SetBoneData("arm", map));
    DsMapGet(map)->Clear();
    ASSERT_TRUE(state.GetBoneData("arm", map));
    EXPECT_EQ(real("length"), 33);
    EXPECT_EQ(real("y"), 2);
    EXPECT_EQ(real("x"), 5);

    // The bone's state set through a map holds until the next pose change.
    DsMapGet(map)->Clear();
    DsMapAddRealDirect(map, "x", 7);
    ASSERT_TRUE(state.SetBoneState("body", map));
    DsMapGet(map)->Clear();
    ASSERT_TRUE(state.GetBoneState("body", map));
    EXPECT_EQ(real("x"), 7);
    DestroyDsMap(map);
}

// Counts and values the data leaves open are read however large, keys in any order; a number is refused
// only past the float range and a skeleton only without bones. Loop and frame counts past the int range
// stop at its end or take the checked conversion's answer.
TEST_F(SkeletonSprites, TextsAreRefusedOnlyWhereAValueWouldFault)
{
    Skel_SetHooks(SkelHooks{});
    const std::string json = SkeletonFixture::JSON, atlas = SkeletonFixture::ATLAS;
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    // One past the count the reader once capped a list at.
    const int many = 65537;
    std::string keys = "{\"time\": 0}", regions, floats = "0";
    for (int i = 1; i < many; i++) {
        const std::string n = std::to_string(i);
        keys += ", {\"time\": " + n + ", \"angle\": " + n + "}";
        regions += "r" + n + "\n";
    }
    for (int i = 1; i < 4 * many; i++) floats += ", 0";
    const std::string hitbox = "-10, -10, 10, -10, 10, 10, -10, 10";
    const std::string unordered = "{\"time\": 3, \"angle\": 90}, {\"time\": 2";
    // A skinned mesh of three points, each moved by 65 bones.
    std::string skinned;
    for (int point = 0; point < 3; point++) {
        skinned += std::string(point == 0 ? "" : ", ") + "65";
        for (int bone = 0; bone < 65; bone++) skinned += ", " + std::to_string(bone % 3) + ", 0, 0, 0.01";
    }
    const std::string skinnedHitbox = "{\"type\": \"skinnedmesh\", \"path\": \"body\", \"uvs\": [0, 0, 1, 0, 1, 1], "
                                      "\"triangles\": [0, 1, 2], \"vertices\": [" + skinned + "]}";
    struct Case {
        const char* what;
        std::string json, atlas;
        bool read;
    };
    const Case cases[] = {
        {"a coordinate of 2e7", replaced(json, "\"x\": 5", "\"x\": 2e7"), atlas, true},
        {"a vertex at the float's top", replaced(json, hitbox, "-3.4e38, -10, 10, -10, 10, 10"), atlas, true},
        {"keys out of order", replaced(json, "{\"time\": 1, \"angle\": 90}, {\"time\": 2", unordered), atlas, true},
        {"a key before 0", replaced(json, "{\"time\": 0, \"angle\": 0}", "{\"time\": -1, \"angle\": 0}"), atlas, true},
        {"a second root", replaced(json, "\"parent\": \"body\", ", ""), atlas, true},
        {"many keys", "{\"bones\": [{\"name\": \"root\"}], \"animations\": {\"spin\": {\"bones\": {\"root\": "
                      "{\"rotate\": [" + keys + "]}}}}}", atlas, true},
        {"many atlas regions", json, atlas + regions, true},
        {"many numbers in a list", replaced(json, hitbox, floats), atlas, true},
        {"a region at the int range's end", json, replaced(atlas, "xy: 16, 0", "xy: 2147483647, 0"), true},
        {"a point of 65 bones",
         replaced(json, "{\"type\": \"boundingbox\", \"vertices\": [" + hitbox + "]}", skinnedHitbox), atlas, true},
        {"a region past the int range", json, replaced(atlas, "xy: 16, 0", "xy: 2147483648, 0"), false},
        {"a coordinate past the float range", replaced(json, "\"x\": 5", "\"x\": 3.5e38"), atlas, false},
        {"a vertex past the float range", replaced(json, hitbox, "1e39, -10, 10, -10, 10, 10"), atlas, false},
        {"no bones", "{\"bones\": []}", atlas, false},
    };
    for (const Case& c : cases) {
        std::string error;
        SkelAtlas* a = SkelAtlas_Read(c.atlas.data(), int(c.atlas.size()), "", &error);
        SkelData* d = a != nullptr ? SkelData_Read(c.json.data(), int(c.json.size()), a, &error) : nullptr;
        EXPECT_EQ(d != nullptr, c.read) << c.what << ": " << error;
        if (d != nullptr && std::string(c.what) == "keys out of order") {
            // Keys at 0, 3 and 2 s: the duration is the latest key, and at 1.5 s the pose is halfway
            // between the first two.
            const SkelAnimation* wave = d->FindAnimation("wave");
            EXPECT_FLOAT_EQ(wave->duration, 3.0f);
            Skeleton pose(d);
            Skel_ApplyAnimation(*wave, &pose, 1.5f, false, 1.0f);
            EXPECT_NEAR(pose.bones[size_t(pose.FindBone("arm"))].rotation, 45.0f, 1e-3);
        }
        if (d != nullptr && std::string(c.what) == "many keys")
            EXPECT_EQ(d->animations[0].timelines[0].times.size(), size_t(many));
        delete d;
        SkelAtlas_Dispose(a);
    }

    // An animation of 1e-38 s loops more often in 1 s than an int counts.
    const std::string blink = "{\"bones\": [{\"name\": \"root\"}], \"animations\": {\"blink\": {\"bones\": "
                              "{\"root\": {\"rotate\": [{\"time\": 1e-38, \"angle\": 0}]}}}}}";
    std::string error;
    SkelData* d = SkelData_Read(blink.data(), int(blink.size()), nullptr, &error);
    ASSERT_NE(d, nullptr) << error;
    static int loops;
    loops = 0;
    SkelStateData mixes(d);
    SkelState state(&mixes);
    state.listener = [](SkelState*, int, SkelEventType type, int count) {
        if (type == SKEL_EVENT_COMPLETE) loops = count;
    };
    state.SetAnimation(0, d->FindAnimation("blink"), true);
    state.Update(1.0f);
    EXPECT_EQ(loops, INT32_MAX);
    delete d;

    // A 3e38 s animation has more frames than an int holds: no count, and posing does not advance it.
    ASSERT_TRUE(Load(Bytes([&] {
        Game game;
        game.sprites = {KindSprite("spr_skeleton", 2,
                                   SkeletonFixture::Payload(replaced(json, "{\"time\": 2, \"angle\": 0}",
                                                                     "{\"time\": 3e38, \"angle\": 0}")))};
        return game;
    }())));
    CSkeletonInstance instance(Skeleton0());
    EXPECT_EQ(instance.GetFrameCount(), INT32_MIN);
    instance.Pose(15, 100, 100, 1, 1, 0, nullptr);
}

TEST_F(SkeletonSprites, CollisionsGoThroughTheBoundingBoxes)
{
    ASSERT_TRUE(Load(Bytes(PayloadGame())));
    CSkeletonInstance a(Skeleton0());
    a.SetAnimation("walk");
    int box[4] = {};
    // Never posed: no box yet.
    EXPECT_FALSE(a.GetBoundingBox(box, 0, 100, 100, 1, 1, 0));
    a.Pose(0, 100, 100, 1, 1, 0, nullptr);
    ASSERT_TRUE(a.GetBoundingBox(box, 0, 100, 100, 1, 1, 0));
    EXPECT_EQ((std::vector<int>{box[0], box[1], box[2], box[3]}), (std::vector<int>{90, 80, 110, 100}));

    struct Case {
        const char* what;
        bool hit;
        bool (*test)(CSkeletonInstance&);
    };
    const Case cases[] = {
        {"point inside", true, [](CSkeletonInstance& s) { return s.CollidePoint(0, 100, 100, 1, 1, 0, 100, 90); }},
        {"point below", false, [](CSkeletonInstance& s) { return s.CollidePoint(0, 100, 100, 1, 1, 0, 100, 105); }},
        {"point at half walk", true,
         [](CSkeletonInstance& s) { return s.CollidePoint(15, 100, 100, 1, 1, 0, 114, 90); }},
        {"line across", true,
         [](CSkeletonInstance& s) { return s.CollideLine(0, 100, 100, 1, 1, 0, 80, 90, 120, 90); }},
        {"line beside", false,
         [](CSkeletonInstance& s) { return s.CollideLine(0, 100, 100, 1, 1, 0, 80, 70, 120, 70); }},
        {"rectangle crossed only by its diagonal", true,
         [](CSkeletonInstance& s) { return s.CollideRectangle(0, 100, 100, 1, 1, 0, 85, 75, 115, 105); }},
        {"rectangle apart", false,
         [](CSkeletonInstance& s) { return s.CollideRectangle(0, 100, 100, 1, 1, 0, 0, 0, 10, 10); }},
        {"ellipse over the box", true,
         [](CSkeletonInstance& s) {
             const int r[4] = {95, 85, 105, 95};
             return s.CollideEllipse(0, 100, 100, 1, 1, 0, r);
         }},
        {"ellipse apart", false,
         [](CSkeletonInstance& s) {
             const int r[4] = {0, 0, 10, 10};
             return s.CollideEllipse(0, 100, 100, 1, 1, 0, r);
         }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(a), c.hit) << c.what;

    CSkeletonInstance b(Skeleton0());
    b.SetAnimation("walk");
    EXPECT_TRUE(a.CollideSkeleton(0, 100, 100, 1, 1, 0, &b, 0, 105, 95, 1, 1, 0));
    EXPECT_FALSE(a.CollideSkeleton(0, 100, 100, 1, 1, 0, &b, 0, 200, 200, 1, 1, 0));
    // A polygon wholly inside the other's, with no edge crossing, is not found.
    EXPECT_FALSE(a.CollideSkeleton(0, 100, 100, 1, 1, 0, &b, 0, 100, 95, 0.5f, 0.5f, 0));

    // Against the vector sprite's mask (20 x 20 solid, origin 2, 0).
    const CSprite* square = Sprite_Get(1);
    const int near[4] = {95, 85, 114, 104};
    EXPECT_TRUE(a.CollideSprite(0, 100, 100, 1, 1, 0, square, near, 0, 97, 85, 1, 1, 0));
    const int far[4] = {195, 185, 214, 204};
    EXPECT_FALSE(a.CollideSprite(0, 100, 100, 1, 1, 0, square, far, 0, 197, 185, 1, 1, 0));
}

TEST(VectorPayload, RunLengthMasksAndGradients)
{
    CSprite sprite;
    sprite.SetFrames(2, 3, 0, 0, 1);
    const uint8_t runs[] = {0x85, 0x00};  // six 1s, then one 0: seven bytes for a 2 x 3 mask
    const uint8_t* blocks[] = {runs};
    uint32_t sizes[] = {2};
    EXPECT_FALSE(sprite.LoadMasksRLE(blocks, sizes, 1));
    sizes[0] = 1;
    ASSERT_TRUE(sprite.LoadMasksRLE(blocks, sizes, 1));
    EXPECT_EQ(std::vector<uint8_t>(sprite.GetMask(0)->data, sprite.GetMask(0)->data + 6),
              std::vector<uint8_t>(6, 1));

    SVectorGradientStop stops[] = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
    SVectorFillGradient gradient = {};
    gradient.stopCount = 2;
    gradient.stops = stops;
    // w = 128: each channel (b x 128 >> 8) + (a x 128 >> 8), so the opaque alphas give 254.
    EXPECT_EQ(VectorGradient_GetColour(&gradient, 128), 0xFE7F007Fu);
    EXPECT_EQ(VectorGradient_GetColour(&gradient, 300), 0xFFFF0000u);
    stops[0].ratio = 10;
    EXPECT_EQ(VectorGradient_GetColour(&gradient, 5), 0xFF0000FFu);
    EXPECT_EQ(VectorGradient_GetColour(nullptr, 5), 0u);
}

// A placement is 100 bytes: a last frame of many placements, with no masks after it, still reads.
TEST(VectorPayload, LastFrameOfManyPlacementsWithoutMasks)
{
    DataFile::VectorSprite v = SkeletonFixture::Square();
    v.masks.clear();
    v.maskWidth = v.maskHeight = 0;
    v.frames[0].placements.assign(8, DataFile::VectorPlacement{});
    std::vector<uint8_t> payload = DataFile::VectorPayload(v);
    CSprite sprite;
    const char* error = "";
    ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;
    EXPECT_EQ(sprite.GetVectorTimeline()->frames[0].placementCount, 8);
    EXPECT_EQ(sprite.GetWidth(), 20);
}

// Large sizes are read as they are: a timeline two million pixels wide, a mask of more than 2^26 bytes.
// Only a bound that no int holds once truncated is refused.
TEST(VectorPayload, LargeSizesAreRead)
{
    DataFile::VectorSprite wide = SkeletonFixture::Square();
    wide.masks.clear();
    wide.maskWidth = wide.maskHeight = 0;
    wide.bounds = {0, 40000000, 0, 400};  // shape units: 2,000,000 x 20 pixels
    std::vector<uint8_t> payload = DataFile::VectorPayload(wide);
    CSprite sprite;
    const char* error = "";
    ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;
    EXPECT_EQ(sprite.GetWidth(), 2000000);
    EXPECT_EQ(sprite.GetBBox()[2], 2000000);

    wide.bounds = {-3e10f, 400, 0, 400};  // 1.5e9 pixels left of the origin
    payload = DataFile::VectorPayload(wide);
    CSprite far;
    ASSERT_TRUE(far.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;
    EXPECT_EQ(far.GetBBox()[0], int32_t(-3e10f * 0.05f));  // about -1.5e9

    const float outside[] = {-5e10f, std::nanf(""), INFINITY};  // 2.5e9 pixels, and no number at all
    for (float bound : outside) {
        wide.bounds = {bound, 400, 0, 400};
        payload = DataFile::VectorPayload(wide);
        CSprite beyond;
        EXPECT_FALSE(beyond.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << bound;
        EXPECT_STREQ(error, "the timeline's bounds are not a size a sprite can have");
    }

    DataFile::VectorSprite masked = SkeletonFixture::Square(8200 * 20);
    masked.masks = {std::vector<uint8_t>(size_t(8200) * 8200, 0)};
    payload = DataFile::VectorPayload(masked);
    CSprite big;
    ASSERT_TRUE(big.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;
    ASSERT_EQ(big.GetMaskCount(), 1);
    EXPECT_EQ(big.GetMask(0)->size, 8200u * 8200u);
}

// Payloads that read whole although they look odd: numbers that are not finite where nothing turns them
// into an integer, fill and line indices below -1 (no fill, no line), more fringe offsets than points, and
// run-length masks that stop short (the rest of the mask stays empty).
TEST(VectorPayload, OddButSoundPayloadsAreRead)
{
    struct Case {
        const char* what;
        void (*change)(DataFile::VectorSprite&);
    };
    const Case cases[] = {
        {"a fill point that is no number", [](DataFile::VectorSprite& v) {
             v.definitions[0].groups[0].paths[0].fillPoints[0] = std::nanf("");
         }},
        {"an infinite placement matrix and frame bound", [](DataFile::VectorSprite& v) {
             v.frames[0].placements[0].matrix[0] = INFINITY;
             v.frames[0].bounds[1] = -INFINITY;
         }},
        {"fill and line indices below -1", [](DataFile::VectorSprite& v) {
             v.definitions[0].groups[0].paths[0].fillStyle = -2;
             v.definitions[0].groups[0].paths[0].lineColour = -7;
         }},
        {"more fringe offsets than points", [](DataFile::VectorSprite& v) {
             DataFile::VectorPath& path = v.definitions[0].groups[0].paths[0];
             path.fillFringeEdges = {0, 1};
             path.fillFringeOffsets.assign(2 * 6, 0.5f);
         }},
        {"a mask whose runs stop short", [](DataFile::VectorSprite& v) { v.masks[0] = {1, 0, 1, 0}; }},
    };
    for (const Case& c : cases) {
        DataFile::VectorSprite v = SkeletonFixture::Square();
        c.change(v);
        std::vector<uint8_t> payload = DataFile::VectorPayload(v);
        CSprite sprite;
        const char* error = "";
        if (!sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) {
            ADD_FAILURE() << c.what << ": " << error;
            continue;
        }
        EXPECT_EQ(sprite.GetNumFrames(), 1) << c.what;
        EXPECT_EQ(sprite.GetWidth(), 20) << c.what;
    }

    DataFile::VectorSprite shortMask = SkeletonFixture::Square();
    shortMask.masks[0] = {1, 0, 1, 0};  // four runs, which could cover 512 bytes
    std::vector<uint8_t> payload = DataFile::VectorPayload(shortMask);
    CSprite sprite;
    const char* error = "";
    ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;
    ASSERT_EQ(sprite.GetMaskCount(), 1);
    const SSpriteMask* mask = sprite.GetMask(0);
    ASSERT_EQ(mask->size, 400u);
    EXPECT_EQ(std::count(mask->data, mask->data + 400, 1), 2);
    EXPECT_EQ(mask->data[2], 1);
    EXPECT_EQ(mask->data[3], 0);

    // Fewer fringe offsets than points leave edges whose textured fringe would read past the offsets.
    DataFile::VectorSprite few = SkeletonFixture::Square();
    few.definitions[0].groups[0].paths[0].fillFringeEdges = {0, 1};
    few.definitions[0].groups[0].paths[0].fillFringeOffsets = {0.5f, 0.5f};
    payload = DataFile::VectorPayload(few);
    CSprite refused;
    EXPECT_FALSE(refused.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error));
    EXPECT_STREQ(error, "a path has fringe edges without one fringe offset per point");
}

// Masks of a size with no pixels hold no bytes and load; a size whose product is negative is refused.
TEST(VectorPayload, MasksOfASizeWithNoPixelsLoad)
{
    struct Case {
        int32_t width, height;
        bool loads;
    };
    const Case cases[] = {{0, 20, true}, {20, 0, true}, {0, 0, true}, {-1, 20, false}};
    for (const Case& c : cases) {
        DataFile::VectorSprite v = SkeletonFixture::Square();
        v.maskWidth = c.width;
        v.maskHeight = c.height;
        v.masks = {{}, {}};
        std::vector<uint8_t> payload = DataFile::VectorPayload(v);
        CSprite sprite;
        const char* error = "";
        const bool loaded = sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error);
        ASSERT_EQ(loaded, c.loads) << c.width << " x " << c.height << ": " << error;
        if (!loaded) {
            EXPECT_STREQ(error, "the collision masks are of a size that cannot be");
            continue;
        }
        EXPECT_EQ(sprite.GetWidth(), c.width);
        EXPECT_EQ(sprite.GetHeight(), c.height);
        EXPECT_TRUE(sprite.HasMasks());
        ASSERT_EQ(sprite.GetMaskCount(), 2);
        EXPECT_EQ(sprite.GetMask(1)->size, 0u);
    }
}

// A mask whose runs, each at most 128 bytes, could never cover its width x height is refused before any
// mask is made: otherwise two words of a few-byte payload would make blocks of up to 2 GiB each.
TEST(VectorPayload, MasksTheirRunsCannotCoverAreRefusedBeforeTheyAreMade)
{
    struct Case {
        int32_t side;
        std::vector<uint8_t> mask;
        bool loads;
    };
    const Case cases[] = {
        {46340, {}, false},                                      // 2^31 bytes less a little, from no runs
        {20, std::vector<uint8_t>(size_t(3 * 128), 1), false},   // three full runs: 384 of 400 bytes
        {20, std::vector<uint8_t>(size_t(3 * 128 + 1), 1), true}, // four runs could cover it
    };
    for (const Case& c : cases) {
        DataFile::VectorSprite v = SkeletonFixture::Square();
        v.maskWidth = v.maskHeight = c.side;
        v.masks = {c.mask, c.mask};
        std::vector<uint8_t> payload = DataFile::VectorPayload(v);
        CSprite sprite;
        const char* error = "";
        const bool loaded = sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error);
        ASSERT_EQ(loaded, c.loads) << c.side << " with " << c.mask.size() << " mask bytes";
        if (!loaded) {
            EXPECT_STREQ(error, "a run-length mask does not expand to its size");
            EXPECT_FALSE(sprite.HasMasks());
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Builtins without a skeleton state
// ---------------------------------------------------------------------------------------------------

TEST(SkeletonBuiltins, WithoutASkeletonStateTheyDoNothing)
{
    Builtin_FreeAll();
    InitGraphicFunctions();
    EXPECT_EQ(CallBuiltin("skeleton_animation_set", {Text("walk")}).Real(), -1.0);
    EXPECT_EQ(CallBuiltin("skeleton_animation_get", {}).Text(), "");
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_duration", {Text("walk")}).Real(), 0.0);
    EXPECT_EQ(CallBuiltin("skeleton_bone_state_get", {Text("arm"), Real(0)}).Real(), -1.0);
    EXPECT_EQ(CallBuiltin("draw_skeleton", {Real(0), Text("a"), Text("b"), Real(0), Real(0), Real(0), Real(1), Real(1),
                                            Real(0), Real(0), Real(1)})
                  .Real(),
              -1.0);
    Builtin_FreeAll();
}

}  // namespace

class VectorFiles : public TempSaveArea {
protected:
    void TearDown() override
    {
        Sprite_FreeAll();
        TempSaveArea::TearDown();
    }
};

// sprite_add reads a ".kjs" file (any case) as a vector sprite; the alpha form and damaged files do not.
TEST_F(VectorFiles, AddedKjsFilesAreVectorSprites)
{
    std::vector<uint8_t> payload = DataFile::VectorPayload(SkeletonFixture::Square());
    WriteRaw(SaveDir() + "square.KJS", std::string(payload.begin(), payload.end()));
    WriteRaw(SaveDir() + "broken.kjs", "not a vector sprite");
    testing::internal::CaptureStdout();
    int square = Sprite_Add("square.KJS", 1, true, true, false, true, 3, 4);
    int broken = Sprite_Add("broken.kjs", 1, true, true, false, true, 0, 0);
    int alpha = Sprite_AddAlpha("square.KJS", 1, true, true, 0, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(square, 0);
    EXPECT_EQ(broken, -1);
    EXPECT_EQ(alpha, -1);  // not an image
    EXPECT_EQ(Sprite_Count(), 1);
    const CSprite* sprite = Sprite_Get(square);
    EXPECT_EQ(sprite->GetKind(), 1);
    EXPECT_EQ(sprite->GetVectorDefinitionCount(), 1);
    EXPECT_EQ(sprite->GetWidth(), 20);
    EXPECT_EQ(sprite->GetXOrigin(), 3);
    EXPECT_EQ(sprite->GetYOrigin(), 4);
}

// A skeleton file added at run time is found beside its atlas and page wherever the image reader would
// find it: in the save area, else in the bundle.
TEST_F(VectorFiles, AddedSkeletonFilesAreFoundInTheSaveAreaAndTheBundle)
{
    std::vector<uint8_t> page = SkeletonFixture::PagePNG();
    for (const std::string& dir : {SaveDir(), root + "/assets/"}) {
        const char* base = dir == SaveDir() ? "saved" : "bundled";
        WriteRaw(dir + base + ".json", SkeletonFixture::JSON);
        WriteRaw(dir + base + ".atlas", SkeletonFixture::ATLAS);
        WriteRaw(dir + "skel.png", std::string(page.begin(), page.end()));
    }
    testing::internal::CaptureStdout();
    int saved = Sprite_Add("saved.json", 1, false, false, false, true, 0, 0);
    int bundled = Sprite_Add("bundled.json", 1, false, false, false, true, 0, 0);
    bool replaced = Sprite_Replace(saved, "bundled.json", 1, false, false, false, true, 0, 0);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("First region name: body"), std::string::npos) << console;
    EXPECT_EQ(console.find("cannot read"), std::string::npos) << console;
    for (int index : {saved, bundled}) {
        const CSprite* sprite = Sprite_Get(index);
        ASSERT_NE(sprite, nullptr) << index;
        EXPECT_EQ(sprite->GetKind(), 2) << index;
        ASSERT_NE(sprite->GetSkeleton(), nullptr);
        EXPECT_TRUE(sprite->GetSkeleton()->IsValid());
    }
    EXPECT_TRUE(replaced);

    // A font made from a skeleton sprite has no frame images to take characters from.
    int font = Font_AddSprite(saved, 32, false, 0);
    ASSERT_NE(Font_Get(font), nullptr);
    EXPECT_LE(Font_Get(font)->GetGlyphCount(), 1);
    EXPECT_TRUE(Font_ReplaceSprite(font, bundled, 65, true, 0));
    Font_FreeAll();
}

// A page whose name climbs out of the save area is found in neither place and is not read from where it
// points: the page keeps the size its atlas gives and has no texture.
TEST_F(VectorFiles, AnAtlasPageOutsideTheSaveAreaHasNoTexture)
{
    std::vector<uint8_t> page = SkeletonFixture::PagePNG();  // 32 x 16
    WriteRaw(SaveDir() + "../outside.png", std::string(page.begin(), page.end()));
    std::string atlas = SkeletonFixture::ATLAS;
    atlas.replace(atlas.find("skel.png\nsize: 32, 16"), std::strlen("skel.png\nsize: 32, 16"),
                  "../outside.png\nsize: 64, 64");
    WriteRaw(SaveDir() + "climb.json", SkeletonFixture::JSON);
    WriteRaw(SaveDir() + "climb.atlas", atlas);
    testing::internal::CaptureStdout();
    int climb = Sprite_Add("climb.json", 1, false, false, false, true, 0, 0);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("First page name: ../outside.png, size: 64, 64\n"), std::string::npos) << console;
    ASSERT_NE(Sprite_Get(climb), nullptr);
    ASSERT_NE(Sprite_Get(climb)->GetSkeleton(), nullptr);
    EXPECT_TRUE(Sprite_Get(climb)->GetSkeleton()->IsValid());
}
