// Function_File: the file builtins (binary and text files by id, the single legacy file, whole files and
// directories, file names, the command line and environment, INI files and the registry emulation, the
// zip unzipper), their registration and their shut-down.
#pragma once

// Clears the file tables and registers the "File.." group (the HTTP and JSON builtins among them).
void InitFileFunctions();
// Closes the binary files still open (storing what they hold) and the legacy file, releases the text
// files still open without storing them, and forgets the pending async requests of the ended game.
void File_Shutdown();
// Frees the registry emulation's entries (program exit).
void Registry_Clear();
