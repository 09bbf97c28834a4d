// Native library calls and extension packages: a small library of the test tree called through the
// external builtins, packages read from a data file and from the package stream form, prepared and called
// from compiled code, bytecode and the tree interpreter, and every error path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "DataFileBytes.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Print.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_DLL.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "ObjectWorld.h"
#include "TextConsole.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFile.h"

namespace {

// The build supplies this as a full path whose file name starts with "lib" and ends in ".so";
// LibraryStem cuts by those fixed lengths and does not check them.
const std::string LIBRARY = TEST_EXTENSION_LIBRARY;

// The library's folder and its name without the "lib" prefix and ".so": "<dir>/testext".
std::string LibraryStem()
{
    // For "/t/libtestext.so" the slash is at 2 and the size is 16, so the result is "/t/" plus 16
    // - 2 - 7 = 7 characters from position 6, "testext". Without a slash, rfind gives npos and the
    // unsigned sums wrap to the right values: the folder part is empty and the name starts at 3.
    size_t slash = LIBRARY.rfind('/');
    return LIBRARY.substr(0, slash + 1) + LIBRARY.substr(slash + 4, LIBRARY.size() - slash - 7);
}

// The fixture brings up the builtins, variables, constants and bytecode machine for each test and
// offers three ways into an extension: by builtin name (CallVector), by the entry of compiled code
// (CallCompiled) and by program text (Run).
class Extension : public ObjectWorld {
protected:
    // The base world comes first because the instance made at the end lives in it. The builtin
    // tables are emptied before the Init functions fill them, so each test registers into an empty
    // table.
    void SetUp() override
    {
        ObjectWorld::SetUp();
        Builtin_FreeAll();
        // Both switches must be off for native calls to run; the test of switched off calls sets
        // only the command line one.
        g_LoadedGame.externalCallsOff = false;
        g_CommandLine.externalCallsOff = false;
        InitMiscFunctions();
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        Code_Constant_Init();
        Code_BytecodeFlag = true;
        m_self = AddInstance(AddObject());
    }

    // Packages go first, while the constants, bytecode machine and variables they were prepared
    // with still exist; the rest follows roughly in the reverse order of SetUp.
    void TearDown() override
    {
        Extension_Reset();
        // These globals outlive a test. A fatal assertion leaves the test body at once, for
        // instance while the switch is on, so the body's own reset cannot be relied on.
        g_CommandLine.externalCallsOff = false;
        Code_BytecodeFlag = true;
        Code_Constant_FreeAll();
        VM_Shutdown();
        Variable_Shutdown();
        Builtin_FreeAll();
        ObjectWorld::TearDown();
    }

    // external_define with the library of the test tree.
    static double Define(const char* function, int callType, int resultType, std::vector<int> types,
                         const std::string& library = LIBRARY)
    {
        // external_define takes the library, the function, the call type, the result type, the
        // argument count and then one type per argument. Define("ext_add", 0, 0, {0, 0}) therefore
        // sends seven values. Type 0 is a real and 1 a text; the answer is the new definition's
        // id, or -1 on failure.
        std::vector<OwnedValue> args = {Text(library.c_str()), Text(function), Real(callType), Real(resultType),
                                        Real(double(types.size()))};
        for (int type : types) args.push_back(Real(type));
        return CallVector("external_define", args).Real();
    }

    // Calls a builtin with an argument list whose length is known only at run time, by looking up
    // its routine and passing a plain array of values.
    static OwnedValue CallVector(const char* name, const std::vector<OwnedValue>& arguments)
    {
        OwnedValue result;
        // EXPECT_TRUE does not end the function, so the id starts at -1 and is tested again before
        // it is used as an index.
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        if (id < 0) return result;
        std::vector<Value> args(arguments.size());
        // The routine works on copies, which are freed below; the caller's OwnedValues keep their
        // own contents and can be passed again.
        for (size_t i = 0; i < arguments.size(); ++i) Value_Copy(&args[i], &arguments[i].v);
        // The two null pointers stand where an instance would be given: the builtins called this
        // way here need none.
        Builtin_GetFunction(id)->routine(&result.v, nullptr, nullptr, int(args.size()), args.data());
        for (Value& a : args) Value_Free(&a);
        return result;
    }

    // Reads a count kept inside the library. Two equal readings show that no library function that
    // counts ran between them, and that reading the count does not change it.
    static double Calls()
    {
        static int id = -1;
        // The id is kept across calls and tests, so a new definition is added only at the first
        // use or once the library of the old one has been closed. That matters to tests which
        // reason about consecutive ids.
        if (id < 0 || DLL_GetDefinition(id)->libraryHandle == nullptr) id = int(Define("ext_calls", 0, 0, {}));
        return CallBuiltin("external_call", {Real(id)}).Real();
    }

    // Compiles and runs a program on m_self with the bytecode machine or the tree interpreter.
    bool Run(const char* text, bool bytecode)
    {
        // The flag is set before the code object is made, so that compiling and running both see
        // the same choice. It stays set afterwards until the next Run or TearDown.
        Code_BytecodeFlag = bytecode;
        CCode* code = CCode::CCodeFromText(text, false);
        bool compiled = code->Compile("test");
        EXPECT_TRUE(compiled) << text << ": " << (code->GetCompileError() != nullptr ? code->GetCompileError() : "");
        Value result;
        // Running is skipped when compiling failed, and both failures return false. The value and
        // the code object are freed on either path, so the program's effects are seen only through
        // the variables it left on m_self.
        bool ran = compiled && Code_ExecuteValue(m_self, m_self, code, &result);
        Value_Free(&result);
        delete code;
        return ran;
    }

    OwnedValue Variable(const char* name)
    {
        OwnedValue value;
        // Reads the variable as a plain one, without an array index. The name is looked up with
        // FindOrAdd, so asking for a name that no program has used registers it instead of
        // failing.
        Variable_GetValue(m_self, Code_Variable_FindOrAdd(name), ARRAY_INDEX_NONE, &value.v);
        return value;
    }

