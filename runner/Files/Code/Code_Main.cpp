// Code_Main: code objects (compiled-function bindings, bytecode, parse trees, constants) and the modes
// that decide which form a code index names.
#include "Files/Code/Code_Main.h"

#include <cctype>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_Phase3.h"
#include "Files/Code/Code_Phase4.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Arena.h"
#include "Files/Runner/DebugFile.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

bool Code_CompiledGameMode = true;
bool Code_HasBytecode = false;
bool Code_BytecodeFlag = true;

namespace {

CCode* s_First = nullptr;
int s_Count = 0;
}  // namespace

CCode* Code_GetFirst()
{
    return s_First;
}

int Code_GetCount()
{
    return s_Count;
}

CCode* CCode::CCodeFromIndex(int index, bool isExpression)
{
    CCode* code = new CCode();
    code->m_index = index;
    if (Code_CompiledGameMode) {
        code->m_compiledEntry = GameLink_GetFunction(index);
        if (code->m_compiledEntry != nullptr && code->m_compiledEntry->name != nullptr) {
            code->m_name = String_Duplicate(code->m_compiledEntry->name);
            code->m_info.name = code->m_name;
        }
    } else {
        // The file's own bytecode: a view of the CODE entry, which the code object does not own. An entry
        // of length 0 still gives a buffer, of size 0.
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        const char* name = nullptr;
        if (Code_EntryBytecode(index, &bytes, &size, &name)) {
            code->m_bytecode = new VMBuffer();
            code->m_bytecode->m_data = const_cast<uint8_t*>(bytes);
            code->m_bytecode->m_size = int32_t(size);
            if (name != nullptr) {
                code->m_name = String_Duplicate(name);
                code->m_info.name = code->m_name;
            }
            // The debug file's source text and line table of this entry, views like the bytecode: error
            // reports print the source line of a position through them.
            if (const char* source = DebugFile_GetSource(index)) code->m_text = source;
            uint32_t words = 0;
            if (const uint8_t* table = DebugFile_GetLineTable(index, &words)) {
                code->m_info.debugInfo = new VMBuffer();
                code->m_info.debugInfo->m_data = const_cast<uint8_t*>(table);
                code->m_info.debugInfo->m_size = int32_t(words * 4);
            }
        }
    }
    code->m_info.sourceText = code->m_text;
    code->m_compiled = true;
    code->m_kind = isExpression ? CODE_KIND_EXPRESSION : CODE_KIND_PROGRAM;
    if (index >= 0) {
        code->m_next = s_First;
        s_First = code;
        ++s_Count;
    }
    return code;
}

CCode* CCode::CCodeFromText(const char* text, bool isExpression)
{
    CCode* code = new CCode();
    code->m_kind = isExpression ? CODE_KIND_EXPRESSION : CODE_KIND_PROGRAM;
    code->m_text = text != nullptr ? text : "";
    code->m_info.sourceText = code->m_text;
    code->m_textCode = true;
    // Code compiled from text (extension scripts, event and room texts, constants) is a unit of the
    // runner's list too, so the debugger lists it and can set breakpoints in it.
    code->m_next = s_First;
    s_First = code;
    ++s_Count;
    return code;
}

void* CCode::operator new(size_t bytes)
{
    void* slot = ObjectArena::Take(bytes);
    return slot != nullptr ? slot : ::operator new(bytes);
}

void CCode::operator delete(void* p)
{
    if (!ObjectArena::Owns(p)) ::operator delete(p);
}

CCode::~CCode()
{
    if (m_textCode || m_index >= 0) {
        for (CCode** link = &s_First; *link != nullptr; link = &(*link)->m_next) {
            if (*link == this) {
                *link = m_next;
                --s_Count;
                break;
            }
        }
    }
    if (m_compiled) Code_FreeNode(&m_root, false);
    Value_Free(&m_constant);
    // Buffers made by the generator are owned here; views of the data file own no bytes.
    delete m_bytecode;
    delete m_info.debugInfo;
    MemoryManager::Free(m_name);
    MemoryManager::Free(m_error);
}

void CCode::SetCompileError(const char* text)
{
    MemoryManager::Free(m_error);
    m_error = String_Duplicate(text != nullptr ? text : "");
}

