// Chunks_Extensions: the extension packages (EXTN): packages, their files and the files' functions, each
// record reached through an offset list.
#include "datafile/Chunks.h"

namespace DataFile {

namespace {

// name, id, call type, return type, external name, argument count, one type per listed argument.
void WriteFunction(const ExtensionFunction& function, ChunkBuilder& chunk)
{
    chunk.Text(function.name);
    chunk.I32(function.id);
    chunk.I32(function.callType);
    chunk.I32(function.returnType);
    chunk.Text(function.externalName);
    chunk.I32(function.argCount.value_or(int32_t(function.argTypes.size())));
    for (int32_t type : function.argTypes) chunk.I32(type);
}

// file name, final function, init function, kind, then the function records through an offset list.
void WriteFile(const ExtensionFile& file, ChunkBuilder& chunk)
{
    chunk.Text(file.fileName);
    chunk.TextOrNone(file.finalFunction);
    chunk.TextOrNone(file.initFunction);
    chunk.I32(file.kind);
    chunk.RecordList(file.functions, [&](const ExtensionFunction& function, uint32_t) { WriteFunction(function, chunk); });
}

}  // namespace

bool WriteEXTN(const Game& game, ChunkBuilder& chunk)
{
    if (game.extensions.empty()) return false;
    chunk.RecordList(game.extensions, [&](const ExtensionPackage& package, uint32_t) {
        chunk.Text(package.folderName);
        chunk.Text(package.name);
        chunk.TextOrNone(package.auxiliaryText);
        chunk.RecordList(package.files, [&](const ExtensionFile& file, uint32_t) { WriteFile(file, chunk); });
    });
    return true;
}

}  // namespace DataFile
