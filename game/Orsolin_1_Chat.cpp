// Orsolin_1_Chat: the opening conversation: the guide meets the filly, who talks her into taking her along into
// the forest. Created by the guide's alarm when she has walked up to the filly.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Good evening, Pearwillow! What are you doing out here all by yourself?!!!", 66, 66, NONE),
    Line("Morrow! Hi! You have to hear about my day, it was amazing!!", 63, 13, 66),
    Line("So this morning...", SAME, 14, 13),
    Line("That sounds lovely, Pearwillow, but", 67, 67, 14),
    Line("We played park rangers, and I was the head ranger!!", 63, 15, 67),
    Line("Pearwillow, I really", 67, 68, 15),
    Line("And then Clover said bears sound just like grumpy doors!!", 63, 16, 68),
    Line("I'm sorry, sweetie, but I have to go. It's getting late.", 68, 69, 16),
    Line("And that was my day!!!", 63, 17, 69),
    Line("So where are you going?!!", SAME, 18, 17),
    Line("I'm bringing these books on herbs to Tivanna, up ahead!!", 67, 70, 18),
    Line("And I want to be home again before it gets too dark....", 68, 71, 70),
    Line("Can I come along too? Please please?", 63, 19, 71),
    Line("Absolutely not. The forest is no place for a little filly, especially after sundown.", 68, 72, 19),
    Line("I'll be so careful, I promise I will!!", 63, 20, 72),
    Line("I said no, Pearwillow. Your parents would never forgive me for it.", 68, 73, 20),
    Line("But I really want to go!", 63, 21, 73),
    Line("Pearwillow Grace!", 68, 74, 21),
    Line("Nothing bad can happen to me if you're right there next to me the whole time, right??", 63, 22, 74),
    Line("And you're a grown-up, too!", SAME, 23, 22),
    Line("The answer is still no", 68, 75, 23),
    Line("PLEEEEEASE! I'll be so quiet you won't even know I'm there!!!", 62, 24, 75),
    Line("Oh, all right. But you stay close to me, understood?!!!", 69, 76, 24),
    Line("Yay! Thank you, Morrow!!!", 63, 25, 76),
    Line("Now promise me you'll behave.", 67, 77, 25),
    Line("I promise, I do!", 63, 26, 77),
    Line("Press the R key at any time to restart the level.#Hold the Ctrl key to turn the camera to the direction that your pony faces!!", 59, NONE, 26),
};

}  // namespace

void qvl_Object_Orsolin_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Orsolin_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Orsolin_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    // 27 is the number of entries in LINES and must change with them. The last page starts no
    // voice and itself stops 26, so unlike the other conversations this block has no voice left to
    // stop.
    if (part == 27) {
        // Moves the guide's Step from its approach branch to its leading branch, where each step
        // takes 3 off y while the player is nearer than 64, and the guide waits otherwise. Leading
        // depends on pellitalk and that distance alone.
        SetSlotOf(OBJ_Orsolin_1, SLOT_pellitalk, 1);
        SetSlotOf(OBJ_Orsolin_1, SLOT_move, 1);
        // This turns only the drawn model, since the guide walks by writing y directly. It lasts
        // because pellitalk is now 1: while pellitalk is 0, Step puts direction back to 90 on
        // every step at or beyond the meeting line.
        SetVarOf(OBJ_Orsolin_1, VAR_direction, 0);
        Dialogue::GiveControlBack();
        SetSlotOf(OBJ_obj_camera, SLOT_watch, 0);
        SetSlotOf(OBJ_obj_player, SLOT_movetopos, 0);
        // The guide's alreadyalarm stays 1, so its alarm is not armed again and the conversation
        // does not reopen after this.
        Instance_Destroy(self);
    }
}
