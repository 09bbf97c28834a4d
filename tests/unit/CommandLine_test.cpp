// Tests of the command line: tokens, switches, the first pass's line and the restart line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"

namespace {

// Checks both directions of the command line: text split into tokens and switches, and lines
// composed for the first pass and for a restart. CommandLine_Parse fills Run_CommandLineTokens and
// g_CommandLine and also sets loose globals such as the recording and bytecode flags.
// CommandLine_Build and CommandLine_BuildRestart produce such text, and some tests parse it again
// to prove that it reads back as meant. The state is global, so the fixture resets it after each
// test; Tokens copies the token array into strings so that it can be compared whole.
std::vector<std::string> Tokens()
{
    std::vector<std::string> tokens;
    for (int i = 0; i < Run_CommandLineTokenCount; ++i) tokens.push_back(Run_CommandLineTokens[i]);
    return tokens;
}

class CommandLine : public ::testing::Test {
protected:
    void TearDown() override
    {
        CommandLine_FreeAll();
        // A parse keeps some switches of the one before, headless among them, so only a fresh
        // struct brings back the defaults.
        g_CommandLine = SCommandLineSwitches{};
        Run_UseQuadClear = false;
        Run_ChainedGame = false;
        Run_RestartFlag = true;
        IO_RecordFlag = IO_PlaybackFlag = 0;
    }
};

}  // namespace