    // Extension function id through the entry of compiled game code.
    OwnedValue CallCompiled(int extId, std::vector<OwnedValue> arguments)
    {
        // The compiled entry takes an array of pointers to values. They point into the by-value
        // parameter, which lives until this function returns and so outlasts the call.
        std::vector<Value*> pointers;
        for (OwnedValue& a : arguments) pointers.push_back(&a.v);
        OwnedValue result;
        // Compiled code numbers extension functions from FUNCTION_ID_EXTENSION upwards: extension
        // id 2 is passed as FUNCTION_ID_EXTENSION + 2.
        Extension_CallByIndex(m_self, m_self, &result.v, int(pointers.size()), FUNCTION_ID_EXTENSION + extId,
                              pointers.data());
        return result;
    }

    CInstance* m_self = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Native library calls through the external builtins
// ---------------------------------------------------------------------------------------------------

TEST_F(Extension, ExternalCallsOfEveryArgumentAndResultKind)
{
    struct Case {
        const char* function;
        int resultType;
        std::vector<int> types;
        std::vector<OwnedValue> args;
        // A real is compared by as many leading characters as stand here, since std::to_string
        // writes six decimals: 6.5 becomes "6.500000" and its first three characters are "6.5".
        std::string expected;  // a real result as its text form
    };
    // With every argument 1, the five-argument case expects 15 = 1 + 2 + ... + 5 and this one 136
    // = 1 + 2 + ... + 16, the totals when argument n counts n times. A plain sum would give only 5
    // and 16.
    std::vector<OwnedValue> sixteen;
    for (int i = 1; i <= 16; ++i) sixteen.push_back(Real(1));
    Case cases[] = {
        {"ext_add", 0, {0, 0}, {Real(2.5), Real(4)}, "6.5"},
        {"ext_length", 0, {1}, {Text("four")}, "4"},
        {"ext_greet", 1, {1}, {Text("you")}, "hello you"},
        {"ext_mix", 1, {1, 0, 1, 0}, {Text("a"), Real(1.5), Text("b"), Real(-2)}, "a1.5b-2"},
        {"ext_sum5", 0, {0, 0, 0, 0, 0}, {Real(1), Real(1), Real(1), Real(1), Real(1)}, "15"},
        {"ext_sum16", 0, std::vector<int>(16, 0), sixteen, "136"},
    };
    for (Case& c : cases) {
        double id = Define(c.function, 0, c.resultType, c.types);
        // A failed definition gives -1, and a call with that id would quietly return 0, so the
        // test stops here with the function's name.
        ASSERT_GE(id, 0) << c.function;
        std::vector<OwnedValue> call = {Real(id)};
        for (const OwnedValue& a : c.args) call.push_back(a);
        OwnedValue result = CallVector("external_call", call);
        if (c.resultType == 1) {
            EXPECT_EQ(result.Text(), c.expected) << c.function;
        } else {
            // The type is checked before the number, because a text result would otherwise be
            // reported only as a wrong value.
            ASSERT_TRUE(Value_IsReal(&result.v)) << c.function;
            EXPECT_EQ(std::to_string(result.Real()).substr(0, c.expected.size()), c.expected) << c.function;
        }
    }

    // The numbered forms pass call type 0 and a fixed count; a string result is the runner's own copy.
    double greet = CallBuiltin("external_define1", {Text(LIBRARY.c_str()), Text("ext_greet"), Real(1), Real(1)}).Real();
    // Both calls are made before either result is read. If the results shared the library's
    // buffer, the first would by then read "hello two".
    OwnedValue first = CallBuiltin("external_call1", {Real(greet), Text("one")});
    OwnedValue second = CallBuiltin("external_call1", {Real(greet), Text("two")});
    EXPECT_EQ(first.Text(), "hello one");
    EXPECT_EQ(second.Text(), "hello two");
    // The numbered form takes neither a call type nor a count: after the two names come three
    // numbers, one for the result and one for each of the two arguments.
    double add = CallBuiltin("external_define2", {Text(LIBRARY.c_str()), Text("ext_add"), Real(0), Real(0), Real(0)}).Real();
    EXPECT_EQ(CallBuiltin("external_call2", {Real(add), Real(1), Real(2)}).Real(), 3.0);

    // A null text gives a string value without text.
    OwnedValue none = CallVector("external_call", {Real(Define("ext_null", 0, 1, {}))});
    EXPECT_TRUE(Value_IsString(&none.v));
    EXPECT_EQ(none.v.str, nullptr);
}

TEST_F(Extension, DefinitionsAreNumberedAndFreedByLibrary)
{
    // The two definitions differ only in call type, 1 and 0, and both must work. They also name
    // the same function, which still gives two ids in a row rather than one shared id.
    double a = Define("ext_add", 1, 0, {0, 0});
    double b = Define("ext_add", 0, 0, {0, 0});
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(CallBuiltin("external_call2", {Real(a), Real(1), Real(1)}).Real(), 2.0);
    EXPECT_EQ(CallBuiltin("external_call2", {Real(b), Real(2), Real(2)}).Real(), 4.0);

    // A missing symbol adds nothing: the next definition takes the id it would have had.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Define("no_such_function", 0, 0, {}), -1.0);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Error defining an external function."), std::string::npos);
    // The message is a general one: it must appear, but without the name of the missing symbol.
    EXPECT_EQ(console.find("no_such_function"), std::string::npos);
    EXPECT_EQ(Define("ext_add", 0, 0, {0, 0}), b + 1);

    // After freeing, every function of the library gives real 0; defining again opens it anew.
    CallBuiltin("external_free", {Text(LIBRARY.c_str())});
    // The old ids remain valid numbers after the library is freed, so calls through them answer 0
    // instead of the 2 they gave before.
    EXPECT_EQ(CallBuiltin("external_call2", {Real(a), Real(1), Real(1)}).Real(), 0.0);
    EXPECT_EQ(CallBuiltin("external_call2", {Real(b), Real(1), Real(1)}).Real(), 0.0);
    double again = Define("ext_add", 0, 0, {0, 0});
    EXPECT_EQ(CallBuiltin("external_call2", {Real(again), Real(3), Real(4)}).Real(), 7.0);
}

// The failed attempts to open a library that the console shows.
int Attempts(const std::string& console)
{
    int count = 0;
    // Each search resumes one character after the last match, so the loop ends when find returns
    // npos; a console without the phrase gives 0.
    for (size_t at = console.find("error trying to load"); at != std::string::npos;
         at = console.find("error trying to load", at + 1))
        ++count;
    return count;
}

TEST_F(Extension, LibraryNamesAreTriedInTheirPatterns)
{
    // The patterns apply to the whole base name, a directory part included: for "<dir>/testext.dll" the
    // third attempt is "lib<dir>/testext.so", which is no file.
    std::string stem = LibraryStem();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Define("ext_add", 0, 0, {0, 0}, stem + ".dll"), -1.0);
    std::string console = testing::internal::GetCapturedStdout();
    // The order is the name as given, then the base name with ".so", with "lib" and ".so", with
    // "_linux.so", and with both. The phrase before the name and the " - " after it pin the whole
    // name, so "x.so" is not found inside the line for "libx.so".
    for (const std::string& tried : {stem + ".dll", stem + ".so", "lib" + stem + ".so", stem + "_linux.so",
                                     "lib" + stem + "_linux.so"})
        EXPECT_NE(console.find("error trying to load " + tried + " - "), std::string::npos) << tried;

