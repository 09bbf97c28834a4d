// Http: the HTTP builtins over libcurl against a real server on 127.0.0.1 (a small Python script started
// by the test, also over TLS): the async HTTP event's map for GET and POST, error statuses, replies cut short,
// time-outs, redirects, certificates, large replies and many requests at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Http.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"
#include "ObjectWorld.h"

namespace {

// The server: prints its port, then answers by path.
const char* SERVER = R"PY(
import http.server, os, socketserver, ssl, sys, threading, time
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def reply(self, code, body, extra=()):
        self.send_response(code)
        for k, v in extra: self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        p = self.path
        if p == "/get": self.reply(200, b"hello", [("X-Dup", "first"), ("X-Dup", "second")])
        elif p == "/missing": self.reply(404, b"not here")
        elif p == "/empty": self.reply(200, b"")
        elif p == "/redirect": self.reply(302, b"moved", [("Location", "/get")])
        elif p == "/big": self.reply(200, b"x" * (3 * 1024 * 1024))
        elif p == "/fat": self.reply(200, b"body", [("X-Fat-%d" % i, "h" * 9000) for i in range(30)])
        elif p.startswith("/n/"): self.reply(200, p[3:].encode())
        elif p == "/xheaders": self.reply(200, ";".join("%s=%s" % (k, v) for k, v in self.headers.items() if k.startswith("X-")).encode())
        elif p == "/short":
            self.send_response(200); self.send_header("Content-Length", "1000"); self.end_headers()
            self.wfile.write(b"partial"); self.wfile.flush(); self.close_connection = True
        elif p == "/hang": time.sleep(5)
        else: self.reply(500, b"?")
    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self.reply(200, b"got " + self.rfile.read(n))
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(("127.0.0.1", 0), H)
# The same answers over TLS, with a certificate that no authority signed.
t = S(("127.0.0.1", 0), H)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
t.socket = context.wrap_socket(t.socket, server_side=True)
threading.Thread(target=t.serve_forever, daemon=True).start()
print(s.server_address[1], t.server_address[1], os.getpid(), flush=True)
s.serve_forever()
)PY";

struct SReply {
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> headers;
};
std::vector<SReply> s_Replies;

std::string Text(const Value* v)
{
    if (const char* text = Value_GetText(v)) return text;
    char number[64];
    std::snprintf(number, sizeof number, "%g", v->real);
    return number;
}

std::map<std::string, std::string> MapOf(int id)
{
    std::map<std::string, std::string> out;
    CDS_Map* map = DsMapGet(id);
    if (map == nullptr) return out;
    CDS_MapIterator walk;
    for (SMapEntry* e = walk.First(map); e != nullptr; e = walk.Next()) out[Text(&e->key)] = Text(&e->value);
    return out;
}

void OnHttp(CInstance*, CInstance*)
{
    SReply reply;
    reply.fields = MapOf(Async_LoadMap);
    reply.headers = MapOf(int(std::stod(reply.fields["response_headers"])));
    s_Replies.push_back(reply);
}

class Http : public ObjectWorld {
protected:
    static void SetUpTestSuite()
    {
        std::string dir = ::testing::TempDir();
        std::string script = dir + "http_test_server.py";
        std::ofstream(script) << SERVER;
        // A self-signed certificate for 127.0.0.1 that no client trusts, made once for these tests.
        std::string cert = UNIT_DATA_DIR "/http_test_cert.pem", key = UNIT_DATA_DIR "/http_test_key.pem";
        s_Server = popen(("exec python3 " + script + " " + cert + " " + key).c_str(), "r");
        ASSERT_NE(s_Server, nullptr);
        ASSERT_EQ(std::fscanf(s_Server, "%d %d %d", &s_Port, &s_TlsPort, &s_ServerPid), 3);
    }

