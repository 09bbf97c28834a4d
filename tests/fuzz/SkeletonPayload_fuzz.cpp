// SkeletonPayload_fuzz: libFuzzer target over the skeleton runtime's readers: the input is split into an
// atlas text and a skeleton text (the first byte gives the atlas share); what reads is posed, animated,
// mixed and asked for its bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "skeleton/Skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    size_t atlasLength = (size - 1) * data[0] / 255;
    const char* atlasText = reinterpret_cast<const char*>(data + 1);
    const char* json = atlasText + atlasLength;
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(atlasText, int(atlasLength), "", &error);
    SkelData* skeleton = SkelData_Read(json, int(size - 1 - atlasLength), atlas, &error);
    if (skeleton != nullptr) {
        Skeleton pose(skeleton);
        SkelStateData mixes(skeleton);
        SkelState state(&mixes);
        for (const SkelAnimation& animation : skeleton->animations) {
            mixes.SetMix(animation.name.c_str(), skeleton->animations.front().name.c_str(), 0.5f);
            state.SetAnimation(0, &animation, true);
            state.Update(0.3f);
            state.Apply(&pose);
        }
        for (const SkelSkin* skin : skeleton->skins) pose.SetSkinByName(skin->name.c_str());
        pose.SetSlotsToSetupPose();
        pose.UpdateWorldTransform();
        SkelBounds bounds;
        bounds.Update(pose);
        bounds.ContainsPoint(1, 1);
        bounds.IntersectsSegment(-100, -100, 100, 100);
        for (const SkelSlot& slot : pose.slots) {
            if (slot.attachment == nullptr) continue;
            float corners[8];
            if (slot.attachment->type == SKEL_REGION) Skel_RegionWorldVertices(*slot.attachment, pose.bones[0], corners);
        }
    }
    delete skeleton;
    SkelAtlas_Dispose(atlas);
    return 0;
}
