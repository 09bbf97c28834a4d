// Function_Surface: the surface builtins of the graphics group: creating, resizing and freeing off-screen
// render targets, drawing into and with them, reading their pixels back, copying between them and saving
// them as PNG files. A surface id that names nothing is reported, never followed.
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

namespace {


// Each builtin here unpacks its script arguments into a surface id, floats and colours and hands
// them to the graphics core, which does the actual work. Most drawing, saving and copying goes
// through SurfaceArg, which rounds the id and stops the call when it names no surface; the others
// pass the id on or check it themselves. Pixel reads, saves and copies then go from the id to its
// GL texture through SurfaceTexture. Apart from the resize, the functions ignore argc, so an index
// used in a body must stay below the count in its table record. GraphicsFamily_AddSurfaces
// registers that table.
constexpr int SURFACE_MAX_RESIZE = 8192;

// A surface id argument (rounded) that names a surface; false after the report when it does not.
bool SurfaceArg(const Value* a, int i, int* id)
{
    *id = Arg_Nearest(a, i);
    // The id is written before the test, so it is set on failure too; callers must go by the
    // return value.
    if (GR_Surface_Exists(*id)) return true;
    ShowErrorReport("Trying to use non-existing surface.", false);
    return false;
}

// The GL texture behind a surface (null when it has none).
SGLTexture* SurfaceTexture(int id)
{
    SSurface* surface = GR_Surface_Get(id);
    // Two steps: the surface gives its texture id, and the texture table gives the GL texture.
    // Callers pass the pointer on without testing it, so a null reaches the Graphics:: routines.
    return surface != nullptr ? GR_Texture_GetGLTexture(surface->textureId) : nullptr;
}

// The sizes are tested in single precision and handed to the graphics core truncated, so a size
// between 0 and 1 passes the test and makes a surface of size 0.
void F_SurfaceCreate(Value* result, CInstance*, CInstance*, int, Value* a)
{
    float width = Arg_Single(a, 0), height = Arg_Single(a, 1);
    // Written as a negated "greater than" so that NaN, which fails every comparison, is refused as
    // well; a test for "<= 0" would let it through. The result is left as it was.
    if (!(width > 0 && height > 0)) {
        ShowErrorReport("Invalid surface dimensions", false);
        return;
    }
    // The fraction is dropped, not rounded: 640.9 by 480.2 asks for 640 by 480.
    Value_SetReal(result, GR_Surface_Create(Real_TruncOrZero(width), Real_TruncOrZero(height), -1));
}

void F_SurfaceCreateExt(Value* result, CInstance*, CInstance*, int, Value*)
{
    // The arguments are not looked at: every call is reported and gives -1.
    ShowErrorReport("surface_create_ext() not supported", false);
    Value_SetReal(result, -1.0);
}

// The application surface is resized by the frame, from the size asked for here.
void F_SurfaceResize(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    // Too many arguments are reported but the resize still goes on with the first three; too few
    // must return, because a[2] is read below.
    if (argc != 3) {
        ShowErrorReport("Invalid argument count", false);
        if (argc < 3) return;
    }
    // The kinds are tested first because the next step reads the real field directly.
    if (!Value_IsReal(&a[0]) || !Value_IsReal(&a[1]) || !Value_IsReal(&a[2])) {
        ShowErrorReport("Invalid arguments", false);
        return;
    }
    double w = a[1].real, h = a[2].real;
    // The range is tested on the doubles, before truncation, so the conversion to int below cannot
    // overflow, and NaN is refused. 8192 passes, while 8192.5 is refused although it would
    // truncate to 8192.
    if (!(w > 0 && w <= SURFACE_MAX_RESIZE && h > 0 && h <= SURFACE_MAX_RESIZE)) {
        ShowErrorReport("Invalid surface dimensions", false);
        return;
    }
    // The id is truncated here but rounded by SurfaceArg: 2.7 means surface 2 for a resize and
    // surface 3 for draw_surface.
    int id = Arg_Trunc(a, 0), width = Arg_Trunc(a, 1), height = Arg_Trunc(a, 2);
    // This comes before the existence test, so the request is recorded whether or not the surface
    // exists at the moment. Here 1 means the request was stored, not that the size has changed; a
    // later request overwrites one still pending.
    if (id == g_ApplicationSurface) {
        Run_ApplicationSurface.pendingWidth = width;
        Run_ApplicationSurface.pendingHeight = height;
        Run_ApplicationSurface.resizePending = true;
        Value_SetReal(result, 1.0);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        ShowErrorReport("Surface does not exist", false);
        return;
    }
    // When the core refuses, the result is not written and keeps what the caller put there.
    if (GR_Surface_Resize(id, width, height)) Value_SetReal(result, 1.0);
}

void F_SurfaceFree(Value*, CInstance*, CInstance*, int, Value* a) { GR_Surface_Free(Arg_Nearest(a, 0), false); }

void F_SurfaceExists(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // Unlike SurfaceArg this makes no report, so a script can test an id quietly before using it.
    Value_SetReal(result, GR_Surface_Exists(Arg_Nearest(a, 0)) ? 1.0 : 0.0);
}

void F_SurfaceGetWidth(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, GR_Surface_GetWidth(Arg_Nearest(a, 0)));
}

