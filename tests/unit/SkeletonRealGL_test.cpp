// Skeleton and vector sprites on a real driver: a vector square covers exactly its area in its colour, and
// a skeleton drawn at two times of its animation puts its arm where the pose says. With
// SKELETON_TEST_PICTURES set to a folder the pictures are written there as PNGs to look at.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DataFileBytes.h"
#include "RealGLFixture.h"
#include "SkeletonFixture.h"
#include "TestGameLink.h"
#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int SIZE = RealGL::SIZE;
using Picture = std::vector<uint32_t>;

class SkeletonRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        // Untextured draws sample the base texture: a white pixel bound straight through GL stands in for
        // "no texture".
        Graphics_ResetActiveTexture();
        glGenTextures(1, &m_White);
        glBindTexture(GL_TEXTURE_2D, m_White);
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
        TestGameLink_Install();
        Run_Room = nullptr;
        DataFile::Game game;
        game.sprites = {Kind("spr_skeleton", 2, SkeletonFixture::Payload()),
                        Kind("spr_square", 1, DataFile::VectorPayload(SkeletonFixture::Square(400)))};
        std::vector<uint8_t> bytes = Bytes(game);
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        testing::internal::CaptureStdout();
        m_loaded = ProcessChunks(data, uint32_t(bytes.size()));
        testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            Graphics::Flush();
            glDeleteTextures(1, &m_White);
            Sprite_FreeAll();
            FreeGameData();
            TestGameLink_Remove();
        }
        RealGL::Fixture::TearDown();
    }

    static DataFile::Sprite Kind(const char* name, uint32_t kind, std::vector<uint8_t> payload)
    {
        DataFile::Sprite s;
        s.name = name;
        s.kindForm = true;
        s.kind = kind;
        s.payload = std::move(payload);
        return s;
    }

    // Rows from the top, as the room sees them.
    static Picture Grab(const char* name)
    {
        Graphics::Flush();
        Picture p(SIZE * SIZE);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        Picture top(SIZE * SIZE);
        for (int y = 0; y < SIZE; y++)
            std::memcpy(&top[size_t(y) * SIZE], &p[size_t(SIZE - 1 - y) * SIZE], SIZE * 4);
        if (const char* folder = getenv("SKELETON_TEST_PICTURES")) {
            png_image image = {};
            image.version = PNG_IMAGE_VERSION;
            image.width = image.height = SIZE;
            image.format = PNG_FORMAT_RGBA;
            png_image_write_to_file(&image, (std::string(folder) + "/" + name + ".png").c_str(), 0, top.data(), 0,
                                    nullptr);
        }
        return top;
    }

    static uint32_t At(const Picture& p, int x, int y) { return p[size_t(y) * SIZE + size_t(x)] & 0xFFFFFFu; }

    bool m_loaded = false;
    GLuint m_White = 0;
};

TEST_F(SkeletonRealGL, AVectorSquareCoversExactlyItsArea)
{
    ASSERT_TRUE(m_loaded);
    Graphics::ClearAll(int(0xFF000000u));
    // 400 shape units are 20 pixels; at (10, 20) the square covers x 10..29, y 20..39.
    Sprite_Get(1)->Draw(0, 10, 20, 1, 1, 0, 0xFFFFFF, 1);
    Picture p = Grab("vector_square");
    int red = 0, other = 0;
    for (int y = 0; y < SIZE; y++) {
        for (int x = 0; x < SIZE; x++) {
            uint32_t c = At(p, x, y);
            bool inside = x >= 10 && x < 30 && y >= 20 && y < 40;
            // Full red through a white blend: (255 x 255 >> 8) x 256 >> 8 = 254, give or take the blend.
            if (inside && (c & 0xFF) >= 250 && (c >> 8) == 0) red++;
            if (!inside && c != 0) other++;
        }
    }
    EXPECT_EQ(red, 400);
    EXPECT_EQ(other, 0);
}

TEST_F(SkeletonRealGL, ASkeletonDrawnAtTwoTimesOfItsAnimation)
{
    ASSERT_TRUE(m_loaded);
    CSkeletonSprite* skeleton = Sprite_Get(0)->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    // At time 0 the arm (16 x 8, blue) lies to the right of the body (16 x 16, green); at 1 s it points up.
    Graphics::ClearAll(int(0xFF000000u));
    skeleton->DrawAnimationTime("wave", nullptr, 0.0f, 20, 40, 1, 1, 0, 0xFFFFFF, 1);
    Picture rest = Grab("skeleton_time0");
    Graphics::ClearAll(int(0xFF000000u));
    skeleton->DrawAnimationTime("wave", nullptr, 1.0f, 20, 40, 1, 1, 0, 0xFFFFFF, 1);
    Picture raised = Grab("skeleton_time1");
    // Body centred on (20, 30) in both.
    EXPECT_EQ(At(rest, 20, 30), 0x00FF00u);
    EXPECT_EQ(At(raised, 20, 30), 0x00FF00u);
    // The arm's middle: (20 + 5 + 8, 30) at rest, (25, 30 - 8) raised.
    EXPECT_EQ(At(rest, 33, 30), 0xFF0000u);
    EXPECT_EQ(At(raised, 33, 30), 0u);
    EXPECT_EQ(At(raised, 25, 21), 0xFF0000u);
    EXPECT_EQ(At(rest, 25, 19), 0u);
}

}  // namespace
