// Steam_Friends: the overlay (its dialogs, a web page, a user, a store page), the user's persona name
// and, asynchronously, any user's, and the screenshot key taken over by the game.
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

// Connects the game to Steam's friends, utils and screenshot interfaces, fetching each one through
// an accessor that gives null while Steam is not running. Two listener objects, made by the Init
// functions and deleted by the Shutdown functions, turn Steam callbacks into flags that later
// queries read. A persona name request returns an id at once, and its answer is posted as an async
// event carrying the same id. Callbacks arrive only while Steam_Tick pumps them, so the flags and
// delayed names change there.
constexpr int STEAM_ASYNC_EVENT = 69;
constexpr int STEAM_PATH_SIZE = 1024;

// The position is the dialog number that Steam_ActivateOverlay takes, so reordering changes what
// callers open: 0 is "Friends", 3 is "Settings".
const char* const OVERLAY_DIALOG_NAMES[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};

// The CCallback member registers on construction and unregisters on destruction, so the object's
// lifetime is the subscription.
class CSteamFriendsCallbacks {
public:
    CSteamFriendsCallbacks() : m_overlay(this, &CSteamFriendsCallbacks::OnGameOverlayActivated) {}
    void OnGameOverlayActivated(GameOverlayActivated_t* record)
    {
        m_overlayActive = record->m_bActive != 0;
        g_Console.Output(m_overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    bool m_overlayActive = false;

private:
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> m_overlay;
};

// m_requested stays set until Steam_IsScreenshotRequested reads it; several requests between two
// reads count as one.
class ScreenshotCallbacks {
public:
    ScreenshotCallbacks() : m_requestedCallback(this, &ScreenshotCallbacks::OnScreenshotRequested) {}
    void OnScreenshotRequested(ScreenshotRequested_t*) { m_requested = true; }
    bool m_requested = false;

private:
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> m_requestedCallback;
};

CSteamFriendsCallbacks* s_Friends = nullptr;
ScreenshotCallbacks* s_Screenshots = nullptr;

// A null name is posted as an empty string, so the event always has a "persona_name" entry.
void Persona_PostResult(int32_t id, uint64_t user, const char* name)
{
    int map = BuildDsMap(3, "id", double(id), nullptr, "event_type", 0.0, "user_persona_name", "persona_name", 0.0,
                         name != nullptr ? name : "");
    // Added apart from the doubles above: ordinary account ids exceed 2^53, beyond which a double
    // cannot hold every integer.
    DsMapAddInt64(map, "steamid", int64_t(user));
    Async_PostDsMapEvent(map, STEAM_ASYNC_EVENT);
}

const char* FriendName(uint64_t user)
{
    ISteamFriends* friends = Steam_Friends();
    return friends != nullptr ? friends->GetFriendPersonaName(CSteamID(user)) : nullptr;
}

// Waits for the first persona change of one user, posts its name and deletes itself.
class CPersonaStateChangeListener {
public:
    CPersonaStateChangeListener(int32_t id, uint64_t user)
        : m_requestId(id), m_user(user), m_change(this, &CPersonaStateChangeListener::OnPersonaStateChange)
    {
    }
    void OnPersonaStateChange(PersonaStateChange_t* change)
    {
        // Each waiting listener hears the changes of all users, so those of others must be
        // skipped.
        if (change->m_ulSteamID != m_user) return;
        Persona_PostResult(m_requestId, m_user, FriendName(m_user));
        // Must stay the last statement, as the members are gone after it. It also requires an
        // object made with new, and it unregisters m_change, so one request posts one result.
        delete this;
    }

private:
    int32_t m_requestId;
    uint64_t m_user;
    CCallback<CPersonaStateChangeListener, PersonaStateChange_t> m_change;
};

// The path of a file in the save area, else in the bundle; false when it is in neither.
bool FindLocalFile(const char* name, char* path)
{
    // A saved file hides a bundled one of the same name. The caller's buffer must hold
    // STEAM_PATH_SIZE bytes.
    if (LoadSave_SaveFileExists(name)) return LoadSave_SaveFileName(path, STEAM_PATH_SIZE, name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_BundleFileName(path, STEAM_PATH_SIZE, name);
    return false;
}

}  // namespace

void SteamScreenshots_Init()
{
    s_Screenshots = new ScreenshotCallbacks();
    // Once hooked, Steam takes no picture itself on the screenshot key and sends
    // ScreenshotRequested_t instead, so the listener is made first.
    if (ISteamScreenshots* screenshots = Steam_Screenshots()) screenshots->HookScreenshots(true);
}

void SteamScreenshots_Shutdown()
{
    delete s_Screenshots;
    s_Screenshots = nullptr;
}

void SteamFriends_Init()
{
    s_Friends = new CSteamFriendsCallbacks();
}

void SteamFriends_Shutdown()
{
    delete s_Friends;
    s_Friends = nullptr;
}

double Steam_ActivateOverlay(int dialog)
{
    ISteamFriends* friends = Steam_Friends();
    // The upper bound follows the array's size, so an appended name becomes valid without a change
    // here.
    if (friends == nullptr || dialog < 0 || dialog >= int(sizeof(OVERLAY_DIALOG_NAMES) / sizeof(OVERLAY_DIALOG_NAMES[0]))) return 0.0;
    friends->ActivateGameOverlay(OVERLAY_DIALOG_NAMES[dialog]);
    return 1.0;
}

// Returns 1 even without a friends interface, unlike Steam_ActivateOverlay, so the result does not
// tell whether a page opened.
double Steam_ActivateOverlayBrowser(const char* url)
{
    if (ISteamFriends* friends = Steam_Friends()) friends->ActivateGameOverlayToWebPage(url);
    return 1.0;
}

double Steam_ActivateOverlayUser(const char* dialog, uint64_t user)
{
    if (ISteamFriends* friends = Steam_Friends()) friends->ActivateGameOverlayToUser(dialog, CSteamID(user));
    return 1.0;
}

double Steam_ActivateOverlayStore(double app)
{
    // Truncated to an unsigned 32-bit value: ids above the signed range pass unchanged.
    AppId_t id = AppId_t(uint32_t(Real_ToInt64(app)));
    if (ISteamFriends* friends = Steam_Friends()) friends->ActivateGameOverlayToStore(id, k_EOverlayToStoreFlag_None);
    return 1.0;
}

double Steam_IsOverlayEnabled()
{
    ISteamUtils* utils = Steam_Utils();
    return utils != nullptr && utils->IsOverlayEnabled() ? 1.0 : 0.0;
}

double Steam_IsOverlayActivated()
{
    // This is the state last reported by callback, and 0 before SteamFriends_Init or after
    // shut-down.
    return s_Friends != nullptr && s_Friends->m_overlayActive ? 1.0 : 0.0;
}

const char* Steam_GetPersonaName()
{
    ISteamFriends* friends = Steam_Friends();
    return friends != nullptr ? friends->GetPersonaName() : "Unknown";
}

double Steam_GetUserPersonaName(uint64_t user)
{
    ISteamFriends* friends = Steam_Friends();
    if (friends == nullptr) return 0.0;
    // True asks for the name only, without the avatar. The call returns false when the name is
    // already known, and then no persona change need follow, so the result is posted directly.
    bool mustFetch = friends->RequestUserInformation(CSteamID(user), true);
    int32_t id = Async_NextRequestId++;
    if (mustFetch) {
        // No pointer is kept because the listener deletes itself. Creating it after the request
        // loses nothing, since callbacks are dispatched only by a later pump.
        new CPersonaStateChangeListener(id, user);
    } else {
        Persona_PostResult(id, user, friends->GetFriendPersonaName(CSteamID(user)));
    }
    return double(id);
}

double Steam_IsScreenshotRequested()
{
    if (s_Screenshots == nullptr || !s_Screenshots->m_requested) return 0.0;
    s_Screenshots->m_requested = false;
    return 1.0;
}

double Steam_SendScreenshot(const char* file, double width, double height)
{
    char path[STEAM_PATH_SIZE];
    if (!FindLocalFile(file, path)) {
        g_Console.Output("steam_send_screenshot: failed to find file %s\n", file);
        return -1.0;
    }
    ISteamScreenshots* screenshots = Steam_Screenshots();
    if (screenshots == nullptr) return -1.0;
    // The null argument means no separate thumbnail is supplied. The result is Steam's screenshot
    // handle, while -1 marks a file that was not found or a missing interface.
    return double(screenshots->AddScreenshotToLibrary(path, nullptr, Real_ToInt32(width), Real_ToInt32(height)));
}
