// Variable_BuiltIn: the runner's builtin variables (the working-directory prefix for now).
#pragma once

// The working-directory prefix that file names may begin with (`working_directory`), or null.
const char* Variable_GetWorkingDirectory();

// Sets the working-directory prefix to a copy of "assets/" when none is set.
void SetDefaultWorkingDirectory();

// Frees the working-directory prefix (shut-down).
void Variable_FreeWorkingDirectory();
