// The web-service client against a mock service on 127.0.0.1 (a small Python server started by the
// test): it checks every request's signature (MD5 of the address as sent followed by the key) and
// answers scripted replies. Login through the dialogs and from the command line, refused and broken
// replies, the session pings, the request forms, the reply reader, the offline client and the trophy
// pop-ups.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/Hash.h"
#include "Files/Base/IniFile.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Data_Structures.h"
#include "GameHarness.h"
#include "ReportCapture.h"
#include "lib/gj_Client.h"

namespace {

// The same key goes to the service on its command line and to the client through WEBSERVICE_KEY,
// so both sides hash the same text. A test that unsets the variable gets signatures that the
// service refuses. It stands unquoted in a shell command, so it must hold no character that the
// shell would interpret.
const char* const GAME_KEY = "0123456789abcdef0123456789abcdef";

// The mock service. Each request is logged as "method TAB target TAB body TAB signed" before its reply;
// the reply is the scripted one for the request's path (a JSON object of path to body), else success.
const char* SERVER = R"PY(
import hashlib, http.server, json, os, socketserver, sys
KEY, REPLIES, LOG = sys.argv[1], sys.argv[2], sys.argv[3]
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def answer(self, body):
        base = "http://" + self.headers.get("Host", "")
        target = self.path
        if self.command == "GET":
            signed, _, signature = target.rpartition("&signature=")
            signed = base + signed
        else:
            _, _, signature = body.rpartition("&signature=")
            signed = base + target
        ok = hashlib.md5((signed + KEY).encode()).hexdigest() == signature
        try:
            replies = json.load(open(REPLIES))
        except Exception:
            replies = {}
        reply = replies.get(target.split("?")[0], 'success:"true"\r\n')
        if not ok:
            reply = 'success:"false"\r\nmessage:"The signature is invalid."\r\n'
        with open(LOG, "a") as f:
            f.write("%s\t%s\t%s\t%d\n" % (self.command, target, body, ok))
        data = reply.encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def do_GET(self): self.answer("")
    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self.answer(self.rfile.read(n).decode())
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(("127.0.0.1", 0), H)
print(s.server_address[1], os.getpid(), flush=True)
s.serve_forever()
)PY";

// One line of the service's log, split at its tabs. signedRight is the service's own verdict,
// worked out in Python from the request as it arrived, so it checks the client independently of
// Md5 and Signed below.
struct SRequest {
    std::string method, target, body;
    bool signedRight = false;
};

// Counts the type 62 events since SetUp. The dialog answers that Answer posts are type 63 and are
// left out, so the number can be compared directly with the number of requests in Settle.
int s_HttpEvents = 0;
void CountEvents(int type)
{
    if (type == 62) ++s_HttpEvents;
}

// The expected signatures are made with this. The service compares with Python's hexdigest, which
// is 32 lower-case hex digits, so the text must have that form; the 33rd byte of the buffer is for
// the terminator.
std::string Md5(const std::string& text)
{
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, reinterpret_cast<const uint8_t*>(text.data()), unsigned(text.size()));
    MD5_Final(&context);
    char out[33];
    MD5_DigestText(&context, out);
    return out;
}

// Gives a value the form that the expectations are written in. Undefined is asked for before the
// number, so that it shows as its own word and not as a figure. %g keeps six significant digits:
// 9001 prints as "9001", but 1234567 would print as "1.23457e+06", so an id compared with
// std::to_string must stay below a million.
std::string TextOf(const Value& v)
{
    if (const char* text = Value_GetText(&v)) return text;
    if (Value_IsUndefined(&v)) return "<undefined>";
    char number[64];
    std::snprintf(number, sizeof number, "%g", Value_NumberOrZero(&v));
    return number;
}

