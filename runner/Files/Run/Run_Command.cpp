// Run_Command: the requests to change the room or to end or restart the game, saving the window's
// picture, and extracting a zip archive into the save area.
#include "Files/Run/Run_Command.h"

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

namespace {

// The largest entry extracted: sizes beyond what a save-area write takes are refused.
constexpr uint64_t UNZIP_MAX_ENTRY_SIZE = 0x7FFFFFFF;

void FatalRoomError(const char* text)
{
    ShowErrorReport(text, true);
    New_Room = -400;
}

// True when the entry name stays inside the folder it is extracted to: not absolute, and no ".."
// component (either slash separates components).
bool EntryNameStaysInside(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - component == 2 && component[0] == '.' && component[1] == '.') return false;
            if (*p == '\0') return true;
            component = p + 1;
        }
    }
}

void ExtractEntry(zip_t* zip, const char* destDir, const char* entryName)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_file_t* entry = zip_fopen(zip, entryName, ZIP_FL_NOCASE);
    if (entry == nullptr || zip_stat(zip, entryName, ZIP_FL_NOCASE, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
        if (entry != nullptr) zip_fclose(entry);
        g_Console.Output("UNZIP: cannot read entry %s\n", entryName);
        return;
    }
    if (stat.size == 0) {
        zip_fclose(entry);
        return;
    }
    if (stat.size > UNZIP_MAX_ENTRY_SIZE) {
        zip_fclose(entry);
        g_Console.Output("UNZIP: entry %s is too large to extract\n", entryName);
        return;
    }
    uint32_t size = static_cast<uint32_t>(stat.size);
    auto* buffer = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    uint32_t got = 0;
    while (got < size) {
        zip_int64_t read = zip_fread(entry, buffer + got, size - got);
        if (read <= 0) break;
        if (static_cast<uint64_t>(read) < size - got) g_Console.Output("read underflow detected\n");
        got += static_cast<uint32_t>(read);
    }
    zip_fclose(entry);

    if (got != size) {
        // A damaged entry is not written: a file with missing bytes would pass for a whole one.
        g_Console.Output("UNZIP: entry %s is damaged and is not written\n", entryName);
    } else {
        char path[1023];
        snprintf(path, sizeof path, "%s/%s", destDir, entryName);
        if (!LoadSave_WriteSaveFile(path, buffer, static_cast<int>(size)))
            g_Console.Output("UNZIP: Failed to write compressed file entry :o");
    }
    MemoryManager::Free(buffer);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Room and game requests
// ---------------------------------------------------------------------------------------------------

void Command_RoomGoto(int room, int)
{
    New_Room = room;
    Run_TransitionKind = 0;
    if (!Room_Exists(room)) {
        char text[64];
        snprintf(text, sizeof text, "Unexisting room number: %d", room);
        FatalRoomError(text);
    }
}

void Command_RoomPrevious(int transition)
{
    if (Run_RoomIndex == Room_First()) {
        FatalRoomError("Moving to previous room before the first room.");
        return;
    }
    Command_RoomGoto(Room_Previous(Run_RoomIndex), transition);
}

void Command_RoomNext(int transition)
{
    if (Run_RoomIndex == Room_Last()) {
        FatalRoomError("Moving to next room after the last room.");
        return;
    }
    Command_RoomGoto(Room_Next(Run_RoomIndex), transition);
}

void Command_RoomRestart(int transition)
{
    Command_RoomGoto(Run_RoomIndex, transition);
}

void Command_GameEnd()
{
    New_Room = -100;
}

void Command_GameRestart()
{
    New_Room = -200;
}

void Run_InputStub() {}

// ---------------------------------------------------------------------------------------------------
// Screen save
// ---------------------------------------------------------------------------------------------------

void Command_ScreenSave(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        ShowErrorReport("Trying to save screen to empty image file name.", false);
        return;
    }
    int width = GR_Window_GetScreenWidth();
    int height = GR_Window_GetScreenHeight();
    uint8_t* pixels = Graphics::ReadScreenPixels(width, height, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    write_png_file(fileName, pixels, width, height);
    MemoryManager::Free(pixels);
}

// ---------------------------------------------------------------------------------------------------
// Unzip
// ---------------------------------------------------------------------------------------------------

int Command_Unzip(const char* archive, const char* destDir, int maxNames, int nameSize, char* names)
{
    int error = 0;
    zip_t* zip = archive != nullptr ? zip_open(archive, ZIP_RDONLY, &error) : nullptr;
    if (zip == nullptr) {
        g_Console.Output("Unable to open %s for decompression", archive != nullptr ? archive : "");
        return 0;
    }
    if (destDir == nullptr) destDir = "";
    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* entryName = zip_get_name(zip, static_cast<zip_uint64_t>(index), 0);
        bool inside = EntryNameStaysInside(entryName);
        if (names != nullptr && nameSize > 0 && index < maxNames) {
            char* slot = names + index * nameSize;
            if (inside)
                snprintf(slot, static_cast<size_t>(nameSize), "%s/%s", destDir, entryName);
            else
                slot[0] = '\0';
        }
        if (!inside) {
            g_Console.Output("UNZIP: entry %s would leave %s and is not extracted\n",
                             entryName != nullptr ? entryName : "", destDir);
            continue;
        }
        ExtractEntry(zip, destDir, entryName);
    }
    zip_close(zip);
    return static_cast<int>(count);
}
