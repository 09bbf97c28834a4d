// Runner: the start-up of a pass (pre-initialisation, the runner initialisation with its printed steps,
// the registration of every builtin group) and the releases after the main loop.
#include "Linux/Runner.h"

#include <cstdlib>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/Hash.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Brommet_Functions.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Networking.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Function/Function_Push.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Function/Function_Steam.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Push.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

namespace {

// The seed of the standard random generator at every start.
constexpr unsigned RANDOM_SEED = 0x12345678u;

// One group of builtins: its label and its registrars in order. A registrar whose unit is not part of
// this build is not listed; its label still shows, so the log keeps its shape.
struct SBuiltinGroup {
    const char* label;
    void (*registrars[4])();
};

// The order decides which routine a name finally has.
const SBuiltinGroup s_BuiltinGroups[] = {
    {"HighScore..", {HighScore_LoadFile}},
    {"Game..", {InitGameFunctions}},
    {"Math..", {InitMathFunctions}},
    {"Graphic..", {InitGraphicFunctions}},
    {"Action..", {InitActionFunctions}},
    {"File..", {InitFileFunctions}},
    {"Resource..", {InitResourceFunctions}},
    {"Interaction..", {InitInteractionFunctions}},
    {"3D..", {Init3DFunctions}},
    {"Particle..", {InitParticleFunctions}},
    {"Misc..", {InitMiscFunctions}},
    {"DS..", {InitDsFunctions}},
    {"Sound..", {InitSoundFunctions}},
    {"Physics..", {InitPhysicsFunctions}},
    {"Gamepad..", {InitGamepadFunctions}},
    {"Buffers..", {InitBufferFunctions, InitVertexBufferFunctions}},
    {"Networking..", {InitNetworkingFunctions}},
    {"Shaders..", {InitShaderFunctions, InitVertexFormatFunctions, InitSteamFunctions, InitPushFunctions}},
    {"Brommet..", {InitBrommetFunctions, InitWin8Functions}},
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Pre-initialisation
// ---------------------------------------------------------------------------------------------------

bool Runner_PreInit()
{
    Runner_SetBuiltinRegistrar(InitQVLFunctions);
    EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
    Clock_Init();
    FileSystem_Init();
    CRC32_BuildTable();
    Draw_Init();
    // Before the game's options are read: a virtual button's key is named by a constant (VK_SPACE).
    Code_Constant_Init();
    GR_Window_Init();
    Particle_ResetAll();
    Run_InitGlobals();
    InitBuiltinVariables();
    Path_InitTable();
    HighScore_Init();
    Run_ChangedObjectList.Clear();
    Run_DepthChangedList.Clear();
    ProcessMessages();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The start-up steps
// ---------------------------------------------------------------------------------------------------

int InitRunner()
{
    g_Console.Output("\n***************************************\n*     Brommet Games Runner v%d.%d(%d)[r%d]    *\n"
                     "***************************************\t \n",
                     99999, 99998, 99997, 99996);
    Runner_SetGameFileName(g_CommandLine.gameFile);
    RunnerLoadGame();

    g_Console.Output("Get Resolution\n");
    Runner_GetResolution();

    g_Console.Output("Create Window\n");
    if (!openGLDisplay(g_GameOptions.windowWidth, g_GameOptions.windowHeight)) exit(1);

    g_Console.Output("Init Graphics\n");
    if (!InitGraphicsAndTextures()) return 0;

    g_Console.Output("IO Init\n");
    IO_Init();
    g_Console.Output("Process Messages\n");
    ProcessMessages();
    g_Console.Output("Splash!\n");
    g_Console.Output("Start Frame\n");
    Graphics::BeginFrame();
    g_Console.Output("Part Create Textures\n");
    Particle_CreateTextures();
    g_Console.Output("Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    g_Console.Output("VM Init\n");
    VM_Init();
    g_Console.Output("Create Score Form\n");
    g_Console.Output("Create Load Form\n");
    g_Console.Output("Create Error Form\n");
    g_Console.Output("Do The Work\n");
    return DoTheWork() ? 1 : 0;
}

bool DoTheWork()
{
    srand(RANDOM_SEED);
    if (!LoadGameData()) {
        g_Console.Output("Failed to load the game\n");
        return false;
    }
    Variable_Init();
    g_Console.Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    g_Console.Output("Run_Start\n");
    Run_Start();
    return true;
}

void InitQVLFunctions()
{
    for (const SBuiltinGroup& group : s_BuiltinGroups) {
        g_Console.Output("%s", group.label);
        for (void (*registrar)() : group.registrars)
            if (registrar != nullptr) registrar();
    }
    g_Console.Output("Fini\n");
}

// ---------------------------------------------------------------------------------------------------
// Shut-down
// ---------------------------------------------------------------------------------------------------

void Runner_PreShutdown()
{
    IO_End();
    // The legacy sound hardware and, with it, the audio engine end here, before the sounds they play and
    // the data file the sounds point into are released.
    Sound_Quit();
    // The dump file of a profile to a file is written while the code and its names still exist.
    g_Profiler.Finish();
}

// Every release runs in this order on every pass, so that the next pass starts from empty registries.
// A release whose registry is already empty does nothing.
void Runner_Shutdown()
{
    // The debugger's service thread is stopped before anything it could reach is released, and a queued
    // saved-game load with its buffer is dropped: no step will apply it.
    Debug_Shutdown();
    GameLoad_Reset();

    // Platform, store and online services.
    BrommetFunctions_Shutdown();
    IAP_Reset();
    Push_FreeAll();
    Network_Shutdown();
    Steam_Shutdown();
    HighScore_SaveIfChanged();

    // The script compiler's constants, the builtin table and the script-argument slots.
    Code_Constant_FreeAll();
    Builtin_FreeAll();
    Code_FreeArguments();

    // The running game: grids, rooms, instances, the carried persistent instances, the object lists and
    // the objects, the particles.
    MPGrid_FreeAll();
    Room_Shutdown();
    CInstance::DeleteAll();
    Run_FreePersistentCarry();
    Object_FreeEventLists();
    Object_FreeAll();
    Particle_Shutdown();

    // Resources and the graphics state. Textures that a later release still names are freed by id, and
    // an id of the emptied texture table frees nothing.
    Sprite_FreeAll();
    VertexFormat_FreeAll();
    Graphics::Shutdown();
    Background_FreeAll();
    GR_Texture_Shutdown();
    Script_FreeAll();
    Variable_Shutdown();
    Font_FreeAll();
    GR_Text_Shutdown();
    Event_FreeNames();
    File_Shutdown();
    FileSystem_Shutdown();
    AsyncSaveLoad_Reset();
    TimeLine_FreeAll();
    FreeGameData();
    Sound_FreeAll();
    g_Profiler.Shutdown();
    GR_D3D_Shutdown();
    // No platform form object is made on this platform: the error form is the error report's own.
    LoadSave_HttpShutdown();
    VM_Shutdown();
}
