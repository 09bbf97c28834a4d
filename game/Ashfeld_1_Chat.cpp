// Ashfeld_1_Chat: Ashfeld welcomes the filly to the town; its end marks her as welcomed.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Welcome, welcome, little filly! Welcome to our humble town!!", 73, 5, NONE),
    Line("Thank you, sir! Um... who are you?!!", 61, 31, 5),
    Line("My name is Ashfeld. I plan all the celebrations in Brightmoor!", 73, 6, 31),
    Line("A celebration is starting right now. Come eat and drink with us!", SAME, 7, 6),
};

}  // namespace

void qvl_Object_Ashfeld_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Ashfeld_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Ashfeld_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 4) {
        Dialogue::GiveControlBack();
        SetGlobal(GLOBAL_enteredbright, 1);
        Dialogue::StopIfPlaying(self, other, 7);
        Instance_Destroy(self);
    }
}