    // "mylib.dll" when the game's bundle holds only "libmylib.so": two failed attempts, then the bundle's file.
    char pattern[] = "/tmp/runner-extension-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the pattern is a writable array;
    // from here on it holds the folder's real name.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::create_directories(std::string(pattern) + "/assets");
    std::filesystem::copy_file(LIBRARY, std::string(pattern) + "/assets/libmylib.so");
    // The current directory belongs to the whole process. It is moved so that the "assets" folder
    // made above is the one in use, and moved back before the next fatal assertion, which could
    // otherwise leave later tests in the temporary folder.
    std::filesystem::current_path(pattern);
    testing::internal::CaptureStdout();
    double id = Define("ext_add", 0, 0, {0, 0}, "mylib.dll");
    console = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(saved);
    ASSERT_GE(id, 0) << console;
    // The definition keeps the path that did open, not the name that was asked for.
    EXPECT_NE(std::string(DLL_GetDefinition(int(id))->libraryPath).find("libmylib.so"), std::string::npos);
    // The failures are "mylib.dll" and "mylib.so"; the third pattern, "libmylib.so", is the file
    // in the folder, so the two "_linux" patterns are never tried.
    EXPECT_EQ(Attempts(console), 2) << console;
    EXPECT_EQ(CallBuiltin("external_call2", {Real(id), Real(20), Real(1)}).Real(), 21.0);
    std::filesystem::remove_all(pattern);

    // A name without '.' gets one attempt.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Define("ext_add", 0, 0, {0, 0}, "no_such_library"), -1.0);
    console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Attempts(console), 1) << console;

    // A name longer than the path buffer fails as an open does, with the same line.
    std::string longName(2000, 'n');
    char path[DLL_PATH_SIZE];
    testing::internal::CaptureStdout();
    // Calls the loader directly, below the pattern logic, so the console must hold exactly one
    // line, with the 2000 characters of the name uncut.
    EXPECT_EQ(DLL_LoadLibrary(longName.c_str(), path, DLL_PATH_SIZE), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error trying to load " + longName + " - File name too long\n");

    // A name longer than the path buffer fails as an attempt of its own, whole and in every pattern, with
    // the loader's words for it.
    std::string longStem(1500, 'n');
    testing::internal::CaptureStdout();
    EXPECT_EQ(Define("ext_add", 0, 0, {0, 0}, longStem + ".dll"), -1.0);
    console = testing::internal::GetCapturedStdout();
    // An overlong name does not end the search early: the given name and its four patterns are
    // each tried and each reported in full.
    EXPECT_EQ(Attempts(console), 5);
    for (const std::string& tried : {longStem + ".dll", longStem + ".so", "lib" + longStem + ".so",
                                     longStem + "_linux.so", "lib" + longStem + "_linux.so"})
        EXPECT_NE(console.find("error trying to load " + tried + " - File name too long\n"), std::string::npos);
}

TEST_F(Extension, SignaturesBeyondTheLimitsAreRefusedBeforeLoading)
{
    std::vector<int> seventeen(17, 0);
    // Starting from no definitions, the count taken next must be unchanged after both refusals,
    // which shows that a refused signature does not use up an id.
    DLL_FreeAll();
    int before = DLL_GetCount();
    testing::internal::CaptureStdout();
    // Seventeen arguments is one more than the sixteen that the earlier test calls with success;
    // all are reals, so only the count can be the reason for the refusal.
    EXPECT_EQ(DLL_Define(LIBRARY.c_str(), "ext_sum16", 0, 17, seventeen.data(), 0), -1);
    // Five arguments with one text among them: texts are accepted only in signatures of up to four
    // arguments, even when the text comes last.
    int mixed[5] = {0, 0, 0, 0, 1};
    EXPECT_EQ(DLL_Define(LIBRARY.c_str(), "ext_sum5", 0, 5, mixed, 0), -1);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("escape.so"), std::string::npos) << console;
    EXPECT_EQ(DLL_GetCount(), before);

    // The builtin reports its own errors.
    testing::internal::CaptureStdout();
    // The same signature through the builtin: its wording comes from the builtin, while the direct
    // calls above test DLL_Define itself.
    Define("ext_sum5", 0, 0, {0, 0, 0, 0, 1});
    console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("DLL functions with more than 4 arguments cannot have string arguments"), std::string::npos);
}

