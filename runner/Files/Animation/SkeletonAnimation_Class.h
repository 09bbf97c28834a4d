// SkeletonAnimation_Class: skeleton sprites: the skeleton resource of a sprite (CSkeletonSprite), the
// per-instance skeleton state (CSkeletonInstance) with its animation, skins, attachments, bones and
// collision through bounding polygons, and their drawing through the vertex batch.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;
class CDS_List;
struct SkelAtlas;
struct SkelData;
struct SkelAttachment;
struct SkelAnimation;
struct Skeleton;
struct SkelBounds;
struct SkelState;
struct SkelStateData;

// The reader of skeleton files: the runtime's JSON reader is the data reader of the layer, kept as the
// atlas it reads against.
class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // Reads the payload of a data file's sprite record (data at record offset 92): the scrambled skeleton
    // text (J bytes), the scrambled atlas text (A bytes), the PNG of the atlas pages (T bytes). False when
    // the texts do not read, which leaves the sprite incomplete.
    bool LoadFromChunk(const uint8_t* data, int J, int A, int T, int textureWidth, int textureHeight);
    // A skeleton file "<dir><base>.json" with its atlas "<dir><base>.atlas".
    void LoadFromFile(const char* path);
    bool LoadFiles(const char* base, const char* dir);
    bool IsValid() const { return m_data != nullptr && m_atlas != nullptr; }
    const SkelData* GetData() const { return m_data; }

    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawAnimation(const char* animation, const char* skin, int frame, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha);
    void DrawAnimationTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                           float yscale, float angle, uint32_t colour, float alpha);
    void DrawCollision(const char* animation, int frame, float x, float y, float xscale, float yscale, float angle,
                       uint32_t colour);
    static void DrawSkeleton(const Skeleton* skeleton, uint32_t colour, float alpha);
    static void DrawBounds(const SkelBounds* bounds);

    void GetAnimationNames(CDS_List* list) const;
    void GetSkinNames(CDS_List* list) const;
    void GetSlotData(CDS_List* list) const;

private:
    SkelData* m_data = nullptr;
    SkelAtlas* m_atlas = nullptr;
};

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    CSkeletonInstance(const CSkeletonInstance& source);
    ~CSkeletonInstance();
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void SetAnimation(const char* name);
    void SetAnimationTrack(const char* name, int track);
    void ClearTrack(int track);
    void SetMix(const char* from, const char* to, float duration);
    void SetSkin(const char* name);
    void SetAttachment(const char* slot, const char* attachment);
    void CreateAttachmentFromSprite(const char* name, CSprite* sprite, int frame, float x, float y, float xscale,
                                    float yscale, float rotation);
    void CreateSpriteAttachment(const char* name, const char* pageName, int texture, int width, int height,
                                float uLeft, float vTop, float uRight, float vBottom, float x, float y, float xscale,
                                float yscale, float rotation);
    const char* GetAnimationName(int track) const;
    const char* GetSkinName() const;
    const char* GetAttachmentName(const char* slot) const;
    double GetAnimationDuration(const char* name) const;
    int GetFrameCount() const;
    void SetDrawCollision(bool on) { m_drawBounds = on; }
    bool GetDrawCollision() const { return m_drawBounds; }

    void Pose(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
    void PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle);

    // ---- Collisions against the bounding polygons of the pose (room pixels; rect {l, t, r, b})
    bool GetBoundingBox(int out[4], int frame, float x, float y, float xscale, float yscale, float angle);
    bool CollidePoint(int frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
    bool CollideLine(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                     float x2, float y2);
    bool CollideRectangle(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                          float x2, float y2);
    bool CollideEllipse(int frame, float x, float y, float xscale, float yscale, float angle, const int rect[4]);
    bool CollideSkeleton(int frame, float x, float y, float xscale, float yscale, float angle, CSkeletonInstance* other,
                         int otherFrame, float ox, float oy, float oxscale, float oyscale, float oangle);
    bool CollideSprite(int frame, float x, float y, float xscale, float yscale, float angle, const CSprite* sprite,
                       const int bbox[4], int spriteFrame, float sx, float sy, float sxscale, float syscale,
                       float sangle);

    // ---- Bones through ds maps
    bool GetBoneData(const char* bone, int map) const;
    bool SetBoneData(const char* bone, int map);
    bool GetBoneState(const char* bone, int map) const;
    bool SetBoneState(const char* bone, int map);

    const Skeleton* GetSkeleton() const { return m_skeleton; }
    Skeleton* GetSkeleton() { return m_skeleton; }
    const SkelBounds* GetBounds() const { return m_bounds; }
    int GetLastFrame() const { return m_lastFrame; }

private:
    void Init(const SkelData* data);
    void AddSpriteAttachment(SkelAttachment* attachment, SkelAtlas* atlas);

    int32_t m_lastFrame = 0;
    bool m_drawBounds = false;
    // Set by the first pose: until then the world transform has never been worked out.
    bool m_posed = false;
    bool m_boundsUpdated = false;
    float m_baseXScale = 1, m_baseYScale = 1;
    int32_t m_spriteAttachmentCount = 0;
    SkelAttachment** m_spriteAttachments = nullptr;
    SkelAtlas** m_spriteAttachmentAtlases = nullptr;
    Skeleton* m_skeleton = nullptr;
    SkelBounds* m_bounds = nullptr;
    const SkelAnimation* m_currentAnimation = nullptr;
    SkelState* m_state = nullptr;
    SkelStateData* m_stateData = nullptr;
    const SkelData* m_data = nullptr;
};

// The hooks of the runtime (page textures, file reading); set once before the first skeleton is read.
void Skeleton_InstallHooks();
