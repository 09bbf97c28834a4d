// DrawCapture: a test fixture over the recording GL layer that keeps the vertices of every batch draw, so
// that tests can check what each drawing operation put into the vertex batch.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "RecordingGL.h"

namespace DrawCapture {

struct Draw {
    GLenum mode;
    int count;
    std::vector<uint8_t> bytes;     // vertices x 36 bytes from the batch store: read with the stride of the draw
    std::vector<uint16_t> indices;  // of an indexed draw: the vertex of each of its count places

    // The vertex at place i of the draw, through the indices of an indexed draw.
    template <typename V>
    const V& At(int i) const
    {
        return reinterpret_cast<const V*>(bytes.data())[indices.empty() ? i : indices[static_cast<size_t>(i)]];
    }
};

inline std::vector<Draw>& Draws()
{
    static std::vector<Draw> draws;
    return draws;
}

// A draw from a first vertex is one run of a batch of 3-D (36-byte) vertices drawn on its own.
inline void CaptureDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    Draw draw{mode, count, std::vector<uint8_t>(static_cast<size_t>(count) * 36), {}};
    std::memcpy(draw.bytes.data(), static_cast<const uint8_t*>(Graphics::BatchData()) + static_cast<size_t>(first) * 36,
                draw.bytes.size());
    Draws().push_back(draw);
}

// Quads are drawn through the shared index table: indices is a byte offset into it when the index buffer
// is bound, else a pointer into it.
inline void CaptureDrawElements(GLenum mode, GLsizei count, GLenum, const void* indices)
{
    const uint16_t* table = Graphics::QuadIndexTable();
    uintptr_t address = reinterpret_cast<uintptr_t>(indices);
    uintptr_t start = reinterpret_cast<uintptr_t>(table);
    const uint16_t* first = address >= start ? static_cast<const uint16_t*>(indices) : table + address / 2;
    Draw draw{mode, count, {}, std::vector<uint16_t>(first, first + count)};
    int vertices = 0;
    for (uint16_t index : draw.indices) vertices = std::max(vertices, index + 1);
    draw.bytes.resize(static_cast<size_t>(vertices) * 36);
    std::memcpy(draw.bytes.data(), Graphics::BatchData(), draw.bytes.size());
    Draws().push_back(draw);
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingGL::Install();
        g_GL.DrawArrays = &CaptureDrawArrays;
        g_GL.DrawElements = &CaptureDrawElements;
        Graphics::SetInitialised();
        Graphics::ResetState();
        Graphics::ResetBatch();
        g_RenderStateManager = CRenderStateManager();
        g_RenderStateManager.Flush();
        g_GraphicsDisplay.mode3D = false;
        g_GraphicsDisplay.depth = 0.0f;
        TargetYSign = 1;
        BuildBuiltinShaders();
        Draw_ResetState();
        Draw_SetCirclePrecision(24);
        Draws().clear();
    }

    void TearDown() override
    {
        Graphics::ResetBatch();
        ResetBuiltinShaders();
        Shader_DeleteAll();
        Draws().clear();
    }

    // Draws what the batch holds and returns every draw made since the test began.
    static const std::vector<Draw>& Flushed()
    {
        Graphics::Flush();
        return Draws();
    }
};

}  // namespace DrawCapture