TEST_F(Extension, CallsThatDoNotFitTheDefinitionCallNothing)
{
    double add = Define("ext_add", 0, 0, {0, 0});
    double length = Define("ext_length", 0, 0, {1});
    // Read after the definitions and before the refused calls, as the starting point for the
    // comparisons below.
    double calls = Calls();

    // The rows are, in order: one argument too few, one too many, an id beyond the table, a
    // negative id, a real where a text is declared, and a text where a real is declared. The text
    // "1" is not turned into a number.
    struct Case {
        double id;
        std::vector<OwnedValue> args;
    } cases[] = {
        {add, {Real(1)}},
        {add, {Real(1), Real(2), Real(3)}},
        {add + 1000, {Real(1), Real(2)}},
        {-1, {}},
        {length, {Real(4)}},
        {add, {Text("1"), Real(2)}},
    };
    for (Case& c : cases) {
        std::vector<OwnedValue> call = {Real(c.id)};
        for (const OwnedValue& a : c.args) call.push_back(a);
        testing::internal::CaptureStdout();
        OwnedValue result = CallVector("external_call", call);
        std::string console = testing::internal::GetCapturedStdout();
        // The result must be a real 0 and not an undefined value, so game code can go on
        // calculating with it.
        EXPECT_TRUE(Value_IsReal(&result.v));
        EXPECT_EQ(result.Real(), 0.0);
        EXPECT_EQ(console.find("escape.so"), std::string::npos) << console;
    }
    EXPECT_EQ(Calls(), calls);

    // An undefined value where a real is declared is refused too, as quietly.
    OwnedValue undefined;
    undefined.v = Value_MakeUndefined();
    testing::internal::CaptureStdout();
    OwnedValue result = CallVector("external_call", {Real(add), undefined, Real(1)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result.Real(), 0.0);
    EXPECT_EQ(Calls(), calls);

    // More than 16 arguments after the id: nothing happens.
    std::vector<OwnedValue> many = {Real(add)};
    // Seventeen arguments and the id make eighteen values. The definition takes two, so this call
    // is wrong by both the limit and the count, and it yields 0 like the others.
    for (int i = 0; i < 17; ++i) many.push_back(Real(1));
    EXPECT_EQ(CallVector("external_call", many).Real(), 0.0);
}

TEST_F(Extension, SwitchedOffNativeCallsStillDefineAndRegister)
{
    // The library's count of registrations lasts as long as the process, so the test notes its
    // starting value and checks only the increases.
    double registered = CallBuiltin("external_call0", {Real(Define("ext_registered", 0, 0, {}))}).Real();
    g_CommandLine.externalCallsOff = true;
    double add = Define("ext_add", 0, 0, {0, 0});
    ASSERT_GE(add, 0);
    // The switch stops ordinary calls but not registration: this definition still runs the
    // function once, which the check for registered + 1 below relies on.
    EXPECT_GE(Define("Ext_RegisterCallbacks", 0, 0, {0, 0, 0, 0}), 0);
    // With the switch off this would give 3; the definition itself was accepted, so the 0 comes
    // from the call being held back.
    EXPECT_EQ(CallBuiltin("external_call2", {Real(add), Real(1), Real(2)}).Real(), 0.0);
    g_CommandLine.externalCallsOff = false;

    // Each definition of a name holding "RegisterCallbacks" calls it once; another case does not.
    double count = Define("ext_registered", 0, 0, {});
    EXPECT_EQ(CallBuiltin("external_call0", {Real(count)}).Real(), registered + 1);
    Define("Ext_RegisterCallbacks", 0, 0, {0, 0, 0, 0});
    // The lower case name has no part in the count: of these two definitions only the one above
    // raises it, from registered + 1 to registered + 2.
    Define("registercallbacks", 0, 0, {0, 0, 0, 0});
    EXPECT_EQ(CallBuiltin("external_call0", {Real(count)}).Real(), registered + 2);

    // The library builds a ds map through the entry point it was given.
    int map = int(CallBuiltin("external_call0", {Real(Define("ext_build_map", 0, 0, {}))}).Real());
    EXPECT_NE(DsMapGet(map), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Extension packages from the data file
// ---------------------------------------------------------------------------------------------------

DataFile::ExtensionFunction Function(const char* name, int id, int returnType, std::vector<int32_t> types,
                                     const char* external = nullptr)
{
    // Package records number their types differently from the external builtins: here 2 is a real
    // and 1 a text, where external_define uses 0 for a real. Without an external name, the
    // function is looked up in the library under its own name.
    DataFile::ExtensionFunction function;
    function.name = name;
    function.id = id;
    function.returnType = returnType;
    function.argTypes = std::move(types);
    function.externalName = external != nullptr ? external : name;
    return function;
}

DataFile::Game PackageGame()
{
    DataFile::ExtensionFile native;
    native.fileName = LIBRARY;
    native.initFunction = "ext_init";
    native.finalFunction = "ext_final";
    // The ids leave out 3 and 4, which belong to the other package and to the missing library. The
    // empty entry at the end stands for a function record that is absent, and it must keep its
    // place in the list.
    native.functions = {Function("pkg_add", 0, 2, {2, 2}, "ext_add"), Function("pkg_greet", 1, 1, {1}, "ext_greet"),
                        Function("pkg_mix", 2, 1, {1, 2, 1, 2}, "ext_mix"), Function("ext_init", 5, 2, {}),
                        Function("ext_final", 6, 2, {}), Function("ext_log", 7, 1, {}), std::nullopt};
    DataFile::ExtensionFile missing;
    missing.fileName = "nowhere.so";
    // A function whose library cannot be opened: it must still be known by name and id, and calls
    // to it give 0.
    missing.functions = {Function("gone", 4, 2, {2})};
    DataFile::ExtensionPackage package{"testpkg", "pkgfolder", std::nullopt, {native, missing, std::nullopt}};
    DataFile::ExtensionFile droppedFile;
    droppedFile.fileName = LIBRARY;
    droppedFile.functions = {Function("dropped_fn", 3, 2, {2, 2}, "ext_add")};
    DataFile::ExtensionPackage dropped{"other", "BrommetGames", std::string("aux"), {droppedFile}};
    DataFile::Game game;
    // The empty entry keeps its index, so the last package is number 2. Extension_Prepare removes
    // that package, which makes id 3 unknown.
    game.extensions = {package, std::nullopt, dropped};
    return game;
}

// Writes the game and reads its EXTN chunk as the loader does; false when the loader refused it.
bool LoadExtensions(std::vector<uint8_t>& bytes)
{
    // ChunkBody gives the position of the chunk's contents, and the four bytes before it hold
    // their size, which is why the size is read at body - 4.
    size_t body = ChunkBody(bytes, "EXTN");
    EXPECT_NE(body, 0u);
    // The runner is handed this copy, which is not freed here; the caller's vector stays free for
    // reading offsets. Offsets inside the records count from the start of the whole file, so the
    // start is passed along with the chunk.
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, true));
    memcpy(data, bytes.data(), bytes.size());
    Runner_SetGameData(data, uint32_t(bytes.size()));
    // The fault state is global and would survive from an earlier refused load, making a good one
    // look bad, so it is cleared right before loading.
    DataFile_ClearFault();
    return Extension_Load(data + body, Get32(bytes, body - 4), data) && !DataFile_HasFault();
}

TEST_F(Extension, PackagesFromTheDataFileAreCalledFromEveryKindOfCode)
{
    std::vector<uint8_t> bytes = Bytes(PackageGame());
    ASSERT_TRUE(LoadExtensions(bytes)) << DataFile_FaultText();
    ASSERT_EQ(Extension_GetPackageCount(), 3);
    EXPECT_EQ(Extension_GetPackage(1), nullptr);
    CExtensionPackage* package = Extension_GetPackage(0);
    EXPECT_STREQ(package->GetFolderName(), "pkgfolder");
    ASSERT_EQ(package->Files().Count(), 3);
    // An absent file record is kept as an entry of kind 0 without a name, so the positions of the
    // other files do not shift. An absent function record likewise keeps its place and carries
    // EXTENSION_NO_ID.
    EXPECT_EQ(package->Files().Get(2)->GetKind(), 0);
    EXPECT_EQ(package->Files().Get(2)->GetFileName(), nullptr);
    EXPECT_EQ(package->Files().Get(0)->Functions().Get(6)->GetId(), EXTENSION_NO_ID);

    testing::internal::CaptureStdout();
    bool prepared = Extension_Prepare();
    std::string console = testing::internal::GetCapturedStdout();
    // A library that cannot be opened is reported on the console but does not fail the
    // preparation.
    ASSERT_TRUE(prepared);
    EXPECT_NE(console.find("error trying to load nowhere.so"), std::string::npos);

    // The dropped package is gone from every lookup.
    EXPECT_EQ(Extension_GetPackage(2), nullptr);
    EXPECT_EQ(Extension_FindFunctionId("dropped_fn"), -1);
    // -100 says that no function has this id. It has to differ from -1, which is a valid answer
    // for a function that takes any number of arguments.
    EXPECT_EQ(Extension_GetFunctionArgCount(3), -100);
    EXPECT_EQ(Extension_FindFunctionId("pkg_mix"), 2);
    EXPECT_EQ(Extension_GetFunctionArgCount(2), 4);
    char* name = Extension_GetFunctionName(1);
    EXPECT_STREQ(name, "pkg_greet");
    // The name comes back as a copy that belongs to the caller and must be released through
    // MemoryManager.
    MemoryManager::Free(name);

    // Compiled game code.
    EXPECT_EQ(CallCompiled(0, {Real(2), Real(3)}).Real(), 5.0);
    EXPECT_EQ(CallCompiled(2, {Text("x"), Real(1), Text("y"), Real(2)}).Text(), "x1y2");
    EXPECT_EQ(CallCompiled(4, {Real(1)}).Real(), 0.0);  // the library is missing
    EXPECT_EQ(CallCompiled(99, {}).Real(), 0.0);        // outside the tables

    // Bytecode and the tree interpreter, through the function names.
    for (bool bytecode : {true, false}) {
        ASSERT_TRUE(Run("r = pkg_add(40, 2); s = pkg_greet(\"pkg\"); g = gone(1);", bytecode));
        EXPECT_EQ(Variable("r").Real(), 42.0);
        EXPECT_EQ(Variable("s").Text(), "hello pkg");
        EXPECT_EQ(Variable("g").Real(), 0.0);
    }

    // Initialisation and finalisation run in package and file order, each at its own time.
    OwnedValue log = CallCompiled(7, {});
    // The library's log may already hold entries, so it is read first and the checks look only at
    // what is added after it.
    std::string before = log.Text();
    EXPECT_TRUE(Extension_CallInitFunctions());
    EXPECT_EQ(CallCompiled(7, {}).Text(), before + "init;");
    EXPECT_TRUE(Extension_CallFinalFunctions());
    EXPECT_EQ(CallCompiled(7, {}).Text(), before + "init;final;");
}

// The message names the function whole, however long its name.
TEST_F(Extension, AnInitialisationFunctionOfAnotherPackageIsNotFound)
{
    // The first name exists only in the package that the preparation removes, so it must no longer
    // be found. The second is 1201 characters long and belongs to no function.
    for (const std::string& name : {std::string("dropped_fn"), "f" + std::string(1200, 'x')}) {
        DataFile::Game game = PackageGame();
        // The function is set on the file whose library is missing: the preparation still
        // succeeds, and only the call of the initialisation functions returns false.
        game.extensions[0]->files[1]->initFunction = name;
        std::vector<uint8_t> bytes = Bytes(game);
        ASSERT_TRUE(LoadExtensions(bytes));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Extension_Prepare());
        bool ran = Extension_CallInitFunctions();
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ran);
        EXPECT_NE(console.find("Could not locate initialization function " + name + "\n"), std::string::npos) << name.size();
        // The error flag and the packages are global; clearing both lets the second name start
        // from the same state as the first.
        Code_ErrorEnded = false;
        Extension_Reset();
    }
}

