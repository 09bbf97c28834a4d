// Extension_Main: the extension packages of the game: the package list read from the EXTN chunk, their
// preparation into callable functions, the initialisation and finalisation runs, and the calls.
#pragma once

#include <cstdint>

class CExtensionPackage;
class CCode;
class CInstance;
struct Value;

// Function kinds of the binding tables.
constexpr int EXTENSION_KIND_NATIVE = 0;
constexpr int EXTENSION_KIND_SCRIPT = 1;
constexpr int EXTENSION_KIND_OTHER = 2;

// Reads the EXTN chunk into the package list (what was loaded before is released). A record that does
// not lie inside the data file is refused as damaged, naming the record.
bool Extension_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Empties the package list and the binding tables.
void Extension_Reset();
int Extension_GetPackageCount();
// The package of an entry of the list; null for an empty entry or an index outside the list.
CExtensionPackage* Extension_GetPackage(int index);
// Appends a package to the list, which owns it from then on.
void Extension_AddPackage(CExtensionPackage* package);

// Defines the packages' constants, binds their native functions, compiles their script functions and
// builds the binding tables (game preparation); false when a script function does not compile.
bool Extension_Prepare();
// Run every file's initialisation function (game start), resp. finalisation function (game end), in
// package and file order; false when one cannot be found or its script fails.
bool Extension_CallInitFunctions();
bool Extension_CallFinalFunctions();

// Lookups by extension id (the builtin id space less 500000).
int Extension_FindFunctionId(const char* name);
// The argument count, -100 when no package has the id.
int Extension_GetFunctionArgCount(int extId);
// A new copy of the name that the caller frees; null when none.
char* Extension_GetFunctionName(int extId);
int Extension_GetFunctionKind(int extId);
CCode* Extension_GetFunctionCode(int extId);

// Calls a native-library function (or a function of an other file, which runs nothing and leaves the
// result); false for an id outside the tables and for a script function, which it does not run.
bool Extension_CallNative(int extId, int argc, Value* args, Value* result);
// Calls any extension function, script functions included (with the arguments in argument0 .. argument15
// for the run); false for an id outside the tables and when the script fails.
bool Extension_Call(int extId, CInstance* self, CInstance* other, int argc, Value* args, Value* result);
