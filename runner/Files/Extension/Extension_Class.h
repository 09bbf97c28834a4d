// Extension_Class: the records of extension packages: packages, their files, the functions and constants
// that the files provide, and the package stream form they are read from.
#pragma once

#include <cstdint>

class MemoryStream;

// Kinds of an extension file.
constexpr int EXTENSION_FILE_NATIVE = 1;
constexpr int EXTENSION_FILE_SCRIPT = 2;
constexpr int EXTENSION_FILE_EMPTY = 3;
constexpr int EXTENSION_FILE_OTHER = 4;
// Argument and return types of a function record; any value other than the string type counts as real.
constexpr int EXTENSION_TYPE_STRING = 1;
constexpr int EXTENSION_TYPE_REAL = 2;
// The call type that selects cdecl; any other value selects stdcall.
constexpr int EXTENSION_CALL_CDECL = 12;
constexpr int EXTENSION_MAX_ARGS = 16;
// A function record that never received an id (a zero function offset in the data file).
constexpr int EXTENSION_NO_ID = -1;

// An owned array of records: a count and a block of pointers of the memory manager.
template <typename T>
class CExtensionList {
public:
    CExtensionList() = default;
    ~CExtensionList() { SetCount(0); }
    CExtensionList(const CExtensionList&) = delete;
    CExtensionList& operator=(const CExtensionList&) = delete;

    int Count() const { return m_count; }
    // A negative count counts as 0; shrinking deletes the records past it, growing appends default records.
    void SetCount(int count);
    // The record at index, null outside the list.
    T* Get(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
    // Deep copy into the existing record; an index outside the list is ignored.
    void Set(int index, const T& record)
    {
        if (T* target = Get(index)) target->Assign(record);
    }
    void Assign(const CExtensionList& other);

private:
    int m_count = 0;
    T** m_items = nullptr;
};

class CExtensionPackage;

class CExtensionConstant {
public:
    CExtensionConstant() = default;
    virtual ~CExtensionConstant();
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;

    void Clear();
    void Assign(const CExtensionConstant& other);
    bool LoadFromStream(MemoryStream* stream);

    const char* GetName() const { return m_name; }
    const char* GetValue() const { return m_value; }
    void SetName(const char* text);
    void SetValue(const char* text);

private:
    char* m_name = nullptr;
    char* m_value = nullptr;
};

class CExtensionFunction {
public:
    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    void Clear();
    void Assign(const CExtensionFunction& other);
    bool LoadFromStream(MemoryStream* stream);

    const char* GetName() const { return m_name; }
    const char* GetExternalName() const { return m_externalName; }
    const char* GetCode() const { return m_code; }
    int GetCallType() const { return m_callType; }
    int GetId() const { return m_id; }
    int GetArgCount() const { return m_argCount; }
    // 2 (real) for an index outside 0 to 15.
    int GetArgType(int index) const;
    int GetReturnType() const { return m_returnType; }
    CExtensionPackage* GetPackage() const { return m_package; }

    void SetName(const char* text);
    void SetExternalName(const char* text);
    void SetCode(const char* text);
    // Hands the code text over to the caller (null when none); the record keeps none.
    char* TakeCode();
    void SetCallType(int callType) { m_callType = callType; }
    void SetId(int id) { m_id = id; }
    void SetArgCount(int count) { m_argCount = count; }
    // An index outside 0 to 15 is ignored.
    void SetArgType(int index, int type);
    void SetReturnType(int type) { m_returnType = type; }
    void SetPackage(CExtensionPackage* package) { m_package = package; }

private:
    char* m_name = nullptr;
    char* m_externalName = nullptr;
    int m_callType = 0;
    int m_id = EXTENSION_NO_ID;
    int m_argCount = -1;
    int m_argTypes[EXTENSION_MAX_ARGS];
    int m_returnType = EXTENSION_TYPE_REAL;
    char* m_code = nullptr;
    CExtensionPackage* m_package = nullptr;  // not owned
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    void Clear();
    void Assign(const CExtensionFile& other);
    bool LoadFromStream(MemoryStream* stream);
    // Splits the text of a script-text file into the code of its functions, by "#define" sections.
    void LoadScriptCode(MemoryStream* text);

    const char* GetFileName() const { return m_fileName; }
    int GetKind() const { return m_kind; }
    const char* GetInitFunction() const { return m_initFunction; }
    const char* GetFinalFunction() const { return m_finalFunction; }
    void SetFileName(const char* text);
    void SetKind(int kind) { m_kind = kind; }
    void SetInitFunction(const char* text);
    void SetFinalFunction(const char* text);

    CExtensionList<CExtensionFunction>& Functions() { return m_functions; }
    const CExtensionList<CExtensionFunction>& Functions() const { return m_functions; }
    CExtensionList<CExtensionConstant>& Constants() { return m_constants; }
    const CExtensionList<CExtensionConstant>& Constants() const { return m_constants; }

    // The first record whose name (resp. id) matches exactly, null when none.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionFunction* FindFunctionById(int id) const;
    CExtensionConstant* FindConstant(const char* name) const;

private:
    char* m_fileName = nullptr;
    int m_kind = 0;
    char* m_initFunction = nullptr;
    char* m_finalFunction = nullptr;
    CExtensionList<CExtensionFunction> m_functions;
    CExtensionList<CExtensionConstant> m_constants;
};

class CExtensionPackage {
public:
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    // Back to the defaults, with a new default folder name ("temp" and a random number below 999).
    void Clear();
    // Copies the name, the folder name and every file, not the auxiliary text.
    void Assign(const CExtensionPackage& other);
    // Reads the package stream form with the contents of its files: native-library and other files are
    // written into the package's folder, script texts split into their functions' code.
    bool LoadFromStream(MemoryStream* stream);

    const char* GetName() const { return m_name; }
    const char* GetFolderName() const { return m_folderName; }
    const char* GetAuxiliaryText() const { return m_auxiliaryText; }
    void SetName(const char* text);
    void SetFolderName(const char* text);
    void SetAuxiliaryText(const char* text);

    CExtensionList<CExtensionFile>& Files() { return m_files; }
    const CExtensionList<CExtensionFile>& Files() const { return m_files; }

    // The files asked in order; the first hit.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionFunction* FindFunctionById(int id) const;
    CExtensionConstant* FindConstant(const char* name) const;

private:
    void WriteContents(MemoryStream* block);

    char* m_name = nullptr;
    char* m_folderName = nullptr;
    char* m_auxiliaryText = nullptr;
    CExtensionList<CExtensionFile> m_files;
};