    static void TearDownTestSuite()
    {
        if (s_Server == nullptr) return;
        if (s_ServerPid > 0) kill(s_ServerPid, SIGTERM);
        pclose(s_Server);
        s_Server = nullptr;
    }

    void SetUp() override
    {
        ObjectWorld::SetUp();
        s_Replies.clear();
        int object = AddObject();
        Define(object, 7, 62, OnHttp);
        AddInstance(object);
        Object_BuildEventLists();
        LoadSave_HttpSetTimeout(0);
    }

    void TearDown() override
    {
        LoadSave_HttpShutdown();
        ObjectWorld::TearDown();
    }

    std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(s_Port) + path; }

    // Runs frames until count replies have come or ten seconds have passed.
    void Wait(size_t count)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s_Replies.size() < count && std::chrono::steady_clock::now() < end) {
            HandleAsyncEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(s_Replies.size(), count);
    }

    double Call(void (*builtin)(Value*, CInstance*, CInstance*, int, Value*), std::vector<Value> args)
    {
        Value result;
        builtin(&result, nullptr, nullptr, int(args.size()), args.data());
        for (Value& v : args) Value_Free(&v);
        return result.real;
    }

    static FILE* s_Server;
    static int s_Port;
    static int s_TlsPort;
    static int s_ServerPid;
};

FILE* Http::s_Server = nullptr;
int Http::s_Port = 0;
int Http::s_TlsPort = 0;
int Http::s_ServerPid = 0;

Value Str(const std::string& text)
{
    return Value_MakeString(text.c_str());
}

TEST_F(Http, GetAndPostRoundTrips)
{
    double get = Call(F_HttpGet, {Str(Url("/get"))});
    double post = Call(F_HttpPostString, {Str(Url("/echo")), Str("a=1&b=2")});
    EXPECT_EQ(post, get + 1);
    Wait(2);
    const auto& g = s_Replies[0];
    EXPECT_EQ(std::stod(g.fields.at("id")), get);
    EXPECT_EQ(g.fields.at("status"), "0");
    EXPECT_EQ(g.fields.at("result"), "hello");
    EXPECT_EQ(g.fields.at("url"), Url("/get"));
    EXPECT_EQ(g.fields.at("http_status"), "200");
    EXPECT_EQ(g.headers.at("Content-Length"), "5");
    EXPECT_EQ(g.headers.at("X-Dup"), "first");  // a repeated header keeps its first value
    const auto& p = s_Replies[1];
    EXPECT_EQ(std::stod(p.fields.at("id")), post);
    EXPECT_EQ(p.fields.at("result"), "got a=1&b=2");
    EXPECT_EQ(p.fields.at("status"), "0");
    EXPECT_EQ(Async_RequestList, nullptr);
    EXPECT_FALSE(LoadSave_HttpBusy());
}

// A body is sent whole, however long: the request's buffer is at least as large as the body.
TEST_F(Http, LongBodiesAreSentWhole)
{
    for (size_t length : {size_t(131072), size_t(300000)}) {
        s_Replies.clear();
        std::string body(length - 1, 'b');
        body += 'z';
        Call(F_HttpPostString, {Str(Url("/echo")), Str(body)});
        Wait(1);
        EXPECT_EQ(s_Replies[0].fields.at("result"), "got " + body) << length;
    }
}

