// Main: the program entry: the command line, the executable's folder, and the passes of the restart loop.
#include <GL/glx.h>
#include <unistd.h>

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Networking/Networking_Reliable.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Platform/Linux/XDialog.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"
#include "Linux/Runner.h"

namespace {

// Moves into the folder of the executable, so that "game.unx" beside it is found. A failure is ignored:
// the data file is then looked up where the process was started.
void ChangeToExecutableFolder()
{
    const char* exe = Platform_GetExeName();
    char* folder = File_GetDirectory(exe);
    if (folder != nullptr && folder[0] != '\0') {
        int failed = chdir(folder);
        (void)failed;
    }
    MemoryManager::Free(folder);
}

// One pass: parse, start, run until the game stops, end it and shut down. False when the game could
// not be started (its data could not be loaded or prepared).
bool RunPass()
{
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    g_Console.Output("MemoryManager allocated: %d\n", MemoryManager::BytesInUse());

    CommandLine_Parse(Run_CommandLine);
    Run_RestartFlag = false;
    // A game chained after one that ended on an error reports its own errors again.
    Code_ErrorGameStart();
    Runner_PreInit();
    bool started = InitRunner() > 0;

    while (Run_IsRunning) {
        Platform_PumpEvents();
        if (g_Dialog != nullptr && g_Dialog->shown) XDialog_Tick(g_Dialog);
        // The running flag is tested only here at the top: a pass whose window was closed by the events
        // above still runs this frame.
        Run_Frame();
        if (GLWindow.doubleBuffered && Run_FramePresented()) glXSwapBuffers(g_XDisplay, g_XWindow);
    }
    EndGame();

    Runner_PreShutdown();
    Runner_Shutdown();
    destroyGLWindow();

    CommandLine_TakeExitGame();
    CommandLine_BuildRestart();
    Run_FreeGlobals();
    return started;
}

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager::KeepFreedHeap();
    g_Console.Output("\n***************************************\n*     Brommet Games Linux Runner V1.3    *\n"
                     "***************************************\t \n");
    Run_CommandLine = CommandLine_Build(argc, argv);
    g_Console.Output("CommandLine: %s\n", Run_CommandLine);
    ChangeToExecutableFolder();

    // A game that could not start, or any game of the run that an error ended (a fatal report, or Abort
    // in the error dialog), is a failure: status 1, even when a game chained after it ends well. Each pass
    // clears the error-ended flag as it starts, so it is taken after every pass.
    bool started = true;
    bool errorEnded = false;
    while (Run_RestartFlag) {
        started = RunPass();
        if (Code_ErrorEnded) errorEnded = true;
    }
    // The fixture and joint registries and the reliable network layer serve every pass of the run and are
    // emptied only at its end.
    PhysicsFixture_DeleteAll();
    PhysicsJoint_FreeRegistry();
    Rely_Reset();
    return started && !errorEnded && !Code_ErrorAborted ? 0 : 1;
}