bool CCode::Compile(const char* name)
{
    const char* given = name != nullptr ? name : "";
    size_t length = strlen(given);
    if (m_name == nullptr || MemoryManager::GetSize(m_name) < length + 1) {
        MemoryManager::Free(m_name);
        m_name = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length + 1), __FILE__, __LINE__, true));
    }
    for (size_t i = 0; i <= length; ++i) {
        m_name[i] = isspace(static_cast<unsigned char>(given[i])) ? '_' : given[i];
    }
    m_info.name = m_name;
    if (m_compiled) {
        Code_SetCompileError(this, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }
    // Tokens, symbols, the tree and its checks; then the bytecode when the bytecode setting is on.
    SCodeTokenList tokens;
    SCodeSymbolList symbols;
    bool expression = m_kind == CODE_KIND_EXPRESSION;
    bool ok = Code_Phase1_Tokenize(this, &tokens) && Code_Phase2_MakeSymbols(this, &tokens, &symbols) &&
              (expression ? Code_Phase3_ParseExpression(this, &symbols, &m_root)
                          : Code_Phase3_ParseProgram(this, &symbols, &m_root)) &&
              Code_Phase4_Check(this, &m_root);
    Code_Phase2_FreeSymbols(&symbols);
    Code_Phase1_FreeTokens(&tokens);
    if (!ok) {
        Code_FreeNode(&m_root, false);
        return false;
    }
    if (expression && m_root.kind == 5) {
        Value_Copy(&m_constant, &m_root.value);
        m_kind = CODE_KIND_CONSTANT;
    } else if (Code_BytecodeFlag) {
        auto* buffer = new VMWriteBuffer(16);
        auto* debug = new VMWriteBuffer(16);
        VMGenerator generator(buffer);
        generator.SetDebugInfo(debug);
        if (expression) generator.GenValue(&m_root);
        else generator.GenProgram(&m_root);
        buffer->Finish();
        debug->Finish();
        if (buffer->GetSize() > 0) {
            delete m_bytecode;
            m_bytecode = buffer;
            delete m_info.debugInfo;
            m_info.debugInfo = debug;
        } else {
            delete buffer;
            delete debug;
        }
    }
    m_compiled = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Parse-tree housekeeping
// ---------------------------------------------------------------------------------------------------

namespace {

// Releases the values of the tree and collects each distinct children array once.
void CollectTree(SCodeNode* node, List<SCodeNode>* arrays)
{
    Value_Free(&node->value);
    SCodeNode* children = node->children;
    node->children = nullptr;
    if (children == nullptr) return;
    int before = arrays->GetCount();
    arrays->AddUnique(children);
    if (arrays->GetCount() == before) return;
    for (int i = 0; i < node->childCount; ++i) CollectTree(&children[i], arrays);
}

}  // namespace

void Code_InitNode(SCodeNode* node, int position)
{
    if (node->children != nullptr) Code_FreeNode(node, false);
    node->kind = -1;
    node->childCount = 0;
    node->children = nullptr;
    node->position = position;
}

void Code_FreeNode(SCodeNode* node, bool freeSelf)
{
    if (node == nullptr) return;
    List<SCodeNode> arrays;
    CollectTree(node, &arrays);
    for (int i = 0; i < arrays.GetCount(); ++i) MemoryManager::Free(arrays.Get(i));
    node->childCount = 0;
    if (freeSelf) MemoryManager::Free(node);
}

void Code_FreeNodes(SCodeNode** nodes, int count)
{
    for (int i = 0; i < count; ++i) Code_FreeNode(nodes[i], true);
}

void Code_FreeArguments()
{
    for (Value& argument : Variable_Arguments) Value_Free(&argument);
    // Freed slots read as undefined, not as zero bytes.
    Variable_ArgumentsUsed = SCRIPT_ARGUMENT_SLOTS;
}

// The relative flag of the action builtins, which argument_relative reads.
bool Code_GetArgumentRelative()
{
    return Action_RelativeFlag;
}

void Code_SetArgumentRelative(double argument)
{
    Action_RelativeFlag = argument == 1.0;
}
