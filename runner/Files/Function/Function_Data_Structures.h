// Function_Data_Structures: the container builtins, their registration, the switch between the checked and
// the release-mode grid accessors, and the key of secure map files.
#pragma once

// Registers the container builtins in their fixed order (start-up, "DS..") and installs SetDsGridAccessors
// as the switch that runner code reaches through Ds_BindGridAccessors.
void InitDsFunctions();

// Binds ds_grid_set and ds_grid_get to their checked routines (true) or to the release-mode ones that
// test neither the id nor the cell (false).
void SetDsGridAccessors(bool checked);

// The key of secure map files: a new 81-byte memory-manager text (80 lower-case hex digits) that the
// caller frees, built from the device identifier; null when there is none. Never printed or stored.
char* DsMapSecureKey();
// True when the first 80 characters of header are the key.
bool DsMapSecureKeyMatches(const char* header);
