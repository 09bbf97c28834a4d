// Murkwell_1_Chat: the hidden character who tells of the making of the game. No voice at all; Q ends it at
// any moment.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Well, hello there!!!", 85, NONE, NONE),
    Line("My name is Murkwell!!!", SAME, NONE, NONE),
    Line("I'm the game programmer's own character!!", SAME, NONE, NONE),
    Line("The others who made this game were all asked to appear here too,#but not a single one of them ever answered", SAME, NONE, NONE),
    Line("So here I am, all alone.", SAME, NONE, NONE),
    Line("Congratulations on finding me here, by the way!!!!!", SAME, NONE, NONE),
    Line("Would you like to hear how this game was made, then?#If not, just press Q at any time and you will skip everything that I am about to say", SAME, NONE, NONE),
    Line("This game started as a remake of an older game, one that nobody else had remade yet!!", SAME, NONE, NONE),
    Line("Other remakes were under way at the time,#but the older game was still the very best one around", SAME, NONE, NONE),
    Line("So I decided that I would make a remake of my very own.", SAME, NONE, NONE),
    Line("I meant to make it all by myself,#but some good friends joined in to help me all along the way", SAME, NONE, NONE),
    Line("Without all of them, this game would never have been released at all", SAME, NONE, NONE),
    Line("Midway through the work, somebody proposed giving all the characters voices!!", SAME, NONE, NONE),
    Line("We very quickly settled on having them, and I think the game is so much better for it!!!", SAME, NONE, NONE),
    Line("One of the voice actors dropped out, so I ended up voicing that character myself.#You may try to guess which one of them it was, if you would like to!!", SAME, NONE, NONE),
    Line("Making the whole thing took us about two weeks.....", SAME, NONE, NONE),
    Line("A deadline meant that we could only tell the old story,#and not the extended version that we had been dreaming of!!", SAME, NONE, NONE),
    Line("Soon after the game came out, though, I chose to lengthen it regardless,#and that is what I have been working on ever since then, too!", SAME, NONE, NONE),
    Line("That is the whole reason that I exist at all: to tell you all of this!", SAME, NONE, NONE),
    Line("The longer edition should run about two to three times#the length of the story that you're playing right now", SAME, NONE, NONE),
    Line("Well, that's all. Goodbye now!!!", SAME, NONE, NONE),
};

}  // namespace

void qvl_Object_Murkwell_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    // The first page sets portrait 85 and the later ones keep it with SAME. Begin and the space
    // key must be given the same table, or the conversation would open on one set of pages and go
    // on with another.
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Murkwell_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

// Event 32 is the space key. Every press goes through Space, which is handed the whole table and
// reports the part reached; this event itself only deals with the end.
void qvl_Object_Murkwell_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    // 21 is the number of rows in LINES. The two are not tied together, so adding or removing a
    // page means changing this number too; with 22 pages, for example, the test for 21 would no
    // longer match the table's length.
    if (part == 21) {
        // No voice has to be stopped first, unlike in the voiced conversations, because each page
        // has NONE in both voice columns.
        Dialogue::GiveControlBack();
        // Removing the conversation is what allows Murkwell to be talked to again.
        Instance_Destroy(self);
    }
}

// Q ends the conversation at any moment.
void qvl_Object_Murkwell_1_Chat_KeyPress_81(CInstance* self, CInstance*)
{
    // The same two steps as the ending after the last page, with no test of the part reached, so
    // it works from the first page on. Control must be given back here as well: the player was
    // stopped when the talk opened, and this path never gets to the space key's ending.
    Dialogue::GiveControlBack();
    Instance_Destroy(self);
}
