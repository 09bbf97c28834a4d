// Room_Main: the room registry and the room order (seam: empty until the rooms are built).
#include "Files/Room/Room_Main.h"

namespace {

int s_LastInstanceId = 100000;
int s_LastTileId = 10000000;

}  // namespace

void Room_Init()
{
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Room_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

bool Room_Prepare()
{
    return true;
}

void Room_ReadOrder(const uint8_t* header, int bytecodeVersion)
{
    (void)header;
    (void)bytecodeVersion;
}

void Room_SetLastInstanceID(int id)
{
    s_LastInstanceId = id;
}

void Room_SetLastTileID(int id)
{
    s_LastTileId = id;
}

int Room_GetLastInstanceID()
{
    return s_LastInstanceId;
}

int Room_GetLastTileID()
{
    return s_LastTileId;
}