// A ds map as "key=value;" pairs in key order.
std::string MapText(double id)
{
    // Collecting into a std::map makes the text independent of the order in which the ds map is
    // walked. The keys sort as text, so "0=" comes before "0id=" and both before "fieldnum=". Two
    // keys with the same text, such as the number 1 and the string "1", would fall together into
    // one entry.
    std::map<std::string, std::string> entries;
    CDS_Map* map = DsMapGet(int(id));
    // A missing map gets a text of its own, because an empty map already gives the empty text that
    // several tests expect.
    if (map == nullptr) return "<no map>";
    CDS_MapIterator walk;
    for (SMapEntry* e = walk.First(map); e != nullptr; e = walk.Next()) entries[TextOf(e->key)] = TextOf(e->value);
    std::string text;
    for (const auto& [key, value] : entries) text += key + "=" + value + ";";
    return text;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// One service process runs for the whole suite, and the tests talk to it through two files: the
// replies file, which it reads anew for each request, and the log, to which it appends. SetUp
// empties both and sets up environment and command line, but does not start the game. A test can
// therefore still change settings, parameters or replies before it calls StartStill.
class WebClient : public GameHarness {
protected:
    static void SetUpTestSuite()
    {
        // Per process: ctest runs the tests of this suite side by side.
        std::string dir = ::testing::TempDir() + "webclient_" + std::to_string(getpid()) + "_";
        s_Replies = dir + "replies.json";
        s_Log = dir + "requests.log";
        s_Script = dir + "server.py";
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the command below has Python read it.
        std::ofstream(s_Script) << SERVER;
        // With exec the shell is replaced by Python, so the process that pclose waits for is the
        // service itself. The paths are not quoted, so the temporary directory's name must hold no
        // spaces.
        std::string command = "exec python3 " + s_Script + " " + GAME_KEY + " " + s_Replies + " " + s_Log;
        s_Server = popen(command.c_str(), "r");
        ASSERT_NE(s_Server, nullptr);
        // This read blocks until the service prints its port and process id, which it does after
        // its socket is bound and listening. No test therefore needs to retry its first
        // connection. The service binds port 0, so the system picks a free port and suites running
        // side by side do not collide.
        ASSERT_EQ(std::fscanf(s_Server, "%d %d", &s_Port, &s_ServerPid), 2);
    }

    static void TearDownTestSuite()
    {
        // There is nothing to stop or remove if popen failed.
        if (s_Server == nullptr) return;
        // The signal has to come before pclose, which waits for the child to exit, while
        // serve_forever does not return by itself. The check on the id matters when the port line
        // could not be read: the id is then still 0, and kill with 0 would signal the whole
        // process group, this test included.
        if (s_ServerPid > 0) kill(s_ServerPid, SIGTERM);
        pclose(s_Server);
        s_Server = nullptr;
        for (const std::string& file : {s_Replies, s_Log, s_Script}) std::remove(file.c_str());
    }

    void SetUp() override
    {
        GameHarness::SetUp();
        // The service opens the log afresh in append mode for each request, so it can be emptied
        // while the service runs.
        std::ofstream(s_Log, std::ios::trunc).flush();
        // With no scripted replies the service answers each rightly signed request with success.
        Replies({});
        setenv("WEBSERVICE_ADDRESS", Base().c_str(), 1);
        setenv("WEBSERVICE_KEY", GAME_KEY, 1);
        Parameters({"-game", "game.unx"});
        // Reset after the harness has been set up, so that a test counts from zero whatever the
        // tests before it received.
        s_HttpEvents = 0;
        Async_EventObserver = CountEvents;
    }

    void TearDown() override
    {
        // The counter is detached first, so events raised while the transfers and the game are
        // shut down are not counted. Environment and command line belong to the whole process, so
        // they are cleared as well and the next test does not inherit them.
        Async_EventObserver = nullptr;
        LoadSave_HttpShutdown();
        GameHarness::TearDown();
        unsetenv("WEBSERVICE_ADDRESS");
        unsetenv("WEBSERVICE_KEY");
        CommandLine_Parse(nullptr);
    }

    static std::string Base() { return "http://127.0.0.1:" + std::to_string(s_Port); }

    // The command line's tokens after the program's name, as parameter_string reads them.
    static void Parameters(const std::vector<std::string>& tokens)
    {
        // Clears the tokens of an earlier call first, so a test's own parameters replace those
        // from SetUp and are not added to them. The quotes keep a token with spaces in one piece.
        // Tests put a filler such as "x" or "-game" first, since the client does not read the
        // first token.
        CommandLine_Parse(nullptr);
        for (const std::string& token : tokens) CommandLine_NextToken(0, ("\"" + token + "\"").c_str());
    }

    // Scripted replies by path.
    static void Replies(const std::map<std::string, std::string>& replies)
    {
        // Builds the JSON by hand. A quote or backslash gets a backslash in front, and CR and LF
        // become their two-character escapes, so success:"true" is written as success:\"true\".
        // Another raw control character, such as a tab, would make the service's json.load fail,
        // and it would then answer success on every path. The paths are written as they are and
        // must need no escaping.
        std::string json = "{";
        for (const auto& [path, body] : replies) {
            std::string escaped;
            for (char c : body) {
                if (c == '"' || c == '\\') escaped += '\\';
                if (c == '\r') escaped += "\\r";
                else if (c == '\n') escaped += "\\n";
                else escaped += c;
            }
            // The text starts out as the opening brace alone, so a length above 1 means that an
            // entry is already there and a comma is due.
            json += (json.size() > 1 ? "," : "") + std::string("\"") + path + "\":\"" + escaped + "\"";
        }
        // The stream closes at the end of the statement, so the whole object is in the file before
        // the next request makes the service read it.
        std::ofstream(s_Replies, std::ios::trunc) << json << "}";
    }

    // Reads the whole log again on each call, because the service goes on writing while a test
    // waits. The result covers all requests since SetUp, in the order in which they were logged.
    static std::vector<SRequest> Requests()
    {
        std::vector<SRequest> requests;
        std::ifstream in(s_Log);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            std::string field;
            while (std::getline(split, field, '\t')) fields.push_back(field);
            if (fields.size() == 3) fields.insert(fields.begin() + 2, "");  // a GET has no body
            // A line of another shape is skipped without failing the test, as the file may be read
            // while the service is writing to it; the callers that wait poll again.
            if (fields.size() != 4) continue;
            requests.push_back({fields[0], fields[1], fields[2], fields[3] == "1"});
        }
        return requests;
    }

    // Steps frames (the HTTP transfers run in real time) until done() or 30 seconds have passed; the
    // builtin calls of every step are kept in m_allCalls.
    template <class Done>
    bool StepUntil(Done done)
    {
        // The condition is tested before the first step, so one that already holds costs no frame.
        // The short sleep leaves real time for the transfers. How many frames pass is therefore
        // not fixed, and a test that counts frames must do so after the wait. On a timeout the
        // result is false and the caller has to assert on it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            StepKeeping();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void StepKeeping(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Step();
            // Calls() shows the latest step, so its calls are appended here before the next step
            // replaces them.
            m_allCalls.insert(m_allCalls.end(), Calls().begin(), Calls().end());
        }
    }

    // Waits for the reply events of the requests so far: every request logged and answered.
    void Settle(size_t requests)
    {
        // Both conditions are needed: the service logs a request before it sends the reply, so a
        // logged request may still be unanswered. The argument is the total since SetUp, not the
        // number since the last Settle; the login test passes 1, then 3, then 4.
        ASSERT_TRUE(StepUntil([&] { return Requests().size() >= requests && s_HttpEvents >= int(requests); }))
            << Requests().size() << " requests, " << s_HttpEvents << " replies";
        // Two more frames give a surplus request the chance to appear, and the exact comparison
        // after them then fails on it.
        StepKeeping(2);
        EXPECT_EQ(Requests().size(), requests);
    }

    std::vector<std::string> Urls(const std::vector<BuiltinCall>& calls, const std::string& builtin = "http_get")
    {
        // A text argument is recorded with its quotes, so the first and last characters are cut
        // off. Data-store writes go out through http_post_string and are found only when that name
        // is passed.
        std::vector<std::string> urls;
        for (const BuiltinCall& call : calls) {
            if (call.name == builtin) urls.push_back(call.args[0].substr(1, call.args[0].size() - 2));
        }
        return urls;
    }

    // The address as the client sends it: base, the part after it, and the signature over both.
    static std::string Signed(const std::string& after)
    {
        // The hash covers scheme, host and port too, because the service rebuilds the address from
        // the Host header before it checks. The service logs the path without the base, so a
        // comparison with a logged target must first cut off Base().
        std::string address = Base() + after;
        return address + "&signature=" + Md5(address + GAME_KEY);
    }

    std::string GlobalText(const std::string& name)
    {
        Value v = Global(name);
        // The text is taken as a copy of its own, so the value can be freed before returning.
        std::string text = TextOf(v);
        Value_Free(&v);
        return text;
    }

    void SetGlobalText(const std::string& name, const std::string& text)
    {
        const auto& globals = Data().globals;
        // The position in the table of names is also the position of the slot. A name that is not
        // in the table changes nothing and reports nothing, so a misspelt one shows up only in a
        // later expectation.
        for (size_t i = 0; i < globals.size(); ++i) {
            if (globals[i] == name) Value_SetString(&GameLink_GlobalSlots()[i], text.c_str());
        }
    }

    CInstance* Client() { return First(OBJ_gj_Object); }

    // Starts room 0 with the player held where it stands: the harness's data has no floor masks, and a
    // player falling out of the world would restart the room and raise a trophy of its own.
    bool StartStill()
    {
        if (!Start()) return false;
        for (CInstance* player : InstancesOf(OBJ_obj_player)) SetReal(player, "zgravity", 0);
        return true;
    }

    // Reads the client instance's arrays: userDialog holds the ids of the two open dialogs, and
    // request[0] the id of the login request. The number is taken out before element and array are
    // freed.
    double Element(const std::string& name, int index)
    {
        Value array = Get(Client(), name);
        Value v = Value_MakeReal(0);
        Value_GetArrayElement(&v, &array, index);
        double real = Value_NumberOrZero(&v);
        Value_Free(&v);
        Value_Free(&array);
        return real;
    }

    // A dialog's answer as the runner delivers it.
    static void Answer(double id, double status, const char* result)
    {
        // Each of the three entries is a key, a number and a text; where the text is nullptr the
        // number is the value. The event is delivered in a later step, so a caller must step
        // before it looks at the effect.
        Async_PostDsMapEvent(BuildDsMap(3, "id", id, nullptr, "status", status, nullptr, "result", 0.0, result), 63);
    }

    // Takes over the arguments and frees them after the call, so a caller must not free them or
    // use them again. The returned value belongs to the caller. The result starts as 0, so a
    // script that sets none reads as 0. The pointers refer to the vector's own elements, which is
    // why they are collected once it no longer grows.
    Value RunScript(int script, std::vector<Value> args = {})
    {
        std::vector<Value*> pointers;
        for (Value& a : args) pointers.push_back(&a);
        Value result = Value_MakeReal(0);
        Script_CallByIndex(Client(), Client(), &result, int(args.size()), script, pointers.data());
        for (Value& a : args) Value_Free(&a);
        return result;
    }

    double RunScriptReal(int script, std::vector<Value> args = {})
    {
        Value v = RunScript(script, std::move(args));
        double real = Value_NumberOrZero(&v);
        Value_Free(&v);
        return real;
    }

    // The L key, then the two dialogs answered with user and token.
    void LoginThroughDialogs(const char* user, const char* token)
    {
        SetStandInResult("get_string_async", 11);
        Tap(XK_l, 'l');
        m_allCalls.insert(m_allCalls.end(), Calls().begin(), Calls().end());
        ASSERT_EQ(Element("userDialog", 0), 11);
        SetStandInResult("get_string_async", 12);
        Answer(11, 1, user);
        StepKeeping();
        ASSERT_EQ(Element("userDialog", 1), 12);
        EXPECT_EQ(Element("userDialog", 0), -1);
        Answer(12, 1, token);
        StepKeeping();
    }

    static std::string s_Replies;
    static std::string s_Log;
    static std::string s_Script;
    static FILE* s_Server;
    static int s_Port;
    static int s_ServerPid;
    // The calls of many steps in a row, as StepKeeping collects them. Tests clear it at the start
    // of the stretch they want to judge; SetUp does not fill it.
    std::vector<BuiltinCall> m_allCalls;
};

