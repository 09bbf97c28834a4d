// gj_result_status(): reads the reply of the running async HTTP event into gj_infomap, by the type code
// that the request record holds for its id, and answers whether the service reported success: 1 or 0;
// a negative transfer status unchanged; no answer for a dump reply that begins with neither word. A
// confirmed login moves the pending user name and token into gj_user and gj_token.
//
// Key-pair replies are key, colon and double quote, value, double quote and a two-character line break;
// the first pair reports success with "true", a failure's second pair carries the message. Positions
// count characters (UTF-8 code points), as the string builtins do.
#include <cmath>

#include "lib/gj_Client.h"

using namespace Game;

namespace {

// The byte offset n characters after byte at (the end at most).
size_t SkipCharacters(const std::string& text, size_t at, size_t n)
{
    for (; n > 0 && at < text.size(); --n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

struct Pair {
    std::string key;
    std::string value;
};

// Reads one pair from the front of the rest of the reply and removes it with the two characters after
// its closing quote. A text without the separator gives an empty key and loses its first character; a
// text without a closing quote gives an empty value and loses two characters.
Pair ReadPair(std::string& rest)
{
    Pair pair;
    size_t separator = rest.find(":\"");
    if (separator == std::string::npos) {
        rest.erase(0, SkipCharacters(rest, 0, 1));
    } else {
        pair.key = rest.substr(0, separator);
        rest.erase(0, separator + 2);
    }
    size_t quote = rest.find('"');
    if (quote == std::string::npos) {
        rest.erase(0, SkipCharacters(rest, 0, 2));
    } else {
        pair.value = rest.substr(0, quote);
        rest.erase(0, SkipCharacters(rest, quote + 1, 2));
    }
    return pair;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string Number(double n)
{
    return std::to_string(static_cast<long long>(n));
}

// The records of a list reply: a record ends where a key comes again that it already holds. Score
// lists add "is_guest" and "display_name" for each record from its "user" and "guest" pairs.
void ReadRecords(CInstance* self, CInstance* other, double info, std::string rest, bool scores)
{
    double n = 0;
    while (!rest.empty()) {
        Pair pair = ReadPair(rest);
        if (Gj::MapExists(self, other, info, Number(n) + pair.key)) n += 1;
        std::string record = Number(n);
        if (scores && pair.key == "user") {
            Gj::MapAdd(self, other, info, record + "is_guest", pair.value.empty() ? 1.0 : 0.0);
            if (!pair.value.empty()) Gj::MapAdd(self, other, info, record + "display_name", pair.value);
        }
        if (scores && pair.key == "guest" && !pair.value.empty()) {
            Gj::MapAdd(self, other, info, record + "display_name", pair.value);
        }
        Gj::MapAdd(self, other, info, record + pair.key, pair.value);
    }
    Gj::MapAdd(self, other, info, "fieldnum", n);
}

}  // namespace

void qvl_Script_gj_result_status(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    // Outside an async event async_load is -1, which names no map: each read of it is the map builtins'
    // report, as in any script.
    double event = Var(self, VAR_async_load);
    double info = Global(GLOBAL_gj_infomap);
    double record = Global(GLOBAL_gj_handletypemap);

    Value status = Gj::MapFind(self, other, event, std::string("status"));
    if (Less(Value_NumberOrZero(&status), 0)) {
        Value_Free(result);
        *result = status;
        return;
    }
    Value_Free(&status);

    Value id = Gj::MapFind(self, other, event, std::string("id"));
    Value code = Gj::MapFind(self, other, record, id);
    // An id that the record does not hold reads as an acknowledgement.
    double type = Value_IsReal(&code) ? code.real : -1;
    Value_Free(&code);
    Value reply = Gj::MapFind(self, other, event, std::string("result"));
    std::string rest = Value_GetText(&reply) != nullptr ? Value_GetText(&reply) : "";
    Value_Free(&reply);
    auto forget = [&] { Call(self, other, BI_ds_map_delete, {record, id}); };

    if (Equal(type, Gj::CODE_DUMP)) {
        forget();
        std::string word = rest.substr(0, SkipCharacters(rest, 0, 7));
        if (word == "SUCCESS" || word == "FAILURE") {
            std::string data = rest.substr(SkipCharacters(rest, 0, 9));
            Call(self, other, BI_ds_map_clear, {info});
            Gj::MapAdd(self, other, info, word == "SUCCESS" ? "0data" : "error", data);
            Value_SetReal(result, word == "SUCCESS" ? 1 : 0);
        }
        Value_Free(&id);
        return;
    }

    Call(self, other, BI_ds_map_clear, {info});
    rest = ReplaceAll(rest, "\\\"", "''");
    if (ReadPair(rest).value != "true") {
        Gj::MapAdd(self, other, info, "error", ReadPair(rest).value);
        Value_SetReal(result, 0);
        Value_Free(&id);
        return;
    }
    // The code truncated to an integer (a code between -1 and 0 is 0) chooses how the rest is read.
    double whole = std::trunc(type);
    switch (whole >= 0 && whole <= 4 ? static_cast<int>(whole) : -1) {
        case 0:
            Gj::SetGlobalText(GLOBAL_gj_user, Gj::GlobalText(GLOBAL_gj_tempuser));
            Gj::SetGlobalText(GLOBAL_gj_token, Gj::GlobalText(GLOBAL_gj_temptoken));
            Gj::SetGlobalText(GLOBAL_gj_tempuser, "");
            Gj::SetGlobalText(GLOBAL_gj_temptoken, "");
            break;
        case 1:
            ReadRecords(self, other, info, rest, false);
            break;
        case 3:
            ReadRecords(self, other, info, rest, true);
            break;
        default:
            break;
    }
    forget();
    Value_SetReal(result, 1);
    Value_Free(&id);
}