TEST_F(Http, ErrorStatusesAndFailures)
{
    // A closed port: refused.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    int closedPort = ntohs(address.sin_port);
    close(probe);

    Call(F_HttpGet, {Str(Url("/missing"))});
    Call(F_HttpGet, {Str(Url("/empty"))});
    Call(F_HttpGet, {Str(Url("/short"))});
    Call(F_HttpGet, {Str(Url("/redirect"))});
    Call(F_HttpGet, {Str("http://127.0.0.1:" + std::to_string(closedPort) + "/")});
    Wait(5);
    struct SCase {
        const char* status;
        const char* httpStatus;
        const char* result;
    };
    const SCase cases[] = {
        {"0", "404", "not here"},  // an error status with a body is no failure
        {"-1", "200", ""},         // an empty body
        {"-1", "200", ""},         // cut short: nothing of it is delivered
        {"0", "302", "moved"},     // redirects are not followed
        {"-1", "0", ""},           // refused: no response at all
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_Replies[i].fields.at("status"), cases[i].status);
        EXPECT_EQ(s_Replies[i].fields.at("http_status"), cases[i].httpStatus);
        EXPECT_EQ(s_Replies[i].fields.at("result"), cases[i].result);
    }
    EXPECT_EQ(s_Replies[3].headers.at("Location"), "/get");
    EXPECT_EQ(s_Replies[4].fields.at("response_headers"), "-1");
}

TEST_F(Http, TimeOutLargeReplyAndManyAtOnce)
{
    LoadSave_HttpSetTimeout(300);
    Call(F_HttpGet, {Str(Url("/hang"))});
    Wait(1);
    EXPECT_EQ(s_Replies[0].fields.at("status"), "-1");
    EXPECT_EQ(s_Replies[0].fields.at("http_status"), "0");
    LoadSave_HttpSetTimeout(0);

    s_Replies.clear();
    Call(F_HttpGet, {Str(Url("/big"))});
    Wait(1);
    EXPECT_EQ(s_Replies[0].fields.at("status"), "0");
    EXPECT_EQ(s_Replies[0].fields.at("result").size(), size_t(3 * 1024 * 1024));

    s_Replies.clear();
    std::vector<double> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(Call(F_HttpGet, {Str(Url("/n/" + std::to_string(i)))}));
    Wait(10);
    // One transfer at a time, in the order made.
    std::vector<std::string> results;
    for (const auto& reply : s_Replies) results.push_back(reply.fields.at("result"));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(results[size_t(i)], std::to_string(i));
    EXPECT_FALSE(LoadSave_HttpBusy());
}

// A server on this machine gets libcurl's certificate checks like any other: one that no authority signed
// fails like a server that cannot be reached, and a failed transfer writes nothing on the console.
TEST_F(Http, CertificatesAreCheckedOnLoopbackToo)
{
    testing::internal::CaptureStdout();
    Call(F_HttpGet, {Str("https://127.0.0.1:" + std::to_string(s_TlsPort) + "/get")});
    Wait(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s_Replies[0].fields.at("status"), "-1");
    EXPECT_EQ(s_Replies[0].fields.at("http_status"), "0");
    EXPECT_EQ(s_Replies[0].fields.at("result"), "");
}

// Long header text (30 lines of 9,000 bytes, 270,000 in all) is kept whole: the reply arrives as any other.
TEST_F(Http, LongReplyHeadersArriveWhole)
{
    testing::internal::CaptureStdout();
    Call(F_HttpGet, {Str(Url("/fat"))});
    Wait(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(s_Replies.size(), 1u);
    EXPECT_EQ(s_Replies[0].fields.at("status"), "0");
    EXPECT_EQ(s_Replies[0].fields.at("http_status"), "200");
    EXPECT_EQ(s_Replies[0].fields.at("result"), "body");
}

TEST_F(Http, RefusedUrlsAndArguments)
{
    int before = Async_NextRequestId;
    EXPECT_EQ(Call(F_HttpGet, {Str("HTTP://127.0.0.1/")}), -1);
    EXPECT_EQ(Call(F_HttpGet, {Str("file:///etc/passwd")}), -1);
    EXPECT_EQ(Call(F_HttpGet, {Value_MakeReal(3)}), -1);
    EXPECT_EQ(Call(F_HttpPostString, {Str("ftp://x/"), Str("a")}), -1);
    // The target's save-area path is built in 1024 bytes: a name whose path is longer gets no request.
    EXPECT_EQ(Call(F_HttpGetFile, {Str(Url("/get")), Str(std::string(1100, 'x'))}), -1);
    EXPECT_EQ(Call(F_HttpRequest, {Str(Url("/get")), Str("GET"), Value_MakeReal(-1), Value_MakeReal(0)}) >= 0, true);
    EXPECT_EQ(Async_NextRequestId, before + 1);
    Wait(1);
    EXPECT_EQ(s_Replies[0].fields.at("result"), "hello");
}

}  // namespace