std::string WebClient::s_Replies;
std::string WebClient::s_Log;
std::string WebClient::s_Script;
FILE* WebClient::s_Server = nullptr;
int WebClient::s_Port = 0;
int WebClient::s_ServerPid = 0;

TEST_F(WebClient, LoginThroughTheDialogsOpensASessionThatIsPingedEvery30SecondsOfRoomSpeed)
{
    ASSERT_TRUE(StartStill()) << Console();
    // The game start opens a session with whatever the launch parameters gave: nobody here.
    Settle(1);
    EXPECT_EQ(Requests()[0].target.substr(0, Requests()[0].target.find("&signature=")),
              "/api/game/v1/sessions/open/?game_id=63257&username=&user_token=");

    LoginThroughDialogs("alice", "tok en&1");
    const std::string login = "/api/game/v1/users/auth/?game_id=63257&username=alice&user_token=tok%20en%261";
    EXPECT_EQ(Urls(Calls()), std::vector<std::string>{Signed(login)}) << "values are encoded, then signed";
    EXPECT_EQ(GlobalText("gj_tempuser"), "alice");
    EXPECT_EQ(GlobalText("gj_temptoken"), "tok en&1");
    EXPECT_EQ(GlobalText("gj_user"), "") << "not before the service confirms it";

    // The reply confirms the login and opens a session in the same event, which sets the ping alarm.
    m_allCalls.clear();
    // The wait ends on the very step in which the name is committed, so Calls() still shows that
    // step alone. That is how the next check proves that the session is opened in the same event
    // as the confirmation.
    ASSERT_TRUE(StepUntil([&] { return GlobalText("gj_user") == "alice"; }));
    EXPECT_EQ(GlobalText("gj_token"), "tok en&1");
    EXPECT_EQ(GlobalText("gj_tempuser"), "");
    const std::string open = "/api/game/v1/sessions/open/?game_id=63257&username=alice&user_token=tok%20en%261";
    EXPECT_EQ(Urls(Calls()), std::vector<std::string>{Signed(open)});
    EXPECT_EQ(Real(Client(), "alarm", 0), 30 * 60) << "room 0 runs at 60 steps a second";
    // Three requests by now: the nameless session at the start, the login, and the session for
    // alice.
    Settle(3);

    m_allCalls.clear();
    // Settle has used up an unknown number of frames, so the rest is read from the alarm and not
    // assumed to be 1800. With N left, N - 1 steps must send nothing and the next one must send
    // the ping, which sets the alarm to 1800 again.
    StepKeeping(int(Real(Client(), "alarm", 0)) - 1);
    EXPECT_TRUE(Urls(m_allCalls).empty()) << "no ping before 30 seconds";
    StepKeeping();
    const std::string ping = "/api/game/v1/sessions/ping/?game_id=63257&username=alice&user_token=tok%20en%261"
                             "&status=active";
    EXPECT_EQ(Urls(m_allCalls), std::vector<std::string>{Signed(ping)});
    EXPECT_EQ(Real(Client(), "alarm", 0), 30 * 60);
    Settle(4);
    for (const SRequest& request : Requests()) EXPECT_TRUE(request.signedRight) << request.target;

    // Neither the token nor a signature nor the key reaches the console.
    for (const std::string& secret : {std::string("tok en"), std::string("tok%20en"), std::string(GAME_KEY),
                                      std::string("signature"), Md5(Base() + ping + GAME_KEY)}) {
        EXPECT_FALSE(Contains(Console(), secret)) << secret;
    }
}

