// Persistant_Object: the keys that every room honours (Enter leaves the title room, Escape asks to end
// the game) and the achievement for falling out of the world.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Persistant_Object_Alarm_1(CInstance*, CInstance*)
{
    if (!Equal(Global(GLOBAL_youdiedother), 0)) return;
    Instance_Create(224, 272, OBJ_Ach_You_Died_Other_Object);
    SetGlobal(GLOBAL_youdiedother, 1);
}

void qvl_Object_Persistant_Object_KeyPress_13(CInstance* self, CInstance*)
{
    if (Equal(Var(self, VAR_room), ROOM_Test_Level)) Room_GotoNext();
}

void qvl_Object_Persistant_Object_KeyPress_27(CInstance* self, CInstance* other)
{
    if (Equal(Call(self, other, BI_show_question, {"Would you like to end the game?"}), 1)) Game_End();
}
