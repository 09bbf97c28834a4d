// Audio_Group: the audio groups (seam: none until the audio groups are built).
#pragma once

#include <cstdint>

// The AGRP chunk with the new audio system.
bool AudioGroup_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
