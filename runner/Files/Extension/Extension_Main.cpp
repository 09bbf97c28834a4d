// Extension_Main: the extension packages of the game: the package list read from the EXTN chunk, their
// preparation into callable functions, the initialisation and finalisation runs, and the calls.
#include "Files/Extension/Extension_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DLL.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// A package in this folder takes no part in the game.
constexpr const char* DROPPED_FOLDER = "BrommetGames";
// Size of the buffer for the name under which an extension script is compiled; snprintf cuts a
// longer name to 255 characters and the terminator.
constexpr int CODE_NAME_SIZE = 256;
// The answer of Extension_GetFunctionArgCount when no function has the id. It has to differ from
// -1, which is a real count meaning any number of arguments.
constexpr int NO_ARG_COUNT = -100;

// Record sizes of the EXTN chunk: the fixed words before each record's offset or type list.
constexpr uint32_t PACKAGE_HEADER = 16;
// Five words: three text offsets, the kind and the function count at byte 16; the function offsets
// start at byte 20.
constexpr uint32_t FILE_HEADER = 20;
// Six words with the argument count at byte 20; the argument types start at byte 24, so the third
// type lies at 24 + 4 * 2 = 32.
constexpr uint32_t FUNCTION_HEADER = 24;

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

int s_PackageCount = 0;
// Owned through Extension_Reset. An entry can be null, for a zero offset in the chunk or a package
// dropped by Extension_Prepare, so loops over the list test each entry before using it.
CExtensionPackage** s_Packages = nullptr;

// The binding table: one entry per extension id that a function has, in ascending id order; empty before
// preparation. It holds only the ids the packages use, so a far id costs one entry, not a table up to it.
struct SExtensionBinding {
    int native;  // the native definition, -1 none
    // One of the EXTENSION_KIND_ values, which differ from the EXTENSION_FILE_ kinds of the file
    // records; Extension_Prepare maps one to the other.
    int kind;
    // Owned by the entry; null unless the function comes from a script file and has code text.
    CCode* code;
    char* codeText;  // the text that the code was compiled from (the code borrows it)
    // Not owned: it points into a package of s_Packages, so the table must not outlive the
    // packages.
    CExtensionFunction* function;
};
// The highest extension id a data file may give (as many ids as a 32-bit block of bindings could index);
// one above is damage.
constexpr int MAX_EXTENSION_ID = int(UINT32_MAX / sizeof(SExtensionBinding)) - 1;
int s_TableSize = 0;  // the entries held
SExtensionBinding* s_Bindings = nullptr;
// Runs parallel to s_Bindings: entry i of both arrays belongs to the same id. The ids are kept
// apart so that the search can run over a plain array of ints.
int* s_BindingIds = nullptr;  // the id of each entry, ascending

// Returns the table to its state before preparation; calling it again is harmless, since the
// pointers are null and the size is 0 by then.
void FreeBindings()
{
    for (int i = 0; i < s_TableSize; ++i) {
        // The code goes before its text because it borrows that text.
        delete s_Bindings[i].code;
        MemoryManager::Free(s_Bindings[i].codeText);
    }
    MemoryManager::Free(s_Bindings);
    s_Bindings = nullptr;
    MemoryManager::Free(s_BindingIds);
    s_BindingIds = nullptr;
    s_TableSize = 0;
}

// Binary search over the ascending ids; null when the id has no entry. Before preparation the
// range is empty, so the search ends at once with null.
SExtensionBinding* FindBinding(int extId)
{
    const int* end = s_BindingIds + s_TableSize;
    const int* at = std::lower_bound(static_cast<const int*>(s_BindingIds), end, extId);
    // lower_bound gives the first id not below extId, so the match still has to be checked: with
    // ids 0, 3 and 7, a search for 5 stops at 7 and answers null.
    return at != end && *at == extId ? &s_Bindings[at - s_BindingIds] : nullptr;
}

