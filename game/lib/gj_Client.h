// gj_Client: what the web-service client's scripts and its object share: the settings (the service's
// base address and the game's private key), the request mechanism (address, signature, start, record),
// the texts of values and globals, and the small ds-map calls of the reply reader.
//
// The base address and the private key are never part of the game: they are read at game start from
// the environment (WEBSERVICE_ADDRESS, WEBSERVICE_KEY) or else from options.ini, section [WebService],
// keys Address and PrivateKey; both default to "". The address is taken as given (its trailing "/"
// dropped): without one, every request address begins with its path, which the HTTP layer refuses, so
// a request script answers -1.
#pragma once

#include <string>

#include "GameSupport.h"

namespace Gj {

// Request type codes: how the reply reader reads the reply of a request.
constexpr double CODE_LOGIN = 0;
constexpr double CODE_RECORDS = 1;
constexpr double CODE_ACKNOWLEDGE = 2;
constexpr double CODE_SCORES = 3;
constexpr double CODE_DUMP = 4;

// The game's id on the service.
constexpr const char* GAME_ID = "63257";

struct Settings {
    std::string address;  // the base address without a trailing "/", or ""
    std::string key;      // the private key, or ""
};
// Reads the settings; neither is ever printed.
Settings ReadSettings();

// The base address of every request ("" while the client has none).
void SetBaseAddress(const std::string& address);
const std::string& BaseAddress();

// The text of a value as a request carries it: a string's text, a number as the builtin string writes
// it (12 as 12, 12.5 as 12.50), anything else as string makes it.
std::string Text(CInstance* self, CInstance* other, const Value* v);
// Argument i of a script as text; "" when the caller passed fewer arguments.
std::string ArgText(CInstance* self, CInstance* other, int argc, Value** args, int i);
// A global's text ("" when it holds no string) and a global set to a text.
std::string GlobalText(int global);
void SetGlobalText(int global, const std::string& text);

// Percent-encoding of a value for an address or a form body: every byte but A-Z a-z 0-9 - . _ ~ is
// written as %XX, so a value can never add a key of its own or end the address early.
std::string PercentEncode(const std::string& text);

// The part of a request after the base address (or, for a POST, its body): fixed texts as they stand
// and values percent-encoded.
class Address {
public:
    explicit Address(const char* fixed) : m_text(fixed) {}
    Address& Fixed(const char* text);
    Address& Encoded(const std::string& text);
    // The game id global as a value.
    Address& Game();
    // "&username=" gj_user "&user_token=" gj_token.
    Address& User();
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Starts a signed GET request of the base address followed by the address, then records it in the
// request record with its code; returns the request id (-1 when the HTTP layer refuses the address).
double Get(CInstance* self, CInstance* other, double code, const Address& address);
// The same for a POST of the body to the base address followed by path.
double Post(CInstance* self, CInstance* other, double code, const char* path, const Address& body);
// The two halves of Get, for the login, which notes its credentials in between.
double StartGet(CInstance* self, CInstance* other, const Address& address);
void Record(CInstance* self, CInstance* other, double id, double code);

// ds map calls with a text key.
Value MapFind(CInstance* self, CInstance* other, double map, const ::Value& key);
Value MapFind(CInstance* self, CInstance* other, double map, const std::string& key);
void MapAdd(CInstance* self, CInstance* other, double map, const std::string& key, const Value& value);
void MapAdd(CInstance* self, CInstance* other, double map, const std::string& key, double value);
void MapAdd(CInstance* self, CInstance* other, double map, const std::string& key, const std::string& value);
bool MapExists(CInstance* self, CInstance* other, double map, const std::string& key);

}  // namespace Gj
