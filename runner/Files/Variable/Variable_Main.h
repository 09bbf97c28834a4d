// Variable_Main: variable storage (one scope's user variables keyed by id) and the process-wide access
// status flags.
#pragma once

#include <cstdint>

#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Value.h"

class IBuffer;
struct tagIConsole;

// The last indexed read or write of an array element was out of range; the value layer records the
// offending indices and bounds beside it (g_IndexError, Files/Code/Value.h).
extern bool Variable_IndexError;
// The last access by target found no instance.
extern bool Variable_NotFound;

// Moves on whenever a variable slot is given back (a list cleared or deleted) or a variable is declared
// global: a slot found for an id stays the one for it while this is unchanged, so a finder may keep it.
extern uint64_t Variable_SlotEpoch;

// The value a missing variable reads as when uninitialised variables are errors.
constexpr double VARIABLE_MISSING_MARKER = 12345678.9;

struct SVariableSlot {
    SVariableSlot* chainNext;
    SVariableSlot* listNext;  // newest first; also the link of the free list
    Value value;
    int32_t id;
};

// 64 buckets keyed by id modulo 64. Slots come from the general heap and are recycled through one
// process-wide free list shared by every list.
class CVariableList {
public:
    static constexpr int BUCKETS = 64;

    CVariableList();
    virtual ~CVariableList();

    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    void Clear();
    // Assigns into the variable (made as real 0 when missing), the element at arrayIndex or the whole.
    void SetValue(int id, int arrayIndex, const Value* in);
    // A missing variable gives real 0 and true, or the missing marker and false when uninitialised
    // variables are errors.
    bool GetValue(int id, int arrayIndex, Value* out);
    bool Exists(int id) const;
    void Ensure(int id);
    // Clears this list and fills it with deep copies of src's variables.
    void Copy(const CVariableList* src);
    void FreeValues();
    // The variable-list record: the count, then per variable its name and value record. Secrets are left
    // out; SavedCount and SaveEntries are the two halves, for a record that other entries join.
    void Save(IBuffer* buffer) const;
    int SavedCount() const;
    void SaveEntries(IBuffer* buffer) const;
    // Clears the list and reads a saved record; false when the record is damaged (the list keeps what
    // was read before the damage).
    bool Load(IBuffer* buffer);
    void Print(tagIConsole* console) const;

    int GetCount() const { return m_count; }
    // The slot of an id, null when absent.
    SVariableSlot* Find(int id) const;
    // Calls fn for every slot in iteration order: buckets 0 to 63, each from its chain head.
    template <typename F>
    void ForEach(F fn) const
    {
        for (SVariableSlot* head : m_buckets) {
            for (SVariableSlot* s = head; s != nullptr; s = s->chainNext) fn(s);
        }
    }

private:
    SVariableSlot* Insert(int id);

    SVariableSlot* m_buckets[BUCKETS];
    SVariableSlot* m_head;
    int32_t m_count;
};

// A variable whose value the runner holds as a secret (a key, a token or a password) shows "<hidden>" in
// printed lists in place of its value; the services that keep secrets mark theirs.
// Variable_MarkSecret: a direct entry declared in Code_GameLink.h.
bool Variable_IsSecret(int id);

// One entry of a variable-list record: the variable's name and its value record; nothing for a secret.
void Variable_SaveEntry(IBuffer* buffer, int id, const Value* value);

// "name(id) = value\n" ("<hidden>" for a secret).
void Variable_PrintSlot(tagIConsole* console, const SVariableSlot* slot);
// The debug form of a value.
void Value_Print(tagIConsole* console, const Value* v);
