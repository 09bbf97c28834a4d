// ReportCapture: runs code that may call the runtime error report and gives the report's text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

// Runs f and gives the last error report's text ("" when it reported nothing).
inline std::string ReportOf(const std::function<void()>& f)
{
    Code_ErrorEnded = false;
    MemoryManager::Free(Code_LastErrorText);
    Code_LastErrorText = nullptr;
    testing::internal::CaptureStdout();
    f();
    testing::internal::GetCapturedStdout();
    std::string text = Code_LastErrorText != nullptr ? Code_LastErrorText : "";
    Code_ErrorEnded = false;
    New_Room = -1;
    return text;
}

// The message of the report that f makes ("" when it reports nothing), without the report's frame.
inline std::string MessageOf(const std::function<void()>& f)
{
    std::string report = ReportOf(f);
    size_t end = report.rfind("\n#");
    size_t start = report.rfind("\n\n", end);
    return start == std::string::npos || end == std::string::npos ? report : report.substr(start + 2, end - start - 2);
}