// An id up to the highest that no function has answers with an empty entry.
const SExtensionBinding* Binding(int extId)
{
    static const SExtensionBinding s_Empty = {-1, EXTENSION_KIND_NATIVE, nullptr, nullptr, nullptr};
    // The null test has to come first, as the last id can only be read from a table that exists.
    // With ids 0, 3 and 7, id 5 gets the empty entry while 8 and -1 get null.
    if (s_Bindings == nullptr || extId < 0 || extId > s_BindingIds[s_TableSize - 1]) return nullptr;
    const SExtensionBinding* binding = FindBinding(extId);
    return binding != nullptr ? binding : &s_Empty;
}

// ---------------------------------------------------------------------------------------------------
// The EXTN chunk
// ---------------------------------------------------------------------------------------------------

// A record of fixed words followed by a list of count words (count at countAt); null with a fault when
// either does not lie inside the file.
const uint8_t* ReadRecord(uint32_t offset, uint32_t header, uint32_t countAt, const char* what, uint32_t* count)
{
    // The fixed words are checked first, since the count is read from among them.
    const uint8_t* record = DataFile_At(offset, header, what);
    if (record == nullptr) return nullptr;
    *count = DataFile_U32(record + countAt);
    // The bound keeps the byte size within 32 bits: 0x40000000 entries times 4 would wrap to 0 and
    // pass as an empty list. It also keeps the count within a signed int for the callers.
    if (*count > UINT32_MAX / 4 || DataFile_At(offset + header, *count * 4, what) == nullptr) {
        // A count above the bound skips the second DataFile_At, so a fault may not be recorded
        // yet; one that is already recorded is kept.
        if (!DataFile_HasFault()) DataFile_Damaged("%s at offset %u lists %u entries", what, offset, *count);
        return nullptr;
    }
    return record;
}

// Fills one function record from the chunk; the package name serves only the fault texts. The
// texts and the id are checked before anything is stored, so a refused record leaves the function
// at its defaults.
bool LoadFunction(CExtensionFunction* function, uint32_t offset, const char* package)
{
    const std::string whatText = std::string("function record of extension package ") + (package != nullptr ? package : "");
    const char* what = whatText.c_str();
    // The header is read by itself first, because its argument count decides whether a type list
    // follows at all.
    const uint8_t* header = DataFile_At(offset, FUNCTION_HEADER, what);
    if (header == nullptr) return false;
    // The argument count is signed: a negative count (-1, any number of arguments) lists no types.
    int32_t argCount = int32_t(DataFile_U32(header + 20));
    uint32_t typeCount = 0;
    // A negative count must not reach ReadRecord: -1 read as unsigned is 4294967295, which would
    // be refused as damage. typeCount then stays 0 and no type is read.
    const uint8_t* record = argCount < 0 ? header : ReadRecord(offset, FUNCTION_HEADER, 20, what, &typeCount);
    if (record == nullptr) return false;
    const char* name = DataFile_Text(DataFile_U32(record), what);
    const char* external = DataFile_Text(DataFile_U32(record + 16), what);
    // One test after both reads covers the two texts, as a null text alone does not tell an absent
    // text from a damaged one.
    if (DataFile_HasFault()) return false;
    // The id sizes the binding tables: one beyond their bound is damage, not a function to leave out.
    int32_t id = int32_t(DataFile_U32(record + 4));
    // Only the upper end is checked here. A negative id is stored as it stands, and
    // Extension_Prepare then makes no entry for it.
    if (id > MAX_EXTENSION_ID) {
        return DataFile_Damaged("%s: the function %s has the id %d, above %d", what, name != nullptr ? name : "", id,
                                MAX_EXTENSION_ID);
    }
    function->SetName(name);
    function->SetId(id);
    function->SetCallType(int32_t(DataFile_U32(record + 8)));
    function->SetReturnType(int32_t(DataFile_U32(record + 12)));
    function->SetExternalName(external);
    function->SetArgCount(argCount);
    // Types past the 16th are read and dropped.
    for (uint32_t a = 0; a < typeCount && a < EXTENSION_MAX_ARGS; ++a)
        function->SetArgType(int(a), int32_t(DataFile_U32(record + FUNCTION_HEADER + 4 * a)));
    return true;
}