TEST_F(WebClient, ARefusedEmptyOrFieldlessLoginReplyChangesNothingAndOpensNoSession)
{
    const char* replies[] = {
        "success:\"false\"\r\nmessage:\"No such user with the credentials passed in could be found.\"\r\n",
        "",                                   // no body: the transfer status is -1
        "message:\"hello\"\r\n",              // no success pair
        "nothing that looks like a pair",
    };
    ASSERT_TRUE(StartStill()) << Console();
    Settle(1);
    // Counts the session request from the game start. Each attempt may add just its login request,
    // so the exact count in Settle also proves that no session was opened after a failed login.
    size_t expected = 1;
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        Replies({{"/api/game/v1/users/auth/", reply}});
        LoginThroughDialogs("bob", "secret");
        double request = Element("request", 0);
        EXPECT_GE(request, 0);
        Settle(++expected);
        EXPECT_EQ(GlobalText("gj_user"), "");
        EXPECT_EQ(GlobalText("gj_token"), "");
        EXPECT_EQ(GlobalText("gj_tempuser"), "bob") << "the attempted name stays pending";
        EXPECT_EQ(Element("request", 0), request);
        // The login is recorded under type code 0, so the entry reads as the request's id followed
        // by "=0;".
        EXPECT_TRUE(Contains(MapText(GlobalReal("gj_handletypemap")), std::to_string(int(request)) + "=0;"))
            << "the login's entry stays in the request record";
        EXPECT_EQ(MapText(GlobalReal("gj_infomap")), "") << "emptied after every reply";
        EXPECT_FALSE(Contains(Console(), "secret"));
    }
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_user_isloggedin), 0);
}

TEST_F(WebClient, LaunchParametersLogInAtOnceFromTheSecondTokenOn)
{
    // Each token tests one rule: the first is skipped, x is replaced by the later a=b, the name in
    // capitals is not recognised, and the name without a = leaves the value alone. The value is
    // split off at the first =, so "gjapi_username=a=b" gives "a=b", which is sent as a%3Db.
    Parameters({"gjapi_token=zero", "gjapi_username=x", "gjapi_username=a=b", "GJAPI_USERNAME=no", "gjapi_username",
                "-game", "game.unx"});
    ASSERT_TRUE(StartStill()) << Console();
    EXPECT_EQ(GlobalText("gj_user"), "a=b") << "a later parameter wins; the value keeps every further =";
    EXPECT_EQ(GlobalText("gj_token"), "") << "the first token is not read";
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_user_isloggedin), 1);
    Settle(1);
    EXPECT_EQ(Requests()[0].target,
              Signed("/api/game/v1/sessions/open/?game_id=63257&username=a%3Db&user_token=").substr(Base().size()));
    EXPECT_TRUE(Requests()[0].signedRight);

    RunScript(SCRIPT_gj_user_logout);
    EXPECT_EQ(GlobalText("gj_user"), "");
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_user_isloggedin), 0);
    EXPECT_TRUE(Urls(Calls()).empty()) << "logging out sends nothing";
}