TEST_F(Extension, DamagedPackageRecordsAreRefusedByName)
{
    std::vector<uint8_t> good = Bytes(PackageGame());
    size_t body = ChunkBody(good, "EXTN");
    // Walks the offsets in the file: the chunk starts with the package count and then the package
    // offsets, a package has its first file offset at 16, and a file its first function offset at
    // 20. Every offset found is a position from the start of the file.
    uint32_t package = Get32(good, body + 4);
    uint32_t file = Get32(good, package + 16);
    uint32_t function = Get32(good, file + 20);
    // Each row overwrites one 32-bit word of a good file. The huge counts test the size
    // arithmetic: 0x40000000 entries of four bytes come to 2^32, which is 0 in 32 bits. The
    // offsets near the end start inside the file but leave no room for the record, and 0xFFFFFFF0
    // would wrap when a length is added to it.
    struct Case {
        size_t at;
        uint32_t value;
        const char* names;
    } cases[] = {
        {body, 0x40000000u, "extension package list"},
        {body + 4, uint32_t(good.size()) - 4, "extension package record"},
        {package + 12, 0x3FFFFFFFu, "extension package record"},
        {package + 4, uint32_t(good.size()) + 8, "extension package name"},
        {package + 16, uint32_t(good.size()) - 8, "file record of extension package testpkg"},
        {file + 16, 0x7FFFFFFFu, "file record of extension package testpkg"},
        {function + 20, 0x7FFFFFFFu, "function record of extension package testpkg"},
        {function, 0xFFFFFFF0u, "function record of extension package testpkg"},
        // An id whose binding table would pass 32 bits ends the load, naming the function.
        {function + 4, 134217727u, "the function pkg_add has the id 134217727, above 134217726"},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh copy, so only one word is damaged at a time and the message
        // can be traced to it.
        std::vector<uint8_t> bytes = good;
        Put32(bytes, c.at, c.value);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadExtensions(bytes)) << c.names;
        // The console text is captured only to keep the test output quiet; the check reads the
        // stored fault text instead.
        testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string(DataFile_FaultText()).find(c.names), std::string::npos) << DataFile_FaultText();
    }
    // The last row leaves a fault behind, and it is cleared here for whatever loads a data file
    // next.
    DataFile_ClearFault();
}

