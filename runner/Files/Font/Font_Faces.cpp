// Font_Faces: the search over the faces of a font file held in memory for the one of a given style.
#include "Files/Font/Font_Faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Font/Font_Main.h"

int Font_FindFaceWithStyle(const uint8_t* bytes, int size, int style)
{
    if (bytes == nullptr || size <= 0 || Font_FreeTypeLibrary() == nullptr) return -1;
    // Each face is opened only to read its flags and the file's face count, and closed again at once.
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(Font_FreeTypeLibrary(), bytes, size, index, &face) != 0) return -1;
        count = face->num_faces;
        const bool match = int(face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC)) == style;
        FT_Done_Face(face);
        if (match) return int(index);
    }
    return -1;
}