// Fills one file record and then its functions in list order. The first damaged function ends the
// load of the whole chunk, because the false is passed up through LoadPackage to Extension_Load.
bool LoadFile(CExtensionFile* file, uint32_t offset, const char* package)
{
    const std::string whatText = std::string("file record of extension package ") + (package != nullptr ? package : "");
    const char* what = whatText.c_str();
    uint32_t functionCount = 0;
    const uint8_t* record = ReadRecord(offset, FILE_HEADER, 16, what, &functionCount);
    if (record == nullptr) return false;
    const char* fileName = DataFile_Text(DataFile_U32(record), what);
    const char* finalFunction = DataFile_Text(DataFile_U32(record + 4), what);
    const char* initFunction = DataFile_Text(DataFile_U32(record + 8), what);
    if (DataFile_HasFault()) return false;
    file->SetFileName(fileName);
    file->SetFinalFunction(finalFunction);
    file->SetInitFunction(initFunction);
    file->SetKind(int32_t(DataFile_U32(record + 12)));
    // ReadRecord has already shown that the offset list fits inside the file, so a damaged count
    // cannot ask for more records than the file has offsets for.
    file->Functions().SetCount(int(functionCount));
    for (uint32_t k = 0; k < functionCount; ++k) {
        uint32_t at = DataFile_U32(record + FILE_HEADER + 4 * k);
        // A zero offset leaves the default record in its place, with id EXTENSION_NO_ID and no
        // name, so the functions after it keep their index.
        if (at != 0 && !LoadFunction(file->Functions().Get(int(k)), at, package)) return false;
    }
    return true;
}

