// Ashfeld_1_Chat: Ashfeld welcomes the filly to the town; its end marks her as welcomed and hands her
// control back with the camera behind her.
#include "lib/Dialogue.h"
#include "lib/StorySupport.h"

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
        // The gate's welcome turns her west while the camera, which looked past her at Ashfeld up the
        // street, stands at her side; the chase camera keeps that bearing until she moves, and would
        // swing round behind her only over her first steps.
        CameraBehind(First(OBJ_obj_player));
        SetGlobal(GLOBAL_enteredbright, 1);
        Dialogue::StopIfPlaying(self, other, 7);
        Instance_Destroy(self);
    }
}