TEST_F(WebClient, EveryRequestHasItsFormItsSignatureAndItsTypeCode)
{
    ASSERT_TRUE(StartStill()) << Console();
    Settle(1);
    // The name and token are set directly, which logs in without a request, so the count at the
    // end stays predictable. Space and & show that both values are encoded.
    SetGlobalText("gj_user", "u s");
    SetGlobalText("gj_token", "t&k");
    const std::string user = "&username=u%20s&user_token=t%26k";
    auto S = [](const char* text) { return Value_MakeString(text); };
    auto R = [](double real) { return Value_MakeReal(real); };
    struct SCase {
        int script;
        std::vector<Value> args;
        std::string after;  // the address after the base, before the signature
        double code;
    };
    // The arguments also test number handling. A flag of 0.5 counts as false, giving
    // achieved=false and status=idle, while 1 gives achieved=true; two arguments to the trophy
    // list drop the filter altogether. A whole number is written without decimals, 100 as "100",
    // and a fraction with two, 2.5 as "2.50".
    std::vector<SCase> cases = {
        {SCRIPT_gj_trophy_add, {S("33714")}, "/api/game/v1/trophies/add-achieved/?game_id=63257" + user + "&trophy_id=33714", 2},
        {SCRIPT_gj_trophy_get, {}, "/api/game/v1/trophies/?game_id=63257" + user, 1},
        {SCRIPT_gj_trophy_get, {R(1)}, "/api/game/v1/trophies/?game_id=63257" + user + "&achieved=true", 1},
        {SCRIPT_gj_trophy_get, {R(0.5)}, "/api/game/v1/trophies/?game_id=63257" + user + "&achieved=false", 1},
        {SCRIPT_gj_trophy_get, {R(1), R(1)}, "/api/game/v1/trophies/?game_id=63257" + user, 1},
        {SCRIPT_gj_trophy_get_id, {S("7")}, "/api/game/v1/trophies/?game_id=63257" + user + "&trophy_id=7", 1},
        {SCRIPT_gj_scores_add, {S("5"), R(100), R(2.5), S("x y")},
         "/api/game/v1/scores/add/?game_id=63257" + user + "&table_id=5&score=100&sort=2.50&extra_data=x%20y", 2},
        {SCRIPT_gj_scores_add_guest, {S("5"), R(12), R(12), S(""), S("Guest")},
         "/api/game/v1/scores/add/?game_id=63257&guest=Guest&table_id=5&score=12&sort=12&extra_data=", 2},
        {SCRIPT_gj_scores_get, {S("5"), R(10)}, "/api/game/v1/scores/?game_id=63257&table_id=5&limit=10", 3},
        {SCRIPT_gj_scores_get_user, {S("5"), R(10)},
         "/api/game/v1/scores/?game_id=63257" + user + "&table_id=5&limit=10", 1},
        {SCRIPT_gj_scores_tables, {}, "/api/game/v1/scores/tables/?game_id=63257", 1},
        {SCRIPT_gj_datastore_get_global, {S("a b&c=d")},
         "/api/game/v1/data-store/?format=dump&game_id=63257&key=a%20b%26c%3Dd", 4},
        {SCRIPT_gj_datastore_get_user, {S("k")}, "/api/game/v1/data-store/?format=dump&game_id=63257" + user + "&key=k", 4},
        {SCRIPT_gj_datastore_keys_global, {}, "/api/game/v1/data-store/get-keys/?game_id=63257", 1},
        {SCRIPT_gj_datastore_keys_user, {}, "/api/game/v1/data-store/get-keys/?game_id=63257" + user, 1},
        {SCRIPT_gj_datastore_remove_global, {S("k")}, "/api/game/v1/data-store/remove/?game_id=63257&key=k", 2},
        {SCRIPT_gj_datastore_remove_user, {S("k")}, "/api/game/v1/data-store/remove/?game_id=63257" + user + "&key=k", 2},
        {SCRIPT_gj_session_open, {}, "/api/game/v1/sessions/open/?game_id=63257" + user, 2},
        {SCRIPT_gj_session_ping, {R(0.5)}, "/api/game/v1/sessions/ping/?game_id=63257" + user + "&status=idle", 2},
        {SCRIPT_gj_session_close, {}, "/api/game/v1/sessions/close/?game_id=63257" + user, 2},
        {SCRIPT_gj_user_info_fromuserid, {S("42")}, "/api/game/v1/users/?game_id=63257&user_id=42", 1},
        {SCRIPT_gj_user_info_fromusername, {S("Ann")}, "/api/game/v1/users/?game_id=63257&username=Ann", 1},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.after);
        // Scripts run here outside a step, so their calls are added to those already in Calls().
        // Only the part after this mark belongs to the case.
        size_t before = Calls().size();
        double id = RunScriptReal(c.script, std::move(c.args));
        std::vector<BuiltinCall> made(Calls().begin() + before, Calls().end());
        EXPECT_EQ(Urls(made), std::vector<std::string>{Signed(c.after)});
        EXPECT_TRUE(Contains(MapText(GlobalReal("gj_handletypemap")), std::to_string(int(id)) + "=" +
                                                                         std::to_string(int(c.code)) + ";"));
    }

    // The data-store writes sign the address alone and carry the signature in the body.
    const std::string set = Base() + "/api/game/v1/data-store/set/";
    // Two different keys lead to the same expected signature, because the body is not part of what
    // is signed. The signature must stand last in the body, since the service splits it off at the
    // last "&signature=".
    for (const char* key : {"one", "two & three"}) {
        size_t before = Calls().size();
        double id = RunScriptReal(SCRIPT_gj_datastore_set_user, {S(key), S("data")});
        std::vector<BuiltinCall> made(Calls().begin() + before, Calls().end());
        ASSERT_EQ(Urls(made, "http_post_string").size(), 1u);
        const BuiltinCall& post = made[1];  // after md5_string_utf8
        EXPECT_EQ(post.name, "http_post_string");
        EXPECT_EQ(post.args[0], "\"" + set + "\"");
        EXPECT_EQ(post.args[1], "\"game_id=63257" + user + "&key=" + Gj::PercentEncode(key) +
                                    "&data=data&signature=" + Md5(set + GAME_KEY) + "\"");
        EXPECT_TRUE(Contains(MapText(GlobalReal("gj_handletypemap")), std::to_string(int(id)) + "=2;"));
    }
    size_t before = Calls().size();
    RunScriptReal(SCRIPT_gj_datastore_update_global, {S("k"), S("5"), S("add")});
    ASSERT_GE(Calls().size(), before + 2);
    EXPECT_EQ(Calls()[before + 1].args[1], "\"game_id=63257&key=k&value=5&operation=add&signature=" +
                                               Md5(Base() + "/api/game/v1/data-store/update/" + GAME_KEY) + "\"");

    // The service gets them all and finds every signature right.
    Settle(1 + cases.size() + 3);
    for (const SRequest& request : Requests()) EXPECT_TRUE(request.signedRight) << request.method << " " << request.target;
}

