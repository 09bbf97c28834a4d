// gj_Client: settings, request mechanism and value texts of the web-service client (see the header).
#include "gj_Client.h"

#include <cstdlib>

using namespace Game;

namespace Gj {

namespace {

// Requests to the web service are put together, signed and started here, and their ids are noted
// so that a reply can be matched to its type code. ReadSettings only returns what it found: the
// base address takes effect through SetBaseAddress, and the key that Signature uses is read from
// the gj_privatekey global, so both must be in place before the first request. Get and Post then
// join base address and path, append the signature, start the call and record its id.
constexpr const char* ADDRESS_VARIABLE = "WEBSERVICE_ADDRESS";
constexpr const char* KEY_VARIABLE = "WEBSERVICE_KEY";
constexpr const char* INI_SECTION = "WebService";

std::string s_BaseAddress;

// The environment variable when set and not empty, else the options.ini key, else "".
std::string Setting(const char* variable, const char* iniKey)
{
    const char* text = std::getenv(variable);
    // A variable that is set but empty counts as unset, so it cannot blank out the options.ini
    // key.
    if (text == nullptr || text[0] == '\0') text = Runner_IniSetting(INI_SECTION, iniKey);
    return text != nullptr ? text : "";
}

std::string Signature(CInstance* self, CInstance* other, const std::string& signed_text)
{
    // The key is appended to the digested text only; the request itself carries just the resulting
    // digest.
    Value digest = CallValue(self, other, BI_md5_string_utf8, {signed_text + GlobalText(GLOBAL_gj_privatekey)});
    std::string text = Value_GetText(&digest) != nullptr ? Value_GetText(&digest) : "";
    Value_Free(&digest);
    return text;
}

}  // namespace

Settings ReadSettings()
{
    Settings settings;
    settings.key = Setting(KEY_VARIABLE, "PrivateKey");
    // All trailing slashes are dropped, not just one, so an address made only of slashes becomes
    // "". The emptiness test comes first because back() on an empty string is undefined.
    settings.address = Setting(ADDRESS_VARIABLE, "Address");
    while (!settings.address.empty() && settings.address.back() == '/') settings.address.pop_back();
    return settings;
}

void SetBaseAddress(const std::string& address)
{
    s_BaseAddress = address;
}

const std::string& BaseAddress()
{
    return s_BaseAddress;
}

std::string Text(CInstance* self, CInstance* other, const Value* v)
{
    if (const char* text = Value_GetText(v)) return text;
    Value made = CallValue(self, other, BI_string, {*v});
    std::string text = Value_GetText(&made) != nullptr ? Value_GetText(&made) : "";
    // The text was copied into a std::string above, so the value can be freed before returning.
    Value_Free(&made);
    return text;
}

std::string ArgText(CInstance* self, CInstance* other, int argc, Value** args, int i)
{
    return i < argc ? Text(self, other, args[i]) : std::string();
}

std::string GlobalText(int global)
{
    Value* slots = GameLink_GlobalSlots();
    const char* text = slots != nullptr ? Value_GetText(&slots[global]) : nullptr;
    return text != nullptr ? text : "";
}

void SetGlobalText(int global, const std::string& text)
{
    if (Value* slots = GameLink_GlobalSlots()) Value_SetString(&slots[global], text.c_str());
}

std::string PercentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and its
        // shifted value would index outside hex.
        unsigned char u = static_cast<unsigned char>(c);
        bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                     u == '.' || u == '_' || u == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            // High half first, then low half: a space, 0x20, gives 2 and 0 and so %20. Encoding
            // goes byte by byte, so a UTF-8 character of two bytes becomes two such groups.
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

Address& Address::Fixed(const char* text)
{
    m_text += text;
    return *this;
}

Address& Address::Encoded(const std::string& text)
{
    m_text += PercentEncode(text);
    return *this;
}

Address& Address::Game()
{
    return Encoded(GlobalText(GLOBAL_gj_gameid));
}

Address& Address::User()
{
    Fixed("&username=").Encoded(GlobalText(GLOBAL_gj_user));
    return Fixed("&user_token=").Encoded(GlobalText(GLOBAL_gj_token));
}

double StartGet(CInstance* self, CInstance* other, const Address& address)
{
    std::string url = s_BaseAddress + address.Text();
    // The signature is computed over the whole URL before it is appended, so it does not cover
    // itself. It is joined with "&", so the address must already have opened its query.
    url += "&signature=" + Signature(self, other, url);
    return Call(self, other, BI_http_get, {url});
}

void Record(CInstance* self, CInstance* other, double id, double code)
{
    // The id is recorded whatever it is, a refused request's -1 included.
    Call(self, other, BI_ds_map_add, {Global(GLOBAL_gj_handletypemap), id, code});
}

double Get(CInstance* self, CInstance* other, double code, const Address& address)
{
    double id = StartGet(self, other, address);
    Record(self, other, id, code);
    return id;
}

double Post(CInstance* self, CInstance* other, double code, const char* path, const Address& body)
{
    // The signature covers the address alone; the body carries it.
    std::string url = s_BaseAddress + path;
    std::string text = body.Text() + "&signature=" + Signature(self, other, url);
    double id = Call(self, other, BI_http_post_string, {url, text});
    Record(self, other, id, code);
    return id;
}

Value MapFind(CInstance* self, CInstance* other, double map, const Value& key)
{
    // The result is handed over without being freed, so releasing it with Value_Free falls to the
    // caller. A missing key gives undefined, which MapExists can tell apart from a stored value.
    return CallValue(self, other, BI_ds_map_find_value, {map, key});
}

Value MapFind(CInstance* self, CInstance* other, double map, const std::string& key)
{
    return CallValue(self, other, BI_ds_map_find_value, {map, key});
}

void MapAdd(CInstance* self, CInstance* other, double map, const std::string& key, const Value& value)
{
    Call(self, other, BI_ds_map_add, {map, key, value});
}

void MapAdd(CInstance* self, CInstance* other, double map, const std::string& key, double value)
{
    Call(self, other, BI_ds_map_add, {map, key, value});
}

void MapAdd(CInstance* self, CInstance* other, double map, const std::string& key, const std::string& value)
{
    Call(self, other, BI_ds_map_add, {map, key, value});
}

bool MapExists(CInstance* self, CInstance* other, double map, const std::string& key)
{
    // The builtin's answer arrives as a double, 0 or 1, and 0.5 splits the two.
    return Call(self, other, BI_ds_map_exists, {map, key}) > 0.5;
}

}  // namespace Gj