TEST_F(CommandLine, TokensGroupQuotedTextAndDropTheQuotes)
{
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    // A quote switches grouping on or off anywhere in a token and is not copied, so a"b c"d is the
    // single token ab cd. Control characters such as 0x01 separate tokens just as blanks do, and a
    // quote left open runs to the end of the line.
    const Case cases[] = {
        {"a\"b c\"d", {"ab cd"}},
        {"\"with blank\" next", {"with blank", "next"}},
        {"  \t\n ", {}},
        {"one\ttwo\x01three", {"one", "two", "three"}},
        {"\"unclosed quote and more", {"unclosed quote and more"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        CommandLine_Parse(c.line);
        EXPECT_EQ(Tokens(), c.tokens) << c.line;
    }
}

TEST_F(CommandLine, BuiltLineAppendsTheGameAndItsLastValueWins)
{
    char arg0[] = "runner", arg1[] = "-game", arg2[] = "other.unx", arg3[] = "two words";
    char* argv[] = {arg0, arg1, arg2, arg3};
    Run_CommandLine = CommandLine_Build(4, argv);
    // The program name in argv[0] is left out and the arguments are joined without quotes, so "two
    // words" falls apart into two tokens when parsed: -game, other.unx, two, words, -game and
    // game.unx make six.
    EXPECT_STREQ(Run_CommandLine, "-game other.unx two words -game game.unx");
    CommandLine_Parse(Run_CommandLine);
    EXPECT_STREQ(g_CommandLine.gameFile, "game.unx");
    EXPECT_EQ(Run_CommandLineTokenCount, 6);
}

TEST_F(CommandLine, OverlongArgumentsAreDroppedButTheGameIsKept)
{
    std::string huge(COMMAND_LINE_SIZE, 'x');
    char arg0[] = "runner", arg1[] = "-noaudio";
    char* argv[] = {arg0, arg1, huge.data(), arg1};
    testing::internal::CaptureStdout();
    Run_CommandLine = CommandLine_Build(4, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The -noaudio behind the huge argument is dropped along with it, yet there is still room for
    // the game switch.
    EXPECT_STREQ(Run_CommandLine, "-noaudio -game game.unx");
}

TEST_F(CommandLine, RepeatedSwitchesKeepTheLastValue)
{
    // Recording and playback share one file name: each switch sets its own flag, but the later
    // b.rec replaces a.rec for both.
    CommandLine_Parse("-record a.rec -playback b.rec -game first -game second -exit x -exit y");
    EXPECT_EQ(IO_RecordFlag, 1);
    EXPECT_EQ(IO_PlaybackFlag, 1);
    EXPECT_STREQ(g_CommandLine.recordFile, "b.rec");
    EXPECT_STREQ(IO_RecordFileName, "b.rec");
    EXPECT_STREQ(g_CommandLine.gameFile, "second");
    EXPECT_STREQ(g_CommandLine.exitGame, "y");
}

TEST_F(CommandLine, FlagSwitches)
{
    CommandLine_Parse("-debug -trace -ext -noerrors -oldexec -noaudio -inawindow -steam -software -intel "
                      "-audiodebug -networkdebug -vanillaGFX -headless -unknown");
    EXPECT_TRUE(g_CommandLine.debug);
    EXPECT_EQ(g_CommandLine.debugFlags, 2u | 16u);
    EXPECT_TRUE(g_CommandLine.trace);
    EXPECT_TRUE(g_CommandLine.externalCallsOff);
    EXPECT_FALSE(g_CommandLine.showErrors);
    EXPECT_FALSE(Code_BytecodeFlag);
    EXPECT_TRUE(g_CommandLine.noAudio);
    EXPECT_TRUE(g_CommandLine.inAWindow);
    EXPECT_TRUE(g_CommandLine.steam);
    EXPECT_TRUE(g_CommandLine.software);
    EXPECT_TRUE(Run_UseQuadClear);
    EXPECT_TRUE(g_CommandLine.networkDebug);
    EXPECT_TRUE(g_CommandLine.vanillaGFX);
    EXPECT_TRUE(g_CommandLine.headless);

    // Every parse resets debug, external calls, recording, the engine, audio, the window and the flags word.
    CommandLine_Parse("");
    EXPECT_FALSE(g_CommandLine.debug);
    EXPECT_FALSE(g_CommandLine.externalCallsOff);
    // TearDown does not reset this flag, so the empty parse is also what puts it back after
    // -oldexec.
    EXPECT_TRUE(Code_BytecodeFlag);
    EXPECT_FALSE(g_CommandLine.noAudio);
    EXPECT_FALSE(g_CommandLine.inAWindow);
    EXPECT_EQ(g_CommandLine.debugFlags, 0u);
    EXPECT_TRUE(g_CommandLine.headless);  // kept from the earlier parse
}

TEST_F(CommandLine, DebugAfterAGameSwitchIsIgnored)
{
    // The position decides: the same -debug takes effect in the test above, where no game switch
    // stands before it.
    CommandLine_Parse("-game g.unx -debug");
    EXPECT_FALSE(g_CommandLine.debug);
    EXPECT_EQ(g_CommandLine.debugFlags, 0u);
}

TEST_F(CommandLine, ArgumentSwitches)
{
    CommandLine_Parse("-profiledump prof.txt 300 -output o.txt -debugoutput d.txt -dir /some/dir");
    EXPECT_STREQ(g_CommandLine.profileDumpFile, "prof.txt");
    EXPECT_EQ(g_CommandLine.profileDumpNumber, 300);
    EXPECT_TRUE(g_CommandLine.output);
    EXPECT_STREQ(g_CommandLine.outputFile, "o.txt");
    EXPECT_TRUE(g_CommandLine.debugOutput);
    EXPECT_STREQ(g_CommandLine.debugOutputFile, "d.txt");
    EXPECT_STREQ(g_CommandLine.directory, "/some/dir");

    CommandLine_Parse("-profiledump p2 many");
    // A count that is no number reads as 0; the 300 of the earlier parse does not survive.
    EXPECT_EQ(g_CommandLine.profileDumpNumber, 0);
    // A switch at the end of the line takes the empty token.
    CommandLine_Parse("-game");
    EXPECT_STREQ(g_CommandLine.gameFile, "");
}

TEST_F(CommandLine, LaunchArgument)
{
    // The scheme goes, with the two slashes if they are there, and at most one slash at the end:
    // x// keeps x/. Nothing after the colon gives an empty text, not null.
    const char* cases[][2] = {
        {"qvplayer://level/5/", "level/5"},
        {"qvplayer:abc", "abc"},
        {"qvplayer://x//", "x/"},
        {"qvplayer:", ""},
    };
    for (auto& c : cases) {
        CommandLine_Parse(c[0]);
        ASSERT_NE(g_CommandLine.launchArgument, nullptr);
        EXPECT_STREQ(g_CommandLine.launchArgument, c[1]) << c[0];
    }
}

TEST_F(CommandLine, LongTokensAndLinesStayBounded)
{
    std::string line;
    // Fills the token array with 20 switches to spare, so that the long token and -inawindow both
    // come after it is full.
    for (int i = 0; i < COMMAND_LINE_MAX_TOKENS + 20; ++i) line += "-noaudio ";
    line += std::string(COMMAND_LINE_TOKEN_SIZE * 2, 'y') + " -inawindow";
    CommandLine_Parse(line.c_str());
    EXPECT_EQ(Run_CommandLineTokenCount, COMMAND_LINE_MAX_TOKENS);
    // Switches beyond the kept tokens still apply.
    EXPECT_TRUE(g_CommandLine.inAWindow);
    std::string cut = std::string(COMMAND_LINE_TOKEN_SIZE * 2, 'y');
    CommandLine_Parse(cut.c_str());
    // One character of the token's slot belongs to the ending zero, so a token of twice the slot
    // size is cut to the size less one.
    EXPECT_EQ(std::string(Run_CommandLineTokens[0]).size(), size_t(COMMAND_LINE_TOKEN_SIZE - 1));
}

TEST_F(CommandLine, RestartLine)
{
    Run_RestartFlag = false;
    CommandLine_BuildRestart();
    // With no game queued there is nothing to restart, and the flag stays false.
    EXPECT_FALSE(Run_RestartFlag);

    CommandLine_QueueGame("next game.unx", nullptr);
    CommandLine_BuildRestart();
    EXPECT_TRUE(Run_RestartFlag);
    // The quotes keep the blank inside the name, so the parse below gets it back as one token.
    EXPECT_STREQ(Run_CommandLine, "-game \"next game.unx\"");
    EXPECT_FALSE(Run_ChainedGame);
    EXPECT_EQ(Run_NextGame, nullptr);
    CommandLine_Parse(Run_CommandLine);
    EXPECT_STREQ(g_CommandLine.gameFile, "next game.unx");

    testing::internal::CaptureStdout();
    CommandLine_QueueGame("b.unx", "a.unx");
    CommandLine_BuildRestart();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-game \"b.unx\" -exit \"a.unx\"");
    EXPECT_TRUE(Run_ChainedGame);
    // The return game has moved into the -exit switch of the new line, so the queue is empty
    // again.
    EXPECT_EQ(Run_ReturnGame, nullptr);

    // A pass given "-exit a.unx" whose game queued c.unx to return to first.unx: a.unx runs next, and the
    // return game stays.
    CommandLine_Parse("-game b.unx -exit a.unx");
    CommandLine_QueueGame("c.unx", "first.unx");
    // Taking the exit game puts a.unx in place of the queued c.unx and clears the switch, so it is
    // used once.
    CommandLine_TakeExitGame();
    EXPECT_EQ(g_CommandLine.exitGame, nullptr);
    testing::internal::CaptureStdout();
    CommandLine_BuildRestart();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-game \"a.unx\" -exit \"first.unx\"");
}
