// LoadSave: file names resolved in the save area and the bundle, whole-file reads and safe whole-file writes.
#pragma once

class IniFile;

// Paths are built in caller buffers of this size.
constexpr int LOADSAVE_PATH_SIZE = 2048;

// Write the save-area path, resp. the bundle path, of name into out and return true. A name that would
// leave the save area (a ".." component, an absolute path outside the save area and the whitelist), a
// save-area name while there is no save area, and a path that does not fit give "" and false.
bool LoadSave_SaveFileName(char* out, int outSize, const char* name);
bool LoadSave_BundleFileName(char* out, int outSize, const char* name);

// Whole-file reads: a new block of the memory manager (at least one byte, zero after the data) that the
// caller frees, with the byte count in *outSize; null when the file cannot be read.
void* LoadSave_ReadFile(const char* path, int* outSize);
void* LoadSave_ReadSaveFile(const char* name, int* outSize);
void* LoadSave_ReadBundleFile(const char* name, int* outSize);

// Whole-file writes through a temporary file that is renamed over the target, so that the old file stays
// whole when anything fails; false unless every byte reached the new file.
bool LoadSave_WriteFile(const char* path, const void* data, int size);
bool LoadSave_WriteSaveFile(const char* name, const void* data, int size);

bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_CanOpenForReading(const char* path);

// Platform options of options.ini; none on this platform.
void LoadSave_ReadIniOptions(IniFile* ini);