// A damaged record's message names its package whole, however long the name the file gives it.
TEST_F(Extension, ADamagedRecordNamesItsPackageWhole)
{
    DataFile::Game game = PackageGame();
    const std::string name(3000, 'p');
    game.extensions[0]->name = name;
    std::vector<uint8_t> bytes = Bytes(game);
    size_t body = ChunkBody(bytes, "EXTN");
    // The offsets are read from these bytes and not carried over from another game, because the
    // longer name can move every record after it.
    uint32_t package = Get32(bytes, body + 4);
    uint32_t file = Get32(bytes, package + 16);
    uint32_t function = Get32(bytes, file + 20);
    // The same damaged word as in the table above, a huge argument count, so that the message has
    // to contain the 3000 characters of the package name.
    Put32(bytes, function + 20, 0x7FFFFFFFu);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadExtensions(bytes));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string(DataFile_FaultText()).find("function record of extension package " + name),
              std::string::npos)
        << std::string(DataFile_FaultText()).size();
    DataFile_ClearFault();
}

// Ids are not held to a round bound: the binding tables reach any id whose table can be made.
TEST_F(Extension, AFunctionOfALargeIdIsBound)
{
    DataFile::ExtensionFile native;
    native.fileName = LIBRARY;
    native.functions = {Function("pkg_far", 2000000, 2, {2, 2}, "ext_add")};
    DataFile::Game game;
    game.extensions = {DataFile::ExtensionPackage{"farpkg", "farfolder", std::nullopt, {native}}};
    std::vector<uint8_t> bytes = Bytes(game);
    ASSERT_TRUE(LoadExtensions(bytes)) << DataFile_FaultText();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Extension_Prepare());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Extension_FindFunctionId("pkg_far"), 2000000);
    // The binding is checked by calling through it: an id that was found by name but not bound
    // would give 0 and not 5.
    EXPECT_EQ(CallCompiled(2000000, {Real(2), Real(3)}).Real(), 5.0);
}

// The bindings take one entry per id a function has: a far id does not make the runner allocate (and clear)
// a table reaching up to it, while the ids between still answer as unbound ones did.
TEST_F(Extension, AFarIdTakesOneBindingAndTheIdsBeforeItStayUnbound)
{
    DataFile::ExtensionFile native;
    native.fileName = LIBRARY;
    native.functions = {Function("pkg_near", 3, 2, {2, 2}, "ext_add"), Function("pkg_far", 2000000, 2, {2, 2}, "ext_add")};
    DataFile::Game game;
    game.extensions = {DataFile::ExtensionPackage{"farpkg", "farfolder", std::nullopt, {native}}};
    std::vector<uint8_t> bytes = Bytes(game);
    ASSERT_TRUE(LoadExtensions(bytes)) << DataFile_FaultText();
    // Taken after the load, so the difference measured below is what the preparation alone
    // allocates.
    const int32_t before = MemoryManager::BytesInUse();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Extension_Prepare());
    testing::internal::GetCapturedStdout();
    // The limit is 1048576 bytes. A table reaching up to id 2000000 has 2000001 entries and would
    // pass it even at one byte each.
    EXPECT_LT(MemoryManager::BytesInUse() - before, 1 << 20) << "a table up to the far id was made";
    EXPECT_EQ(CallCompiled(3, {Real(2), Real(3)}).Real(), 5.0);
    EXPECT_EQ(CallCompiled(2000000, {Real(20), Real(30)}).Real(), 50.0);
    // One id below the first function, one between the two, and one just before the highest. They
    // report the native kind, but have neither code nor a name.
    for (int unbound : {0, 4, 1999999}) {
        EXPECT_EQ(Extension_GetFunctionKind(unbound), EXTENSION_KIND_NATIVE) << unbound;
        EXPECT_EQ(Extension_GetFunctionCode(unbound), nullptr) << unbound;
        EXPECT_EQ(Extension_GetFunctionName(unbound), nullptr) << unbound;
    }
    Value result;
    // The return value tells whether the id lies within the range of the bindings, not whether a
    // function ran: 1999999 is below the highest id and answers true, 2000001 is past it and
    // answers false.
    EXPECT_TRUE(Extension_CallNative(1999999, 0, nullptr, &result)) << "an id below the highest has an empty entry";
    EXPECT_FALSE(Extension_CallNative(2000001, 0, nullptr, &result)) << "an id past the highest has none";
}

TEST_F(Extension, AFunctionOfAnyArgumentCountLoadsAndEveryCallYieldsZero)
{
    // The count -1 is read as written, not as a list of 4294967295 types; the library function is a real one.
    DataFile::ExtensionFunction any = Function("pkg_any", 0, 2, {}, "ext_add");
    // Set apart from the empty type list, so that the record states -1 while listing no types at
    // all.
    any.argCount = -1;
    DataFile::ExtensionFile native;
    native.fileName = LIBRARY;
    native.functions = {any, Function("pkg_add", 1, 2, {2, 2}, "ext_add")};
    DataFile::Game game;
    game.extensions = {DataFile::ExtensionPackage{"anypkg", "anyfolder", std::nullopt, {native}}};
    std::vector<uint8_t> bytes = Bytes(game);
    ASSERT_TRUE(LoadExtensions(bytes)) << DataFile_FaultText();
    EXPECT_EQ(Extension_GetPackage(0)->Files().Get(0)->Functions().Get(0)->GetArgCount(), -1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Extension_Prepare());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Extension_GetFunctionArgCount(0), -1);
    // The library function behind this id is ext_add, so 2 and 3 would give 5 if the call were
    // made; the 0 shows that it is not, even with fitting arguments.
    EXPECT_EQ(CallCompiled(0, {Real(2), Real(3)}).Real(), 0.0);
    EXPECT_EQ(CallCompiled(0, {}).Real(), 0.0);
    EXPECT_EQ(CallCompiled(1, {Real(2), Real(3)}).Real(), 5.0) << "the record after it is read in place";
    for (bool bytecode : {true, false}) {
        ASSERT_TRUE(Run("r = pkg_any(40, 2);", bytecode));
        EXPECT_EQ(Variable("r").Real(), 0.0);
    }
}