// The reply reader on replies made here, in the map of an async HTTP event, one case per row.
TEST_F(WebClient, TheReplyReaderFillsTheInfoMapByTypeCode)
{
    ASSERT_TRUE(StartStill()) << Console();
    // The code decides how a reply is read. 1 splits it into numbered records, 3 does the same and
    // adds display_name and is_guest to each, 2 looks only at success, and 4 takes the first line
    // as the verdict and the rest as the data.
    struct SCase {
        double code;
        double status;
        const char* reply;
        const char* info;    // gj_infomap afterwards ("before;" when it was to stay as it was)
        const char* result;  // the script's result ("0" also when it sets none: the caller's 0 stays)
        bool forgotten;      // the request's entry has left the request record
    };
    // Keys get their record's number in front: the second id starts record 1, so the map holds 0id
    // and 1id, and fieldnum is the number of the last record, 1. The reader steps over two
    // characters at a line's end. With a bare LF it therefore eats the first letter of the next
    // key, and id and title arrive as 0d and 0itle. An escaped quote becomes two apostrophes, and
    // a blank line makes an entry with an empty key.
    const SCase cases[] = {
        {1, 0, "success:\"true\"\r\n", "fieldnum=0;", "1", true},
        {1, 0, "success:\"true\"\r\nid:\"1\"\r\ntitle:\"A\"\r\nid:\"2\"\r\ntitle:\"B\"\r\n",
         "0id=1;0title=A;1id=2;1title=B;fieldnum=1;", "1", true},
        {1, 0, "success:\"true\"\r\nid:\"1\"", "0id=1;fieldnum=0;", "1", true},
        {1, 0, "success:\"true\"\r\nname:\"a\\\"b\"\r\n", "0name=a''b;fieldnum=0;", "1", true},
        {1, 0, "success:\"true\"\r\nid:\"1\"\r\n\r\n", "0=;0id=1;fieldnum=0;", "1", true},
        {1, 0, "success:\"true\"\nid:\"1\"\ntitle:\"A\"\n", "0d=1;0itle=A;fieldnum=0;", "1", true},
        {3, 0, "success:\"true\"\r\nuser:\"\"\r\nguest:\"g\"\r\nscore:\"1\"\r\nuser:\"u\"\r\nguest:\"\"\r\nscore:\"2\"\r\n",
         "0display_name=g;0guest=g;0is_guest=1;0score=1;0user=;1display_name=u;1guest=;1is_guest=0;1score=2;1user=u;"
         "fieldnum=1;",
         "1", true},
        {2, 0, "success:\"true\"\r\n", "", "1", true},
        {2, 0, "success:\"false\"\r\nmessage:\"bad\"\r\n", "error=bad;", "0", false},
        {2, 0, "success:\"TRUE\"\r\n", "error=;", "0", false},
        {4, 0, "SUCCESS\r\nsome \"data\"", "0data=some \"data\";", "1", true},
        {4, 0, "FAILURE\r\nno such key", "error=no such key;", "0", true},
        {4, 0, "success\r\nsome data", "before;", "0", true},
        {1, -1, "", "before;", "-1", false},
    };
    double info = GlobalReal("gj_infomap");
    double record = GlobalReal("gj_handletypemap");
    // The ids of the loop all have four digits, so a search for "9001=" cannot match the tail of
    // another of its ids.
    int id = 9000;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.reply);
        ++id;
        Value key = Value_MakeReal(id), code = Value_MakeReal(c.code);
        DsMapGet(int(record))->Add(&key, &code);
        // The map is emptied and given one marker entry. If the marker is still there afterwards,
        // the reader left the map alone; if it is gone, the reader emptied the map before filling
        // it.
        RunScript(SCRIPT_gj_result_clear);
        Value before = Value_MakeString("x");
        Value beforeKey = Value_MakeString("before");
        DsMapGet(int(info))->Add(&beforeKey, &before);
        Value_Free(&before);
        Value_Free(&beforeKey);
        // Sets async_load by hand, as it would be during an HTTP event, so the scripts can be
        // called directly. It goes back to -1 as soon as they have run.
        Async_LoadMap = BuildDsMap(3, "id", double(id), nullptr, "status", c.status, nullptr, "result", 0.0, c.reply);
        Value result = RunScript(SCRIPT_gj_result_status);
        Value found = RunScript(SCRIPT_gj_result_id);
        Async_LoadMap = -1;
        EXPECT_EQ(TextOf(result), c.result);
        EXPECT_EQ(TextOf(found), std::to_string(id));
        EXPECT_EQ(MapText(info), std::string(c.info) == "before;" ? "before=x;" : c.info);
        EXPECT_EQ(!Contains(MapText(record), std::to_string(id) + "="), c.forgotten);
        Value_Free(&result);
        Value_Free(&found);
        Value_Free(&key);
        Value_Free(&code);
    }

    // The field readers on a two-record reply.
    Value key = Value_MakeReal(++id), code = Value_MakeReal(1);
    DsMapGet(int(record))->Add(&key, &code);
    Async_LoadMap = BuildDsMap(3, "id", double(id), nullptr, "status", 0.0, nullptr, "result", 0.0,
                               "success:\"true\"\r\nid:\"1\"\r\ntitle:\"A\"\r\nid:\"2\"\r\ntitle:\"B\"\r\n");
    RunScript(SCRIPT_gj_result_status);
    Async_LoadMap = -1;
    // The count is fieldnum plus one: two records give fieldnum 1 and so 2. In the emptied map
    // further down there is no fieldnum, and the count is then 1.
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_result_data_count), 2);
    auto text = [&](int script, std::vector<Value> args) {
        Value v = RunScript(script, std::move(args));
        std::string t = TextOf(v);
        Value_Free(&v);
        return t;
    };
    EXPECT_EQ(text(SCRIPT_gj_result_data_field, {Value_MakeString("title")}), "A");
    EXPECT_EQ(text(SCRIPT_gj_result_data_field_num, {Value_MakeString("title"), Value_MakeReal(1)}), "B");
    // An index of 1.5 is not cut down to record 1; it finds no field at all.
    EXPECT_EQ(text(SCRIPT_gj_result_data_field_num, {Value_MakeString("title"), Value_MakeReal(1.5)}), "<undefined>");
    EXPECT_EQ(text(SCRIPT_gj_result_error, {}), "<undefined>");
    RunScript(SCRIPT_gj_result_clear);
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_result_data_count), 1);
    // Outside an async event async_load is -1, which names no map: reading it is the map builtins' report.
    for (int script : {SCRIPT_gj_result_id, SCRIPT_gj_result_status}) {
        std::string shown;
        std::string report = ReportOf([&] { shown = text(script, {}); });
        EXPECT_NE(report.find("Data structure with index does not exist."), std::string::npos) << script;
        if (script == SCRIPT_gj_result_id) EXPECT_EQ(shown, "<undefined>");
    }
    Value_Free(&key);
    Value_Free(&code);

    // A confirmed login commits the pending name and token; the code is taken truncated to an integer.
    for (double login : {0.0, -0.5, 0.75}) {
        SCOPED_TRACE(login);
        SetGlobalText("gj_user", "");
        SetGlobalText("gj_token", "");
        SetGlobalText("gj_tempuser", "cy");
        SetGlobalText("gj_temptoken", "tt");
        key = Value_MakeReal(++id);
        code = Value_MakeReal(login);
        DsMapGet(int(record))->Add(&key, &code);
        Async_LoadMap =
            BuildDsMap(3, "id", double(id), nullptr, "status", 0.0, nullptr, "result", 0.0, "success:\"true\"\r\n");
        EXPECT_EQ(RunScriptReal(SCRIPT_gj_result_status), 1);
        Async_LoadMap = -1;
        EXPECT_EQ(GlobalText("gj_user"), "cy");
        EXPECT_EQ(GlobalText("gj_token"), "tt");
        EXPECT_EQ(GlobalText("gj_tempuser"), "");
        EXPECT_EQ(GlobalText("gj_temptoken"), "");
        Value_Free(&key);
        Value_Free(&code);
    }
}