void F_SurfaceGetHeight(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, GR_Surface_GetHeight(Arg_Nearest(a, 0)));
}

// The surface's texture id travels as a pointer value, like every texture handle.
void F_SurfaceGetTexture(Value* result, CInstance*, CInstance*, int, Value* a)
{
    int texture = GR_Surface_GetTexture(Arg_Nearest(a, 0));
    // The pointer only carries the number: texture 5 becomes the pointer value 5. It must never be
    // followed. The step through intptr_t widens the int to pointer size first.
    Value_SetPointer(result, reinterpret_cast<void*>(static_cast<intptr_t>(texture)));
}

void F_SurfaceSetTarget(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // Same as the ext form with target index 0.
    Value_SetReal(result, GR_Surface_SetTarget(0, Arg_Trunc(a, 0)) ? 1.0 : 0.0);
}

// A target index outside 0..3 sets nothing and gives 0; it never falls back to the main target.
void F_SurfaceSetTargetExt(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, GR_Surface_SetTarget(Arg_Trunc(a, 0), Arg_Trunc(a, 1)) ? 1.0 : 0.0);
}

void F_SurfaceResetTarget(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, GR_Surface_ResetTarget() ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Drawing surfaces
// ---------------------------------------------------------------------------------------------------

void F_DrawSurface(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    if (SurfaceArg(a, 0, &id)) GR_Surface_Draw(id, Arg_Single(a, 1), Arg_Single(a, 2));
}

void F_DrawSurfaceExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    if (SurfaceArg(a, 0, &id))
        GR_Surface_DrawExt(id, Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Colour(a, 6), Arg_Single(a, 7));
}

void F_DrawSurfaceStretched(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    // Colour 0xFFFFFF and the current draw alpha take the place of the colour and alpha that the
    // ext form reads from arguments 5 and 6.
    if (SurfaceArg(a, 0, &id))
        GR_Surface_DrawStretched(id, Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    if (SurfaceArg(a, 0, &id))
        GR_Surface_DrawStretched(id, Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Colour(a, 5), Arg_Single(a, 6));
}

// The part forms truncate the id, and the core reports a missing surface itself.
void F_DrawSurfacePart(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The two scales are fixed at 1 here; the ext form reads them from arguments 7 and 8, followed
    // by colour and alpha.
    GR_Surface_DrawPart(Arg_Trunc(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), 1, 1, 0xFFFFFF,
                        Draw_GetAlpha());
}

void F_DrawSurfacePartExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_Surface_DrawPart(Arg_Trunc(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8),
                        Arg_Colour(a, 9), Arg_Single(a, 10));
}

void F_DrawSurfaceGeneral(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    // Arguments 10 to 13 are four separate colours, while the single alpha in argument 14 serves
    // the whole draw.
    if (SurfaceArg(a, 0, &id))
        GR_Surface_DrawGeneral(id, Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Single(a, 9),
                               Arg_Colour(a, 10), Arg_Colour(a, 11), Arg_Colour(a, 12), Arg_Colour(a, 13), Arg_Single(a, 14));
}

// Tiled across and down over the current room.
void DrawTiled(int id, float x, float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    // Without a current room the area is 0 by 0, rather than a null room being followed.
    float width = Run_Room != nullptr ? static_cast<float>(Run_Room->GetWidth()) : 0.0f;
    float height = Run_Room != nullptr ? static_cast<float>(Run_Room->GetHeight()) : 0.0f;
    GR_Surface_DrawTiled(id, x, y, xscale, yscale, true, true, 0, 0, width, height, colour, alpha);
}