// ---------------------------------------------------------------------------------------------------
// The package stream form and script functions
// ---------------------------------------------------------------------------------------------------

// Writers of the stream form's records, each beginning with the version 700.
struct StreamFunction {
    const char* name;
    const char* external;
    int id;
    int argCount;
    int returnType;
    // May be shorter than the seventeen slots of the record; PackageStream fills the rest with 2,
    // the type of a real.
    std::vector<int> types;
};

struct StreamFile {
    const char* fileName;
    // The kinds used in these tests are 1 for a native library, 2 for script text and 4 for other
    // data. A file of kind 3 gets no entry in the content block.
    int kind;
    const char* init;
    std::vector<StreamFunction> functions;
    std::vector<std::pair<const char*, const char*>> constants;
    std::string content;
};

// The caller owns the returned stream and deletes it after loading. The records come first, in the
// order in which they are read, and the contents of all files follow together at the end.
MemoryStream* PackageStream(const char* name, const char* folder, const std::vector<StreamFile>& files)
{
    auto* stream = new MemoryStream(0);
    stream->WriteInteger(700);
    stream->WriteString(name);
    stream->WriteString(folder);
    stream->WriteString("aux");
    stream->WriteInteger(int(files.size()));
    for (const StreamFile& file : files) {
        stream->WriteInteger(700);
        stream->WriteString(file.fileName);
        stream->WriteInteger(file.kind);
        stream->WriteString(file.init);
        stream->WriteString(nullptr);
        stream->WriteInteger(int(file.functions.size()));
        for (const StreamFunction& function : file.functions) {
            stream->WriteInteger(700);
            stream->WriteString(function.name);
            stream->WriteString(function.external);
            stream->WriteInteger(12);
            stream->WriteInteger(function.id);
            stream->WriteInteger(function.argCount);
            // All seventeen type slots are written whatever the argument count is, so the return
            // type after them stands at a fixed distance from the count.
            for (int a = 0; a < 17; ++a) stream->WriteInteger(a < int(function.types.size()) ? function.types[a] : 2);
            stream->WriteInteger(function.returnType);
        }
        stream->WriteInteger(int(file.constants.size()));
        for (const auto& constant : file.constants) {
            stream->WriteInteger(700);
            stream->WriteString(constant.first);
            stream->WriteString(constant.second);
        }
    }
    // The content block: a seed, one compressed entry per file with content, scrambled from byte 5 on.
    MemoryStream block(0);
    constexpr int SEED = 1234;
    // The seed takes bytes 0 to 3 and must stay readable, since the tables that undo the
    // scrambling are built from it. Byte 4 is left as it is too.
    block.WriteInteger(SEED);
    for (const StreamFile& file : files) {
        // Has to match the reader: one entry too many or too few would pair every later file with
        // the wrong content.
        if (file.kind == 3) continue;
        MemoryStream content(0);
        content.Write(file.content.data(), int(file.content.size()));
        block.WriteCompressed(&content);
    }
    uint8_t forward[256], inverse[256];
    Scramble_BuildTables(SEED, forward, inverse);
    // Each byte is replaced by its entry in the forward table, in place. This has to follow the
    // compression, because it covers the lengths and data of all the entries. The block was only
    // appended to, so its position is also its length.
    for (int i = 5; i < block.GetPosition(); ++i) block.GetBuffer()[i] = forward[block.GetBuffer()[i]];
    stream->WriteInteger(block.GetPosition());
    stream->Write(block.GetBuffer(), block.GetPosition());
    // Writing leaves the position at the end; the reader expects to begin at the version number.
    stream->SetPosition(0);
    return stream;
}

TEST_F(Extension, StreamRecordsAreTrimmedAndScriptTextsSplitIntoSections)
{
    // The "x" before the first #define belongs to no function. Section a has a blank line in the
    // middle, and the last line, "z", has no line end after it.
    const char* text = "x\r#define a\rline1\r\rline2\r#define b\rz";
    std::vector<StreamFile> files = {
        {"scripts.gml", 2, nullptr,
         {{" spaced ", "  ", 0, 1, 7, {1}}, {"fa", "a", 1, 0, 1, {}}, {"fb", "b", 2, 0, 2, {}},
          {"five", "five", 3, 5, 1, {1, 1, 1, 1, 1}}},
         {{"PKG_CONST", "3"}},
         text},
    };
    MemoryStream* stream = PackageStream("streampkg", "folder", files);
    auto* package = new CExtensionPackage();
    testing::internal::CaptureStdout();
    bool loaded = package->LoadFromStream(stream);
    testing::internal::GetCapturedStdout();
    // The stream is gone before the package is examined, so everything checked below must be held
    // by the package itself.
    delete stream;
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(package->GetFolderName(), "folder");
    const CExtensionFile* file = package->Files().Get(0);
    ASSERT_EQ(file->Functions().Count(), 4);
    const CExtensionFunction* spaced = file->Functions().Get(0);
    EXPECT_STREQ(spaced->GetName(), "spaced");
    // The external name was two spaces. Trimmed to nothing, it is replaced by the name of the
    // package, not by that of the function.
    EXPECT_STREQ(spaced->GetExternalName(), "streampkg");
    // The record says 7, which is replaced by 2, the type of a real. The argument type 1 is kept,
    // and slot 16 shows the filler written by PackageStream.
    EXPECT_EQ(spaced->GetReturnType(), 2);
    EXPECT_EQ(spaced->GetArgType(0), 1);
    EXPECT_EQ(spaced->GetArgType(16), 2);
    // The carriage returns become line feeds, the blank line is kept, and the line end before the
    // next #define is dropped.
    EXPECT_STREQ(file->Functions().Get(1)->GetCode(), "line1\n\nline2");
    // Section b holds only the unended "z", and its function gets no code at all. The script texts
    // of the other tests end every line for this reason.
    EXPECT_EQ(file->Functions().Get(2)->GetCode(), nullptr);
    // Past four arguments every argument is real; the return type stays.
    const CExtensionFunction* five = file->Functions().Get(3);
    EXPECT_EQ(five->GetArgType(0), 2);
    EXPECT_EQ(five->GetReturnType(), 1);
    EXPECT_STREQ(package->FindConstant("PKG_CONST")->GetValue(), "3");
    // This package was never given to Extension_AddPackage, so the test has to delete it itself.
    delete package;

    // A wrong version fails the package at once; a damaged count fails only its file.
    MemoryStream wrong(0);
    wrong.WriteInteger(701);
    wrong.SetPosition(0);
    CExtensionPackage other;
    EXPECT_FALSE(other.LoadFromStream(&wrong));
}