TEST_F(WebClient, WithoutSettingsTheClientStaysOfflineAndQuiet)
{
    unsetenv("WEBSERVICE_ADDRESS");
    unsetenv("WEBSERVICE_KEY");
    Parameters({"x", "gjapi_username=bob", "gjapi_token=t", "-game", "game.unx"});
    ASSERT_TRUE(StartStill()) << Console();
    // Taken before any further step, because Calls() would then no longer show what the game start
    // did.
    m_allCalls = Calls();
    EXPECT_FALSE(Contains(Console(), "Web service"));
    EXPECT_EQ(GlobalText("gj_user"), "bob") << "the launch parameters are read without a service";
    EXPECT_EQ(GlobalText("gj_token"), "t");
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_user_isloggedin), 1);
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_trophy_add, {Value_MakeString("33714")}), -1);
    EXPECT_EQ(RunScriptReal(SCRIPT_gj_datastore_set_global, {Value_MakeString("k"), Value_MakeString("d")}), -1);
    // A refused request has the id -1, so all of them share a single entry in the record.
    EXPECT_EQ(MapText(GlobalReal("gj_handletypemap")), "-1=2;") << "recorded as a refused request";
    StepKeeping(5);
    // Without a base address each request address is its path alone, which the HTTP layer refuses.
    for (const std::string& url : Urls(m_allCalls)) EXPECT_EQ(url.rfind("/api/game/v1/", 0), 0u) << url;
    EXPECT_TRUE(Requests().empty());
}

TEST_F(WebClient, TheSettingsMayComeFromOptionsIni)
{
    unsetenv("WEBSERVICE_ADDRESS");
    unsetenv("WEBSERVICE_KEY");
    // The game's data is loaded first, so that the ini can be replaced before the client starts.
    // The environment was emptied above, which leaves the ini as the source of both settings. The
    // old object is deleted because g_LoadedGame holds it by plain pointer, and the new one takes
    // its place there.
    ASSERT_TRUE(Load()) << Console();
    delete g_LoadedGame.ini;
    g_LoadedGame.ini = new IniFile();
    std::string text = "[WebService]\r\nAddress=" + Base() + "/\r\nPrivateKey=" + GAME_KEY + "\r\n";
    g_LoadedGame.ini->OpenFromString(text.c_str());
    ASSERT_TRUE(StartStill()) << Console();
    EXPECT_EQ(Gj::BaseAddress(), Base()) << "without its trailing /";
    Settle(1);
    EXPECT_TRUE(Requests()[0].signedRight);
    EXPECT_FALSE(Contains(Console(), GAME_KEY));
}

// Any address is the base of the requests as given, plain http to any host included; a key left unset
// signs with the empty text. Neither is refused, and the console says nothing of either.
TEST_F(WebClient, TheAddressAndTheKeyAreTakenAsGivenAndSilently)
{
    for (const char* address : {"http://api.example.com/", "https://api.example.com", "ftp://127.0.0.1"}) {
        setenv("WEBSERVICE_ADDRESS", address, 1);
        std::string given = address;
        if (given.back() == '/') given.pop_back();
        EXPECT_EQ(Gj::ReadSettings().address, given);
    }
    setenv("WEBSERVICE_ADDRESS", Base().c_str(), 1);
    unsetenv("WEBSERVICE_KEY");
    // Only the reading of the settings is captured; what the game start prints is checked
    // separately through Console().
    testing::internal::CaptureStdout();
    Gj::Settings settings = Gj::ReadSettings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an address without a key";
    EXPECT_EQ(settings.address, Base());
    EXPECT_EQ(settings.key, "");

    // 0.0.0.0 reaches this machine without being a loopback name; the service checks the signature
    // against the host that the request names.
    std::string base = "http://0.0.0.0:" + std::to_string(s_Port);
    setenv("WEBSERVICE_ADDRESS", base.c_str(), 1);
    unsetenv("WEBSERVICE_KEY");
    ASSERT_TRUE(StartStill()) << Console();
    m_allCalls = Calls();
    EXPECT_EQ(Gj::BaseAddress(), base);
    Settle(1);
    std::string open = base + "/api/game/v1/sessions/open/?game_id=63257&username=&user_token=";
    EXPECT_EQ(Urls(m_allCalls), std::vector<std::string>{open + "&signature=" + Md5(open)});
    EXPECT_EQ(Requests()[0].target.rfind("/api/game/v1/sessions/open/", 0), 0u);
    EXPECT_FALSE(Requests()[0].signedRight) << "the service holds another key";
    EXPECT_FALSE(Contains(Console(), "Web service")) << Console();
}

