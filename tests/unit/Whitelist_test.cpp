// The file-name whitelist: exact names and folders, case ignored, folders matched at separators.
#include <gtest/gtest.h>

#include "Files/IO/Whitelist.h"

namespace {

TEST(Whitelist, ExactNamesAndFolders)
{
    SWhitelistEntry* list = nullptr;
    EXPECT_FALSE(Whitelist_Contains(list, "/anything"));

    Whitelist_Add(&list, "/home/u/Picked.sav", false);
    Whitelist_Add(&list, "/tmp/Group", true);
    Whitelist_Add(&list, "/work/items/", true);

    struct Case {
        const char* name;
        bool contains;
        bool prefix;
    };
    const Case cases[] = {
        {"/home/u/picked.SAV", true, false},
        {"/home/u/Picked.sav.bak", false, false},
        {"/home/u/Picked", false, false},
        {"/TMP/group/file.dat", true, true},
        {"/tmp/Group", true, true},
        {"/tmp/Group\\x", true, true},
        {"/tmp/Groupies/x", false, false},  // a neighbour, not inside the folder
        {"/work/items/3/a.png", true, true},
        {"/work/itemsx", false, false},
        {"relative", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Whitelist_Contains(list, c.name), c.contains) << c.name;
        EXPECT_EQ(Whitelist_MatchesPrefix(list, c.name), c.prefix) << c.name;
    }
    EXPECT_FALSE(Whitelist_Contains(list, nullptr));

    // A folder is added once when callers ask first, as the workshop layer does.
    if (!Whitelist_MatchesPrefix(list, "/tmp/group")) Whitelist_Add(&list, "/tmp/group", true);
    int count = 0;
    for (SWhitelistEntry* e = list; e != nullptr; e = e->next) count++;
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(list->path, "/work/items/");  // newest first

    Whitelist_Clear(&list);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