TEST_F(Extension, ScriptFunctionsRunWithTheirOwnArguments)
{
    // The function twice reads argument2 although it is declared with one argument, so a slot left
    // over from the caller would show in its result.
    const char* text =
        "#define twice\r"
        "return argument0 * 2 + argument2;\r"
        "#define join\r"
        "return argument0 + \"-\" + argument1;\r"
        "#define outer\r"
        "var inner; inner = twice(argument1); return inner + argument0;\r";
    std::vector<StreamFile> files = {
        {"scripts.gml", 2, nullptr,
         {{"twice", "twice", 10, 1, 2, {2}}, {"join", "join", 11, 2, 1, {1, 1}}, {"outer", "outer", 12, 2, 2, {2, 2}}},
         {},
         text},
        {"data.bin", 4, nullptr, {{"other_fn", "other_fn", 13, 0, 2, {}}}, {}, "bytes"},
        {"../escape.so", 1, nullptr, {}, {}, "bytes"},
    };
    MemoryStream* stream = PackageStream("scripts", "folder", files);
    auto* package = new CExtensionPackage();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(package->LoadFromStream(stream));
    std::string console = testing::internal::GetCapturedStdout();
    delete stream;
    // The file whose name would leave the package's folder is not written, and nothing is said of it.
    EXPECT_EQ(console.find("escape.so"), std::string::npos) << console;
    // From here on the runner's package list holds the package, and the test does not delete it;
    // TearDown resets the list.
    Extension_AddPackage(package);
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_GetFunctionKind(10), EXTENSION_KIND_SCRIPT);
    EXPECT_EQ(Extension_GetFunctionKind(13), EXTENSION_KIND_OTHER);
    ASSERT_NE(Extension_GetFunctionCode(10), nullptr);

    // The caller's argument slots are back after the call.
    auto call = [this](int extId, std::vector<OwnedValue> arguments) {
        std::vector<Value> values;
        // These are plain copies that share any text with the OwnedValues in arguments. The owners
        // outlive the call and do the freeing, so the array itself is not freed.
        for (OwnedValue& a : arguments) values.push_back(a.v);
        OwnedValue result;
        Extension_Call(extId, m_self, m_self, int(values.size()), values.data(), &result.v);
        return result;
    };
    Value_SetReal(&Variable_Arguments[2], 99);
    // 4 * 2 + argument2 gives 8 only if the unpassed argument reads as 0. With the caller's 99
    // still in the slot the result would be 107.
    EXPECT_EQ(call(10, {Real(4)}).Real(), 8.0);
    EXPECT_EQ(Variable_Arguments[2].real, 99.0);
    Value_SetReal(&Variable_Arguments[2], 0);
    // outer(1, 5) calls twice(5), which gives 10, and adds its own argument0 of 1. If the inner
    // call left its 5 in that slot, the result would be 15.
    EXPECT_EQ(call(12, {Real(1), Real(5)}).Real(), 11.0);
    EXPECT_EQ(CallCompiled(13, {}).Real(), 0.0);
    // Compiled game code runs native functions only: a script function gives real 0.
    EXPECT_EQ(CallCompiled(10, {Real(4)}).Real(), 0.0);
    for (bool bytecode : {true, false}) {
        ASSERT_TRUE(Run("r = outer(2, 3); s = join(\"a\", \"b\");", bytecode));
        // 3 * 2 + 2 = 8, again with the nested call between the reading of the two arguments.
        EXPECT_EQ(Variable("r").Real(), 8.0);
        EXPECT_EQ(Variable("s").Text(), "a-b");
    }
    // The path of native calls alone does not run script functions.
    OwnedValue result;
    Value one = Value_MakeReal(1);
    // False tells the caller that the native path did not handle the function, unlike the real 0
    // that the entry of compiled code gives for it.
    EXPECT_FALSE(Extension_CallNative(10, 1, &one, &result.v));

    // The tree printer follows a call of a script function into its code.
    TextConsole printed;
    // The true marks the text as an expression, where Run passes false for a whole program; this
    // is why the printout begins with "Expression".
    CCode* code = CCode::CCodeFromText("twice(1)", true);
    ASSERT_TRUE(code->Compile("print"));
    Code_Print(code, &printed);
    delete code;
    const std::string head = "Expression - twice(1)\nextension twice (expr_constant = double - 1\n, ) = {\nProgram - ";
    // Only the head and the closing brace are compared, so the test does not depend on how the
    // body of the function is printed in between.
    EXPECT_EQ(printed.text.substr(0, head.size()), head) << printed.text;
    EXPECT_EQ(printed.text.substr(printed.text.size() - 2), "}\n") << printed.text;
}

TEST_F(Extension, AScriptFunctionThatDoesNotCompileStopsThePreparation)
{
    std::vector<StreamFile> files = {
        {"scripts.gml", 2, nullptr, {{"broken", "broken", 0, 0, 2, {}}}, {}, "#define broken\rreturn (;\r"},
    };
    MemoryStream* stream = PackageStream("badpkg", "folder", files);
    auto* package = new CExtensionPackage();
    testing::internal::CaptureStdout();
    // Loading only splits the text into sections, so the broken code still loads; the error
    // appears when Extension_Prepare compiles it.
    ASSERT_TRUE(package->LoadFromStream(stream));
    delete stream;
    Extension_AddPackage(package);
    bool prepared = Extension_Prepare();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(prepared);
    EXPECT_NE(console.find("COMPILATION ERROR in extension package badpkg\n"), std::string::npos) << console;
}

}  // namespace
