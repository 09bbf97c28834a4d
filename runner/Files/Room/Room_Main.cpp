// Room_Main: the room table (rooms by index, their names and the room order) and the drawing of the
// current room.
#include "Files/Room/Room_Main.h"

#include "Files/Run/Run_Frame.h"

// ---- Seam until the room table is built: no rooms exist.
int Room_Count()
{
    return 0;
}

CRoom* Room_Get(int)
{
    return nullptr;
}

bool Room_Exists(int index)
{
    return Room_Get(index) != nullptr;
}

int Room_First()
{
    return -1;
}

int Room_Last()
{
    return -1;
}

int Room_Previous(int)
{
    return -1;
}

int Room_Next(int)
{
    return -1;
}

void Room_Shutdown()
{
    Run_StepCounter = 0;
}

void DrawRoom() {}
// ---- end of seam
