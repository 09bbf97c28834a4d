// ObjectWorld: a RunnerWorld whose compiled game is a table of native event functions, with helpers that
// give objects parents and events bound to those functions.
#pragma once

#include <cstring>

#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Lists.h"
#include "RunnerWorld.h"

class ObjectWorld : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        std::memset(&m_link, 0, sizeof m_link);
        m_link.functionCount = m_functionCount;
        m_link.functions = m_functions;
        m_savedLink = Code_GameLink;
        Code_GameLink = &m_link;
        Event_PerformDepth = 0;
        Event_CurrentObject = Event_CurrentType = Event_CurrentNumber = 0;
    }

    void TearDown() override
    {
        RunnerWorld::TearDown();
        Object_FreeEventLists();
        Code_GameLink = m_savedLink;
    }

    // Binds a native function as code index k of the test game.
    int Bind(TCompiledEvent function)
    {
        m_functions[m_functionCount] = SGameLinkFunction{"qvl_Object_test", function};
        m_link.functionCount = ++m_functionCount;
        return m_functionCount - 1;
    }

    // Gives the object a defined event that runs the function.
    void Define(int object, int type, int subtype, TCompiledEvent function)
    {
        int code = Bind(function);
        Object_FindByIndex(object)->AddEvent(type, subtype)->SetCode(CCode::CCodeFromIndex(code, false), "");
    }

    static void Nothing(CInstance*, CInstance*) {}

    SGameLink m_link;
    SGameLink* m_savedLink = nullptr;
    SGameLinkFunction m_functions[32];
    int m_functionCount = 0;
};
