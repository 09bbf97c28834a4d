// Code_Listing: bytecode positions turned into text for people: source lines through a code object's debug
// information, and the instruction listing for traces.
#include "Files/Code/Code_Listing.h"

#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Runner/Runner_Code.h"
#include "Platform/MemoryManager.h"

namespace {

// Copies the four bytes out instead of dereferencing an int32_t pointer, because debug entries and
// operands may sit at unaligned addresses. The bytes are taken in the machine's own order.
int32_t ReadInt32(const void* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The pointer only marks where an entry starts; its fields are not read directly, as that would
// assume alignment. The pc is the first four bytes, the source offset the next four.
int32_t EntryPc(const SDebugEntry* e) { return ReadInt32(reinterpret_cast<const uint8_t*>(e)); }
int32_t EntryOffset(const SDebugEntry* e) { return ReadInt32(reinterpret_cast<const uint8_t*>(e) + 4); }

constexpr char LINE_DIRECTIVE[] = "#line ";
// sizeof counts the terminating zero, so one is taken off; with it included, strncmp would match
// only a directive that ended the text.
constexpr size_t LINE_DIRECTIVE_LENGTH = sizeof LINE_DIRECTIVE - 1;

// A zero byte is not blank, so a loop that skips blanks stops at the end of the text.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One shared buffer: 255 bytes of text and the terminating zero. A caller that needs two lines at
// once must copy the first.
char s_LineText[256];

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Source lines
// ---------------------------------------------------------------------------------------------------

const SDebugEntry* Code_FindDebugEntry(VMBuffer* debugInfo, int pc)
{
    if (debugInfo == nullptr || debugInfo->GetData() == nullptr) return nullptr;
    // Division drops a partial entry at the end: 20 bytes hold 2 entries.
    int count = debugInfo->GetSize() / 8;
    const SDebugEntry* found = nullptr;
    for (int i = 0; i < count; ++i) {
        const SDebugEntry* e = reinterpret_cast<const SDebugEntry*>(debugInfo->GetData() + 8 * i);
        // Relies on ascending pcs. With entries at 0, 8 and 20, pc 12 passes 0 and 8, stops at 20
        // and yields the entry at 8.
        if (EntryPc(e) > pc) break;
        found = e;
    }
    return found;
}

int Code_GetSourceLine(const SDebugEntry* entry, const char* source, char** outName)
{
    if (entry == nullptr) return -1;
    if (source == nullptr) source = "";
    int length = static_cast<int>(std::strlen(source));
    int pos = EntryOffset(entry);
    // An offset past the end moves to the last byte. For an empty source that gives -1, which the
    // next check turns into the failure result.
    if (pos > length) pos = length - 1;
    if (pos < 0) return -1;

    // Walk back one character at a time (continuation bytes are skipped); the first byte is never looked at.
    int lineFeeds = 0;
    const char* directive = nullptr;
    while (pos > 0) {
        if (source[pos] == '\n') {
            // The comparison stops at the terminating zero, so a line feed near the end of the
            // text causes no read beyond it. The walk goes backwards, so the first directive found
            // is the nearest one above the offset.
            if (std::strncmp(source + pos + 1, LINE_DIRECTIVE, LINE_DIRECTIVE_LENGTH) == 0) {
                directive = source + pos + 1 + LINE_DIRECTIVE_LENGTH;
                break;
            }
            ++lineFeeds;
        }
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the walk goes on to that
        // character's first byte.
        do {
            --pos;
        } while (pos > 0 && (static_cast<unsigned char>(source[pos]) & 0xC0) == 0x80);
    }
    if (directive == nullptr) return lineFeeds + 1;

    const char* nameEnd = directive;
    while (*nameEnd != '\0' && !IsBlank(*nameEnd)) ++nameEnd;
    const char* number = nameEnd;
    while (IsBlank(*number)) ++number;
    // The directive's number belongs to the line after it, and the line feed ending the
    // directive's own line has been counted too, hence the -1. With "#line foo 10", an offset on
    // the very next line gives 10 + 1 - 1 = 10.
    int line = std::atoi(number) + lineFeeds - 1;
    // The caller's pointer is written only here, so without a directive it keeps its earlier value
    // and should be set before the call.
    if (outName != nullptr) {
        size_t nameLength = static_cast<size_t>(nameEnd - directive);
        char* name = static_cast<char*>(MemoryManager::Alloc(uint32_t(nameLength + 1), __FILE__, __LINE__, true));
        std::memcpy(name, directive, nameLength);
        *outName = name;
    }
    return line;
}

const char* Code_GetSourceLineText(const SDebugEntry* entry, const char* source)
{
    if (entry == nullptr) return "<unknown source line>";
    if (source == nullptr) source = "";
    int characters = UTF8_Length(source);
    int offset = EntryOffset(entry);
    // For an empty source this gives -1; the loop below then does not run and the result is an
    // empty line.
    if (offset > characters) offset = characters - 1;

    const char* cursor = source;
    const char* lineStart = source;
    // Lines start after the last line feed before the offset. In "ab\ncd", offset 4 gives "cd",
    // while offset 2, the line feed itself, still gives "ab".
    for (int i = 0; i < offset && *cursor != '\0'; ++i) {
        if (UTF8_DecodeChar(&cursor) == '\n') lineStart = cursor;
    }

    cursor = lineStart;
    char* out = s_LineText;
    while (*cursor != '\0') {
        const char* next = cursor;
        uint16_t ch = UTF8_DecodeChar(&next);
        // Stopping at '\r' as well keeps the carriage return of a CR LF ending out of the text.
        if (ch == '\r' || ch == '\n') break;
        char encoded[4];
        char* end = encoded;
        UTF8_EncodeChar(&end, ch);
        size_t size = static_cast<size_t>(end - encoded);
        // The character is encoded aside first so that its size is known: one that doesn't fit is
        // dropped whole, never split, and the last byte stays free for the terminating zero.
        if (out + size > s_LineText + 255) break;
        std::memcpy(out, encoded, size);
        out += size;
        cursor = next;
    }
    *out = '\0';
    return s_LineText;
}

// ---------------------------------------------------------------------------------------------------
// The listing
// ---------------------------------------------------------------------------------------------------

const char* Code_OpcodeName(uint8_t opcode)
{
    switch (opcode) {
    case VMO_CONV: return "conv";
    case VMO_MUL: return "mul";
    case VMO_DIV: return "div";
    case VMO_REM: return "rem";
    case VMO_MOD: return "mod";
    case VMO_ADD: return "add";
    case VMO_SUB: return "sub";
    case VMO_AND: return "and";
    case VMO_OR: return "or";
    case VMO_XOR: return "xor";
    case VMO_NEG: return "neg";
    case VMO_NOT: return "not";
    case VMO_SHL: return "shl";
    case VMO_SHR: return "shr";
    case VMO_SLT: return "slt";
    case VMO_SLE: return "sle";
    case VMO_SEQ: return "seq";
    case VMO_SNE: return "sne";
    case VMO_SGE: return "sge";
    case VMO_SGT: return "sgt";
    case VMO_POP: return "pop";
    case VMO_DUP: return "dup";
    case VMO_RET: return "ret";
    case VMO_EXIT: return "exit";
    case VMO_POPZ: return "popz";
    case VMO_B: return "b";
    case VMO_BT: return "bt";
    case VMO_BF: return "bf";
    case VMO_PUSHENV: return "pushenv";
    case VMO_POPENV: return "popenv";
    case VMO_PUSH: return "push";
    case VMO_CALL: return "call";
    case VMO_BREAK: return "break";
    default: return "unknown";
    }
}

// Expects a single nibble, so callers mask or shift the type byte first. The suffixes listed are
// two characters long, which the column count in Code_PrintInstruction relies on.
const char* Code_TypeSuffix(int type)
{
    switch (type) {
    case VMT_DOUBLE: return ".d";
    case VMT_FLOAT: return ".f";
    case VMT_INT: return ".i";
    case VMT_LONG: return ".l";
    case VMT_BOOL: return ".b";
    case VMT_VARIABLE: return ".v";
    case VMT_STRING: return ".s";
    case VMT_IMMEDIATE: return ".e";
    default: return "";
    }
}

namespace {

// Prints nothing when the column is already at or past the target.
void PadTo(tagIConsole* console, int* column, int target)
{
    for (; *column < target; ++*column) console->Output(" ");
}

// The operand starts right after the instruction word, and the word's first type decides how many
// of its bytes are read.
void PrintOperand(const uint8_t* operand, uint32_t word, tagIConsole* console)
{
    uint8_t opcode = VMWord_Opcode(word);
    switch (VMWord_Type1(word)) {
    case VMT_DOUBLE: {
        double d;
        std::memcpy(&d, operand, sizeof d);
        console->Output("%f", d);
        break;
    }
    case VMT_FLOAT: {
        float f;
        std::memcpy(&f, operand, sizeof f);
        console->Output("%f", static_cast<double>(f));
        break;
    }
    case VMT_INT: {
        int32_t value = ReadInt32(operand);
        // For a call, ids below FUNCTION_ID_SCRIPT name builtins and are shown by name; other ids
        // print as numbers. The preset name is printed if the lookup supplies none.
        if (opcode == VMO_CALL && value < FUNCTION_ID_SCRIPT) {
            const char* name = "<unknown builtin>";
            Builtin_GetEntry(value, &name, nullptr, nullptr);
            console->Output("%s", name);
        } else {
            console->Output("%d", value);
        }
        break;
    }
    case VMT_LONG: {
        int64_t value;
        std::memcpy(&value, operand, sizeof value);
        console->Output("%lld", static_cast<long long>(value));
        break;
    }
    // A boolean takes four bytes here, and only the value 1 prints as true.
    case VMT_BOOL: console->Output("%s", ReadInt32(operand) == 1 ? "true" : "false"); break;
    case VMT_VARIABLE:
        // The mask removes the bits that are not part of the variable id before the name is looked
        // up.
        console->Output("$%s$", Variable_IdToName(static_cast<int>(ReadInt32(operand) & VM_VAR_ID_MASK)));
        break;
    case VMT_STRING: {
        const int32_t index = ReadInt32(operand);
        // The sign is tested before the cast, which would turn a negative index into a huge
        // positive one.
        const char* text = index >= 0 ? Code_GetString(static_cast<uint32_t>(index)) : nullptr;
        // An index that names no string has no text to print.
        if (text != nullptr) console->Output("\"%s\"", text);
        break;
    }
    // The value lies inside the instruction word, so the operand bytes are not touched.
    case VMT_IMMEDIATE: console->Output("%d", VMWord_Immediate(word)); break;
    default: break;
    }
}

}  // namespace

// Reads the whole instruction without knowing where the buffer ends, so the caller must make sure
// it fits, as Code_PrintListing does.
int Code_PrintInstruction(const uint8_t* code, int pc, tagIConsole* console)
{
    const uint8_t* at = code + pc;
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    uint8_t opcode = VMWord_Opcode(word);
    uint8_t typeByte = static_cast<uint8_t>(word >> 16);
    int size = VMInstruction_Size(at);

    console->Output("%08x : ", pc);
    // Eight hex digits and " : " make 11 characters. A 4-byte instruction then ends at column 19
    // and a 12-byte one at 35, both short of the mnemonic's column 36.
    int column = 11;
    for (int i = 0; i < size; ++i, column += 2) console->Output("%02x", at[i]);
    PadTo(console, &column, 36);

    const char* mnemonic = Code_OpcodeName(opcode);
    console->Output("%s", mnemonic);
    column += static_cast<int>(std::strlen(mnemonic));
    // Bits 0x80 and 0x20 of the opcode choose the suffixes: 0x80 alone means one type, neither
    // means two with the low nibble first, and 0x20 means none.
    if ((opcode & 0xA0) == 0x80) {
        console->Output("%s", Code_TypeSuffix(typeByte & 0xF));
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        console->Output("%s%s", Code_TypeSuffix(typeByte & 0xF), Code_TypeSuffix(typeByte >> 4));
        column += 4;
    }
    PadTo(console, &column, 46);

    if (opcode & 0x40) {
        PrintOperand(at + 4, word, console);
    } else if (opcode & 0x20) {
        // Branch offsets count 4-byte words from the start of this instruction: at pc 16, an
        // offset of 3 prints 0x0000001c.
        console->Output("0x%08x", pc + 4 * VMWord_BranchOffset(word));
    }
    console->Output("\n");
    return pc + size;
}

void Code_PrintListing(VMBuffer* code, tagIConsole* console)
{
    if (code == nullptr || code->GetData() == nullptr) return;
    int pc = 0;
    // Instructions differ in length, so each start is known only from the size of the one before;
    // a wrong size would misread all that follow.
    while (pc < code->GetSize()) {
        // An instruction whose operand would run past the buffer is not read, nor printed.
        if (code->GetSize() - pc < 4 || code->GetSize() - pc < VMInstruction_Size(code->GetData() + pc)) return;
        pc = Code_PrintInstruction(code->GetData(), pc, console);
    }
}
