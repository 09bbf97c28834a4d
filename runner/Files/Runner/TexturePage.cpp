// TexturePage: the texture pages (seam: the TPAG chunk is kept and TXTR loads no texture yet).
#include "Files/Runner/TexturePage.h"

namespace {

const uint8_t* s_PageEntries = nullptr;
uint32_t s_PageEntriesLength = 0;

}  // namespace

void TexturePage_KeepChunk(const uint8_t* body, uint32_t length)
{
    s_PageEntries = body;
    s_PageEntriesLength = length;
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool TXTR_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}
