// Code_Main: code objects (compiled-function bindings, bytecode, parse trees, constants) and the modes
// that decide which form a code index names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Code/Value.h"
#include "Files/Code/VM_Exec.h"

class VMBuffer;
struct SGameLinkFunction;

// Compiled-game mode: every code index names a row of the compiled game's function table. On in this
// program.
extern bool Code_CompiledGameMode;
// The data file carried a CODE chunk (bytecode).
extern bool Code_HasBytecode;
// The bytecode setting: on at every parse, off with "-oldexec" (the tree interpreter).
extern bool Code_BytecodeFlag;

// A node of the run-time compiler's parse tree; kind 5 is a constant whose value is the constant.
struct SCodeNode {
    int32_t kind;
    int32_t seenType;  // reserved: the value type met when the node runs
    int32_t id;        // function id, variable id or operator token, by kind
    int32_t instance;  // the constant instance of a kind 8 variable
    Value value;
    int32_t childCount;
    SCodeNode* children;
    int32_t position;
};

constexpr int32_t CODE_KIND_PROGRAM = 1;
constexpr int32_t CODE_KIND_EXPRESSION = 2;
constexpr int32_t CODE_KIND_CONSTANT = 3;

class CCode {
public:
    // From a code index: in compiled-game mode the function-table row of that index.
    static CCode* CCodeFromIndex(int index, bool isExpression);
    // From text: not compiled, not in the global list.
    static CCode* CCodeFromText(const char* text, bool isExpression);
    virtual ~CCode();
    // Code objects made while the object loader runs (its events' code) live in its arena.
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // Compiles the text; the name's blanks become '_'. Recompiling fails.
    bool Compile(const char* name);

    int GetKind() const { return m_kind; }
    const char* GetText() const { return m_text; }
    const char* GetSourceText() const { return m_info.sourceText; }
    const char* GetName() const { return m_name; }
    int GetIndex() const { return m_index; }
    VMBuffer* GetVMBuffer() const { return m_bytecode; }
    VMBuffer* GetDebugInfo() const { return m_info.debugInfo; }
    // The name, debug information and source text together, as a bytecode frame shows them.
    const SVMCodeInfo* GetInfo() const { return &m_info; }
    SGameLinkFunction* GetCompiledEntry() const { return m_compiledEntry; }
    SCodeNode* GetRootNode() { return &m_root; }
    Value* GetConstant() { return &m_constant; }
    bool IsCompiled() const { return m_compiled; }
    CCode* GetNext() const { return m_next; }

    // The code's compile error (the formatted text of Code_SetCompileError), null when none.
    const char* GetCompileError() const { return m_error; }
    void SetCompileError(const char* text);

private:
    CCode() = default;

    CCode* m_next = nullptr;
    int32_t m_kind = CODE_KIND_PROGRAM;
    bool m_compiled = false;
    const char* m_text = "";
    SCodeNode m_root{};
    Value m_constant;
    VMBuffer* m_bytecode = nullptr;
    char* m_name = nullptr;  // owned; m_info.name is the same text
    SVMCodeInfo m_info{nullptr, nullptr, ""};
    int32_t m_index = -1;
    SGameLinkFunction* m_compiledEntry = nullptr;
    bool m_textCode = false;
    char* m_error = nullptr;
};

// The global list of code objects made from an index.
CCode* Code_GetFirst();
int Code_GetCount();

void Code_InitNode(SCodeNode* node, int position);
// Frees a whole tree; children arrays shared between nodes are freed once.
void Code_FreeNode(SCodeNode* node, bool freeSelf);
void Code_FreeNodes(SCodeNode** nodes, int count);

// Releases the 16 script-argument values (shut-down).
void Code_FreeArguments();
bool Code_GetArgumentRelative();
void Code_SetArgumentRelative(double argument);