// Fills one package from four words (folder name, name, auxiliary text, file count) and the list
// of file offsets after them. On failure the package may be partly filled; it stays in s_Packages,
// which owns it.
bool LoadPackage(CExtensionPackage* package, uint32_t offset)
{
    uint32_t fileCount = 0;
    const uint8_t* record = ReadRecord(offset, PACKAGE_HEADER, 12, "extension package record", &fileCount);
    if (record == nullptr) return false;
    const char* folder = DataFile_Text(DataFile_U32(record), "extension package folder name");
    const char* name = DataFile_Text(DataFile_U32(record + 4), "extension package name");
    const char* auxiliary = DataFile_Text(DataFile_U32(record + 8), "extension package text");
    if (DataFile_HasFault()) return false;
    package->SetFolderName(folder);
    package->SetName(name);
    package->SetAuxiliaryText(auxiliary);
    package->Files().SetCount(int(fileCount));
    for (uint32_t f = 0; f < fileCount; ++f) {
        uint32_t at = DataFile_U32(record + PACKAGE_HEADER + 4 * f);
        // A zero offset leaves a default file record, which has kind 0 and no functions, and later
        // files keep their index.
        if (at != 0 && !LoadFile(package->Files().Get(int(f)), at, name != nullptr ? name : "")) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Preparation
// ---------------------------------------------------------------------------------------------------

void BindNative(SExtensionBinding* binding, CExtensionFile* file, CExtensionFunction* function)
{
    // Translates the record's types into the DLL_TYPE_ values. All 16 places are filled whatever
    // the argument count is, so no element is passed on uninitialised.
    int types[EXTENSION_MAX_ARGS];
    for (int a = 0; a < EXTENSION_MAX_ARGS; ++a)
        types[a] = function->GetArgType(a) == EXTENSION_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    int result = function->GetReturnType() == EXTENSION_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    int callType = function->GetCallType() == EXTENSION_CALL_CDECL ? DLL_CALL_CDECL : DLL_CALL_STDCALL;
    const char* library = file->GetFileName() != nullptr ? file->GetFileName() : "";
    const char* symbol = function->GetExternalName() != nullptr ? function->GetExternalName() : "";
    // The returned definition is what Extension_CallNative later hands to DLL_Call. An absent
    // library or symbol name goes in as an empty text.
    binding->native = DLL_Define(library, symbol, callType, function->GetArgCount(), types, result);
    binding->kind = EXTENSION_KIND_NATIVE;
}

// Compiles the text of a script function into its entry; false means a compile error, which has
// been shown to the user by then. A function without text counts as success and keeps the entry as
// Extension_Prepare set it, with no code and no native definition.
bool CompileScript(SExtensionBinding* binding, CExtensionPackage* package, CExtensionFunction* function)
{
    binding->code = nullptr;
    if (function->GetCode() == nullptr || function->GetCode()[0] == '\0') return true;
    // The text moves from the record to the entry, because the code goes on borrowing it after
    // compilation. The entry holds it before Compile runs, so FreeBindings releases it after a
    // failed compile too.
    binding->codeText = function->TakeCode();
    binding->code = CCode::CCodeFromText(binding->codeText, false);
    char name[CODE_NAME_SIZE];
    // Package "Foo" with function "bar" compiles under the name Extension.Foo.bar.
    snprintf(name, sizeof name, "Extension.%s.%s", package->GetName() != nullptr ? package->GetName() : "",
             function->GetName() != nullptr ? function->GetName() : "");
    if (!binding->code->Compile(name)) {
        char* message = String_Concat(nullptr, "COMPILATION ERROR in extension package ",
                                      package->GetName() != nullptr ? package->GetName() : "", "\n",
                                      Code_ErrorText != nullptr ? Code_ErrorText : "");
        ShowErrorMessage(message, true);
        MemoryManager::Free(message);
        return false;
    }
    // Set only after a successful compile, so an entry of script kind has code to run.
    binding->kind = EXTENSION_KIND_SCRIPT;
    return true;
}

// Runs one initialisation or finalisation function: a script of that name, else a function of the same
// package. The run's result is discarded.
bool RunFileFunction(CExtensionPackage* package, const char* name, const char* missing)
{
    // The function runs outside any room instance, so a temporary one stands in as both self and
    // other; it is deleted after the run, on failure as well.
    auto* scratch = new CInstance(0.0f, 0.0f, 0, 0, false);
    Value result;
    bool ok = true;
    // The script search comes first, so a script of the game takes precedence over a function of
    // the same name in the package.
    int script = Script_Find(name);
    if (script >= 0) {
        if (!Script_Execute(script, scratch, scratch, 0, &result, nullptr)) {
            ShowErrorMessage(Code_ErrorText != nullptr ? Code_ErrorText : "", true);
            ok = false;
        }
    } else if (CExtensionFunction* function = package->FindFunction(name)) {
        // The call goes by id, not by the record found, so it needs the table that
        // Extension_Prepare builds.
        Extension_Call(function->GetId(), scratch, scratch, 0, nullptr, &result);
    } else {
        // The text in missing is a format with one %s, which takes the function name.
        char* message = String_Printf(missing, name);
        ShowErrorMessage(message, true);
        MemoryManager::Free(message);
        ok = false;
    }
    Value_Free(&result);
    delete scratch;
    return ok;
}

// Walks packages and files in list order, for finalisation as for initialisation, and stops at the
// first failure, so the functions of later files do not run then.
bool RunFileFunctions(bool initialisation)
{
    for (int p = 0; p < s_PackageCount; ++p) {
        CExtensionPackage* package = s_Packages[p];
        if (package == nullptr) continue;
        for (int f = 0; f < package->Files().Count(); ++f) {
            CExtensionFile* file = package->Files().Get(f);
            const char* name = initialisation ? file->GetInitFunction() : file->GetFinalFunction();
            // A file without such a function is passed over; that is not an error.
            if (name == nullptr || name[0] == '\0') continue;
            if (!RunFileFunction(package, name,
                                 initialisation ? "Could not locate initialization function %s"
                                                : "Could not locate finalization function %s"))
                return false;
        }
    }
    return true;
}

// The first function of the packages (in order) that has the id.
CExtensionFunction* FunctionWithId(int extId, bool named)
{
    for (int p = 0; p < s_PackageCount; ++p) {
        if (s_Packages[p] == nullptr) continue;
        for (int f = 0; f < s_Packages[p]->Files().Count(); ++f) {
            const CExtensionFile* file = s_Packages[p]->Files().Get(f);
            for (int k = 0; k < file->Functions().Count(); ++k) {
                CExtensionFunction* function = file->Functions().Get(k);
                if (function->GetId() != extId) continue;
                // With named set, a function without a name is passed over and the search goes on
                // to a later one with the same id.
                if (!named || (function->GetName() != nullptr && function->GetName()[0] != '\0')) return function;
            }
        }
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The package list
// ---------------------------------------------------------------------------------------------------

void Extension_Reset()
{
    // The bindings go first, as they point at functions that the packages own.
    FreeBindings();
    for (int p = 0; p < s_PackageCount; ++p) delete s_Packages[p];
    MemoryManager::Free(s_Packages);
    s_Packages = nullptr;
    s_PackageCount = 0;
}

// Counts the null entries too, so it is the bound for an index and not the number of packages in
// use.
int Extension_GetPackageCount()
{
    return s_PackageCount;
}

// Null means either an index outside the list or an entry without a package.
CExtensionPackage* Extension_GetPackage(int index)
{
    return index >= 0 && index < s_PackageCount ? s_Packages[index] : nullptr;
}

// Appends the package and takes ownership: Extension_Reset deletes it. Its functions get bindings
// only when Extension_Prepare runs afterwards.
void Extension_AddPackage(CExtensionPackage* package)
{
    MemoryManager::ReAllocTyped(&s_Packages, uint32_t(s_PackageCount + 1) * sizeof(CExtensionPackage*), __FILE__,
                                __LINE__);
    s_Packages[s_PackageCount++] = package;
}

bool Extension_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)fileBase;
    // The old list goes before the new one is read, so a failed load does not bring the earlier
    // packages back.
    Extension_Reset();
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "extension package list")) return false;
    if (count > 0) {
        // The block has to start zeroed: an entry skipped for a zero offset, or not reached after
        // a failure, must read as null.
        s_Packages = static_cast<CExtensionPackage**>(
            MemoryManager::Alloc(count * uint32_t(sizeof(CExtensionPackage*)), __FILE__, __LINE__, true));
    }
    // The count is set before the records are read, so that after a failure part-way
    // Extension_Reset still deletes the packages already made.
    s_PackageCount = int(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        if (offset == 0) continue;
        // Every package made draws its default folder name, which the record then replaces.
        s_Packages[i] = new CExtensionPackage();
        if (!LoadPackage(s_Packages[i], offset)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Preparation
// ---------------------------------------------------------------------------------------------------

bool Extension_Prepare()
{
    // The old entries go first, as they may point into packages that the next loop deletes.
    FreeBindings();
    for (int p = 0; p < s_PackageCount; ++p) {
        CExtensionPackage* package = s_Packages[p];
        if (package == nullptr) continue;
        if (package->GetFolderName() != nullptr && strcmp(package->GetFolderName(), DROPPED_FOLDER) == 0) {
            delete package;
            // The entry becomes null and the list is not closed up, so the other packages keep
            // their index.
            s_Packages[p] = nullptr;
            continue;
        }
        for (int f = 0; f < package->Files().Count(); ++f) {
            const CExtensionFile* file = package->Files().Get(f);
            for (int c = 0; c < file->Constants().Count(); ++c) {
                const CExtensionConstant* constant = file->Constants().Get(c);
                // The constants of all kept packages are defined in this pass, before the last
                // pass compiles any script.
                Code_Constant_Define(constant->GetName() != nullptr ? constant->GetName() : "", constant->GetValue());
            }
        }
    }

    // Id 0 always has an entry, so the table is never empty.
    std::vector<int> ids = {0};
    for (int p = 0; p < s_PackageCount; ++p) {
        if (s_Packages[p] == nullptr) continue;
        for (int f = 0; f < s_Packages[p]->Files().Count(); ++f) {
            const CExtensionFile* file = s_Packages[p]->Files().Get(f);
            for (int k = 0; k < file->Functions().Count(); ++k) {
                // The load refuses ids above the bound.
                int id = file->Functions().Get(k)->GetId();
                // Leaves out negative ids, among them the EXTENSION_NO_ID of records without data.
                if (id >= 0 && id <= MAX_EXTENSION_ID) ids.push_back(id);
            }
        }
    }
    // FindBinding needs ascending ids without repeats: 0, 7, 3, 7 becomes 0, 3, 7, which gives
    // three entries.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    s_TableSize = int(ids.size());
    // Zeroed, because the last pass deletes the old code and frees the old text of an entry before
    // filling it, also the first time.
    s_Bindings = static_cast<SExtensionBinding*>(
        MemoryManager::Alloc(uint32_t(s_TableSize) * sizeof(SExtensionBinding), __FILE__, __LINE__, true));
    s_BindingIds = static_cast<int*>(
        MemoryManager::Alloc(uint32_t(s_TableSize) * uint32_t(sizeof(int)), __FILE__, __LINE__, false));
    for (int i = 0; i < s_TableSize; ++i) {
        s_BindingIds[i] = ids[size_t(i)];
        // Zero from the cleared block would read as a native definition; -1 marks that there is
        // none.
        s_Bindings[i].native = -1;
    }

    for (int p = 0; p < s_PackageCount; ++p) {
        CExtensionPackage* package = s_Packages[p];
        if (package == nullptr) continue;
        for (int f = 0; f < package->Files().Count(); ++f) {
            CExtensionFile* file = package->Files().Get(f);
            for (int k = 0; k < file->Functions().Count(); ++k) {
                CExtensionFunction* function = file->Functions().Get(k);
                // Done before the search for the entry, so a function without a binding knows its
                // package too.
                function->SetPackage(package);
                // A function without an id (or with one out of range) gets no binding.
                SExtensionBinding* binding = FindBinding(function->GetId());
                if (binding == nullptr) continue;
                // A later function with the same id owns the entry.
                delete binding->code;
                MemoryManager::Free(binding->codeText);
                *binding = {-1, EXTENSION_KIND_NATIVE, nullptr, nullptr, function};
                switch (file->GetKind()) {
                case EXTENSION_FILE_NATIVE: BindNative(binding, file, function); break;
                case EXTENSION_FILE_SCRIPT:
                    // A compile error ends the preparation. The entries made so far stay until
                    // FreeBindings runs, at the next preparation or reset.
                    if (!CompileScript(binding, package, function)) return false;
                    break;
                case EXTENSION_FILE_OTHER:
                    // Functions of such files are not run: Extension_CallNative reports success
                    // for them and leaves the result as it was.
                    function->SetCode(nullptr);
                    binding->kind = EXTENSION_KIND_OTHER;
                    break;
                // Any other file kind, such as EXTENSION_FILE_EMPTY, keeps the default entry
                // without code or native definition.
                default: break;
                }
            }
        }
    }
    return true;
}

// Has to run after Extension_Prepare, because functions of the packages are called through the
// binding table.
bool Extension_CallInitFunctions()
{
    return RunFileFunctions(true);
}

bool Extension_CallFinalFunctions()
{
    return RunFileFunctions(false);
}

// ---------------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------------

int Extension_FindFunctionId(const char* name)
{
    if (name == nullptr) return -1;
    for (int p = 0; p < s_PackageCount; ++p) {
        if (s_Packages[p] == nullptr) continue;
        // The first package with the name decides. If its function has no id, the answer is -1 as
        // well, the same as for an unknown name.
        if (CExtensionFunction* function = s_Packages[p]->FindFunction(name)) return function->GetId();
    }
    return -1;
}

// A negative count goes on to the next package; the last count found is the answer.
int Extension_GetFunctionArgCount(int extId)
{
    int count = NO_ARG_COUNT;
    for (int p = 0; p < s_PackageCount; ++p) {
        if (s_Packages[p] == nullptr) continue;
        // Each package offers only its first function with the id. If one package gives -1 and the
        // next gives 2, the answer is 2; if only the -1 exists, it is -1.
        CExtensionFunction* function = s_Packages[p]->FindFunctionById(extId);
        if (function == nullptr) continue;
        count = function->GetArgCount();
        if (count >= 0) break;
    }
    return count;
}

char* Extension_GetFunctionName(int extId)
{
    // The result is a copy that the caller frees with MemoryManager::Free, as Extension_Call does.
    CExtensionFunction* function = FunctionWithId(extId, true);
    return function != nullptr ? String_Duplicate(function->GetName()) : nullptr;
}

int Extension_GetFunctionKind(int extId)
{
    const SExtensionBinding* binding = Binding(extId);
    // Native is also the answer for an id outside the table, so it does not prove that a function
    // exists.
    return binding != nullptr ? binding->kind : EXTENSION_KIND_NATIVE;
}

CCode* Extension_GetFunctionCode(int extId)
{
    const SExtensionBinding* binding = Binding(extId);
    // The code stays owned by the table; the pointer is valid only until the next preparation or
    // reset.
    return binding != nullptr ? binding->code : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------------------------------

bool Extension_CallNative(int extId, int argc, Value* args, Value* result)
{
    const SExtensionBinding* binding = Binding(extId);
    // Reached before preparation, for a negative id or for one above the highest in use.
    if (binding == nullptr) return false;
    switch (binding->kind) {
    case EXTENSION_KIND_NATIVE: DLL_Call(binding->native, argc, args, result); return true;
    case EXTENSION_KIND_OTHER: return true;
    // Script functions need self and other, which are not passed here; Extension_Call runs them.
    default: return false;
    }
}

bool Extension_Call(int extId, CInstance* self, CInstance* other, int argc, Value* args, Value* result)
{
    const SExtensionBinding* binding = Binding(extId);
    if (binding == nullptr) return false;
    if (binding->kind != EXTENSION_KIND_SCRIPT) return Extension_CallNative(extId, argc, args, result);
    if (binding->code == nullptr) return false;
    // The count is held to the number of slots; arguments beyond them are dropped. With a count of
    // 0, args is not read and may be null, as in RunFileFunction.
    if (argc < 0) argc = 0;
    if (argc > SCRIPT_ARGUMENT_SLOTS) argc = SCRIPT_ARGUMENT_SLOTS;

    // The caller's argument slots are moved aside for the run and moved back after it, so that nested
    // calls see their own arguments.
    Value saved[SCRIPT_ARGUMENT_SLOTS];
    // A byte copy moves the values without duplicating them. The loop below can therefore reset
    // the slots without Value_Free, which would release contents that saved still holds.
    memcpy(static_cast<void*>(saved), Variable_Arguments, sizeof saved);
    int savedUsed = Variable_ArgumentsUsed;
    Variable_ArgumentsUsed = argc;
    for (int i = 0; i < SCRIPT_ARGUMENT_SLOTS; ++i) {
        Variable_Arguments[i] = Value();
        // The slot is reset just before its argument is read, so args must not point into
        // Variable_Arguments.
        if (i < argc) Value_Copy(&Variable_Arguments[i], &args[i]);
    }
    bool ok = Code_ExecuteValue(self, other, binding->code, result);
    if (!ok) {
        char* name = Extension_GetFunctionName(extId);
        char* text = String_Concat(nullptr, "In extension function ", name != nullptr ? name : "", ": \n",
                                   Code_ErrorText != nullptr ? Code_ErrorText : "");
        // Freed only after the new text is built, since that text includes the old one. When
        // nested extension calls fail, each level puts its own line in front.
        MemoryManager::Free(Code_ErrorText);
        Code_ErrorText = text;
        MemoryManager::Free(name);
    }
    // Releases the argument copies and anything the run stored in the other slots. It has to come
    // before the copy back, which would overwrite them unreleased; both steps are also done after
    // a failed run.
    for (int i = 0; i < SCRIPT_ARGUMENT_SLOTS; ++i) Value_Free(&Variable_Arguments[i]);
    memcpy(static_cast<void*>(Variable_Arguments), saved, sizeof saved);
    Variable_ArgumentsUsed = savedUsed;
    return ok;
}