// libcurl is loaded on the first request; when it cannot be, every request fails like one whose handles
// cannot be made, and the next library loaded serves requests again.
TEST_F(Http, WithoutLibcurlRequestsFail)
{
    LoadSave_HttpSetLibrary("libcurl-not-installed.so.4");
    int headers = BuildDsMap(1, "X-Test", 0.0, "yes", nullptr);
    testing::internal::CaptureStdout();
    Call(F_HttpGet, {Str(Url("/get"))});
    Call(F_HttpPostString, {Str(Url("/echo")), Str("a=1")});
    Call(F_HttpRequest, {Str(Url("/get")), Str("GET"), Value_MakeReal(headers), Value_MakeReal(-1)});
    Wait(3);
    std::string console = testing::internal::GetCapturedStdout();
    for (const auto& reply : s_Replies) {
        EXPECT_EQ(reply.fields.at("status"), "-1");
        EXPECT_EQ(reply.fields.at("http_status"), "0");
        EXPECT_EQ(reply.fields.at("result"), "");
    }
    // Each request says only that it could not start.
    EXPECT_EQ(console, "Error starting http request\n"
                       "Error starting http request\n"
                       "Error starting http request\n");
    EXPECT_FALSE(LoadSave_HttpBusy());

    LoadSave_HttpSetLibrary("libcurl.so.4");
    s_Replies.clear();
    Call(F_HttpRequest, {Str(Url("/get")), Str("GET"), Value_MakeReal(headers), Value_MakeReal(-1)});
    Wait(1);
    EXPECT_EQ(s_Replies[0].fields.at("result"), "hello");
}

// The request's header text is every entry's "key: value" line; a line break inside a value starts the next
// header line there, as the transport cuts the text at every CR and LF.
TEST_F(Http, HeaderEntriesWithLineBreaksBecomeSeveralLines)
{
    int headers = BuildDsMap(2, "X-A", 0.0, "1\r\nX-B: 2", "X-C", 0.0, "3");
    Call(F_HttpRequest, {Str(Url("/xheaders")), Str("GET"), Value_MakeReal(headers), Value_MakeReal(-1)});
    Wait(1);
    ASSERT_EQ(s_Replies.size(), 1u);
    EXPECT_EQ(s_Replies[0].fields.at("result"), "X-A=1;X-B=2;X-C=3");
}

// A buffer that is to receive a reply is looked up when the reply comes: one filled in place, one deleted
// while the request ran is not written (the reply then has no position and "status" -1).
TEST_F(Http, ReplyIntoABufferThatWasDeletedMeanwhile)
{
    int kept = BufferPool_Create(1, BUFFER_GROW, 1);
    int dropped = BufferPool_Create(1, BUFFER_GROW, 1);
    Call(F_HttpRequest, {Str(Url("/get")), Str("GET"), Value_MakeReal(-1), Value_MakeReal(kept)});
    Call(F_HttpRequest, {Str(Url("/get")), Str("GET"), Value_MakeReal(-1), Value_MakeReal(dropped)});
    BufferPool_Delete(dropped);
    Wait(2);
    EXPECT_EQ(s_Replies[0].fields.at("result"), "5");
    EXPECT_EQ(s_Replies[0].fields.at("status"), "0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(BufferPool_Get(kept)->GetData()), 5), "hello");
    EXPECT_EQ(s_Replies[1].fields.at("result"), "-1");
    EXPECT_EQ(s_Replies[1].fields.at("status"), "-1");
    BufferPool_Delete(kept);
}
