// Chunks: the writer of each chunk kind, called by the file assembly in the file's chunk order.
#pragma once

#include "datafile/ChunkBuilder.h"
#include "datafile/DataFile.h"

namespace DataFile {

// A chunk writer fills the body and returns whether the chunk belongs in the file; errors go through
// ChunkBuilder::Fail. A new chunk kind gets its writer here and its slot in the order table of DataFile.cpp.
using ChunkWriter = bool (*)(const Game& game, ChunkBuilder& chunk);

// Chunks_Header.cpp
bool WriteGEN8(const Game& game, ChunkBuilder& chunk);
bool WriteOPTN(const Game& game, ChunkBuilder& chunk);

// Chunks_Resources.cpp
bool WriteSCPT(const Game& game, ChunkBuilder& chunk);
bool WriteTMLN(const Game& game, ChunkBuilder& chunk);
bool WriteOBJT(const Game& game, ChunkBuilder& chunk);
bool WriteROOM(const Game& game, ChunkBuilder& chunk);
bool WriteSHDR(const Game& game, ChunkBuilder& chunk);

// Chunks_Extensions.cpp
bool WriteEXTN(const Game& game, ChunkBuilder& chunk);

// Chunks_Textures.cpp
bool WriteTPAG(const Game& game, ChunkBuilder& chunk);
bool WriteTXTR(const Game& game, ChunkBuilder& chunk);
// The label of texture-page entry i.
std::string PageEntryLabel(uint32_t i);

// Chunks_Fonts.cpp
bool WriteFONT(const Game& game, ChunkBuilder& chunk);

// Chunks_Audio.cpp
bool WriteSOND(const Game& game, ChunkBuilder& chunk);
bool WriteAGRP(const Game& game, ChunkBuilder& chunk);
bool WriteAUDO(const Game& game, ChunkBuilder& chunk);

// Chunks_Sprites.cpp
bool WriteSPRT(const Game& game, ChunkBuilder& chunk);
bool WriteBGND(const Game& game, ChunkBuilder& chunk);
bool WritePATH(const Game& game, ChunkBuilder& chunk);

// Chunks_Code.cpp
bool WriteCODE(const Game& game, ChunkBuilder& chunk);
bool WriteVARI(const Game& game, ChunkBuilder& chunk);
bool WriteFUNC(const Game& game, ChunkBuilder& chunk);
bool WriteSTRG(const Game& game, ChunkBuilder& chunk);

// The label at the first bytecode byte of code entry k.
std::string CodeLabel(uint32_t k);

}  // namespace DataFile