void F_DrawSurfaceTiled(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    if (SurfaceArg(a, 0, &id)) DrawTiled(id, Arg_Single(a, 1), Arg_Single(a, 2), 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    if (SurfaceArg(a, 0, &id)) DrawTiled(id, Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Colour(a, 5), Arg_Single(a, 6));
}

// ---------------------------------------------------------------------------------------------------
// Read-back, saving and copying
// ---------------------------------------------------------------------------------------------------

// Writes a rectangle of the surface as a PNG file; a name that is not a non-empty string is reported.
void SaveSurface(const Value* a, int x, int y, int width, int height, int id)
{
    // Both save builtins keep the file name in argument 1, which is why the whole argument array
    // is passed in.
    const char* name = Value_IsString(&a[1]) ? a[1].str : nullptr;
    if (name == nullptr || name[0] == '\0') {
        ShowErrorReport("Trying to save surface to empty image file name.", false);
        return;
    }
    // The buffer belongs to this function once returned and goes back to the memory manager after
    // the file is written. A failed read ends the call with no file and no report from here.
    uint8_t* pixels = Graphics::ReadSurfacePixels(SurfaceTexture(id), x, y, width, height);
    if (pixels == nullptr) return;
    write_png_file(name, pixels, width, height);
    MemoryManager::Free(pixels);
}

void F_SurfaceSave(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    if (SurfaceArg(a, 0, &id)) SaveSurface(a, 0, 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id), id);
}

void F_SurfaceSavePart(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id;
    // The rectangle in arguments 2 to 5 is rounded and passed on without being clipped to the
    // surface here.
    if (SurfaceArg(a, 0, &id)) SaveSurface(a, Arg_Nearest(a, 2), Arg_Nearest(a, 3), Arg_Nearest(a, 4), Arg_Nearest(a, 5), id);
}

// The result stays real 0 when the pixel cannot be read.
bool ReadPixel(Value* result, const Value* a, uint32_t* pixel)
{
    int id;
    if (!SurfaceArg(a, 0, &id)) return false;
    // Set only after the surface check, so with a missing surface the result is not touched here.
    Value_SetReal(result, 0.0);
    int x = Arg_SingleNearest(a, 1), y = Arg_SingleNearest(a, 2);
    uint8_t* bytes = Graphics::ReadSurfacePixels(SurfaceTexture(id), x, y, 1, 1);
    if (bytes == nullptr) return false;
    // The four bytes are copied as one word in memory order. On a little-endian machine the bytes
    // 10 20 30 FF (hex) become 0xFF302010, so the fourth byte ends up on top.
    std::memcpy(pixel, bytes, sizeof *pixel);
    MemoryManager::Free(bytes);
    return true;
}

void F_SurfaceGetPixelExt(Value* result, CInstance*, CInstance*, int, Value* a)
{
    uint32_t pixel = 0;
    // The pixel is unsigned, so a top byte of 0x80 or more gives a large positive number, not a
    // negative one.
    if (ReadPixel(result, a, &pixel)) Value_SetReal(result, pixel);
}

// The colour without its alpha; a missing surface gives 0.
void F_SurfaceGetPixel(Value* result, CInstance*, CInstance*, int, Value* a)
{
    uint32_t pixel = 0;
    // The return value can be ignored: pixel starts at 0 and is written only on success. A pixel
    // of 0xFF302010 gives 0x302010, which is 3153936.
    ReadPixel(result, a, &pixel);
    Value_SetReal(result, pixel & 0xFFFFFFu);
}

// Arguments run destination, x, y, source, and for the part form the source rectangle after them.
void CopyRect(const Value* a, bool part)
{
    int dest, source;
    // The source is looked up only when the destination exists, so a call makes at most one report
    // here, and neither id is used unless both are valid.
    if (!SurfaceArg(a, 0, &dest) || !SurfaceArg(a, 3, &source)) return;
    int xs = 0, ys = 0, ws = GR_Surface_GetWidth(source), hs = GR_Surface_GetHeight(source);
    // The plain form is registered with four arguments, so arguments 4 to 7 may be read only here;
    // otherwise the whole source is copied.
    if (part) {
        xs = Arg_Nearest(a, 4);
        ys = Arg_Nearest(a, 5);
        ws = Arg_Nearest(a, 6);
        hs = Arg_Nearest(a, 7);
    }
    Graphics::CopySurfaceRect(SurfaceTexture(dest), Arg_Nearest(a, 1), Arg_Nearest(a, 2), SurfaceTexture(source), xs, ys, ws,
                              hs);
}

void F_SurfaceCopy(Value*, CInstance*, CInstance*, int, Value* a) { CopyRect(a, false); }
void F_SurfaceCopyPart(Value*, CInstance*, CInstance*, int, Value* a) { CopyRect(a, true); }

// Each record holds the script name, the function and its argument count. Change the count
// together with the indices the function reads.
const SBuiltinRecord SURFACE_BUILTINS[] = {
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};

}  // namespace

void GraphicsFamily_AddSurfaces()
{
    // The functions are local to this unit, so scripts can reach them by name only once this has
    // run.
    Builtin_AddTable(SURFACE_BUILTINS);
}