TEST_F(WebClient, ATrophyIsPostedOnceAndItsPopUpRisesRestsAndFalls)
{
    Parameters({"x", "gjapi_username=pat", "gjapi_token=tt", "-game", "game.unx"});
    ASSERT_TRUE(StartStill()) << Console();
    Settle(1);

    // Logged out, a pop-up sends nothing.
    RunScript(SCRIPT_gj_user_logout);
    // Creating the instance runs its code outside a step, so the calls are cut from this mark on,
    // as in the request test.
    size_t before = Calls().size();
    Instance_Create(224, 272, OBJ_Ach_You_Died_Object);
    EXPECT_TRUE(Urls(std::vector<BuiltinCall>(Calls().begin() + before, Calls().end())).empty());
    for (CInstance* popUp : InstancesOf(OBJ_Ach_You_Died_Object)) Instance_Destroy(popUp);
    SetGlobalText("gj_user", "pat");
    SetGlobalText("gj_token", "tt");

    // Raised the way the game raises it: alarm 1 of Persistant_Object, twice.
    CInstance* keeper = First(OBJ_Persistant_Object);
    ASSERT_NE(keeper, nullptr);
    Value one = Value_MakeReal(1);
    // An alarm set to 1 goes off in the next step, which is why a single StepKeeping is enough to
    // raise the pop-up.
    Variable_SetValue(keeper, GameLink_Variables[VAR_alarm].id, 1, &one);
    m_allCalls.clear();
    StepKeeping();
    ASSERT_EQ(InstancesOf(OBJ_Ach_You_Died_Other_Object).size(), 1u);
    CInstance* popUp = First(OBJ_Ach_You_Died_Other_Object);
    const std::string add = "/api/game/v1/trophies/add-achieved/?game_id=63257&username=pat&user_token=tt&trophy_id=33715";
    EXPECT_EQ(Urls(m_allCalls), std::vector<std::string>{Signed(add)});
    Variable_SetValue(keeper, GameLink_Variables[VAR_alarm].id, 1, &one);
    StepKeeping(2);
    EXPECT_EQ(InstancesOf(OBJ_Ach_You_Died_Other_Object).size(), 1u) << "the flag keeps it to one";
    Settle(2);
    EXPECT_TRUE(Requests()[1].signedRight);

    // A fresh pop-up at the bottom edge: up 2 a step for 32 steps, still until step 155, down again and
    // gone after step 187, drawn in the 480 x 272 overlay each step, then the 3-D view restored.
    Instance_Destroy(popUp);
    StepKeeping();
    RunScript(SCRIPT_gj_user_logout);  // so that the fresh one posts nothing
    Instance_Create(224, 272, OBJ_Ach_You_Died_Other_Object);
    popUp = First(OBJ_Ach_You_Died_Other_Object);
    ASSERT_NE(popUp, nullptr);
    double sprite = Real(popUp, "sprite_index");
    EXPECT_GE(sprite, 0);
    CInstance* player = First(OBJ_obj_player);
    ASSERT_NE(player, nullptr);
    for (int n = 1; n <= 187; ++n) {
        Step();
        // The path by numbers: step 32 reaches 272 - 64 = 208, it stays there up to step 155, and
        // step 187 is back at 208 + 64 = 272. The same value is used for the position and for the
        // sprite that should be drawn.
        double y = n <= 32 ? 272 - 2 * n : n <= 155 ? 208 : 208 + 2 * (n - 155);
        // On step 187 the instance is already destroyed, so popUp must not be read any more.
        if (n < 187) {
            ASSERT_EQ(InstancesOf(OBJ_Ach_You_Died_Other_Object).size(), 1u) << "step " << n;
            ASSERT_EQ(Real(popUp, "y"), y) << "step " << n;
            ASSERT_EQ(Real(popUp, "timer"), n);
        }
        // What this step drew around the picture: the overlay projection just before it, and the
        // player's view as the next projection after it.
        std::vector<std::string> drawn;
        for (const BuiltinCall& call : Calls()) {
            // With all other calls filtered out, the neighbours of the picture in this list are
            // the projections set just before and just after it, whatever else was drawn in
            // between.
            if (call.name.rfind("d3d_set_projection", 0) != 0 && call.name != "draw_sprite") continue;
            std::string line = call.name;
            for (const std::string& a : call.args) line += " " + a;
            drawn.push_back(line);
        }
        char picture[96];
        std::snprintf(picture, sizeof picture, "draw_sprite %g 0 224 %g", sprite, y);
        auto at = std::find(drawn.begin(), drawn.end(), std::string(picture));
        if (n == 187) {
            EXPECT_TRUE(at == drawn.end()) << "destroyed before the draw";
            continue;
        }
        // The picture must have a neighbour on both sides before at[-1] and at[1] may be read.
        ASSERT_TRUE(at != drawn.begin() && at != drawn.end() && at + 1 != drawn.end()) << "step " << n;
        EXPECT_EQ(at[-1], "d3d_set_projection_ortho 0 0 480 272 0");
        EXPECT_EQ(at[1].rfind("d3d_set_projection_ext ", 0), 0u) << at[1];
        // Each argument was joined with one space in front, so 13 spaces mean 13 arguments: three
        // each for eye, target and up, and four single numbers.
        EXPECT_EQ(std::count(at[1].begin(), at[1].end(), ' '), 13) << "eye, target, up, angle, aspect, near, far";
    }
    EXPECT_TRUE(InstancesOf(OBJ_Ach_You_Died_Other_Object).empty()) << "gone at step 187, back at 272";
    EXPECT_EQ(GlobalReal("cameradirection"), Real(player, "direction") - 90);
    StepKeeping(3);
    // The two are the session from the start and the one trophy; the second alarm and both pop-ups
    // made while logged out added none.
    EXPECT_EQ(Requests().size(), 2u) << "nothing more was posted";
}
