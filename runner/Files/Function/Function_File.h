// Function_File: the file builtins' helpers (the parent-directory creation of a file path for now).
#pragma once

// Creates the directory of a file path with every missing parent; a path without a separator makes nothing.
bool File_CreateParentDirectory(const char* path);
