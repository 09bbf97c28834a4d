// TexturePage: the texture pages (seam: the TPAG chunk is kept and TXTR loads no texture yet).
#pragma once

#include <cstdint>

// The second pass keeps the TPAG chunk for TXTR.
void TexturePage_KeepChunk(const uint8_t* body, uint32_t length);
// The TXTR chunk.
bool TXTR_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
