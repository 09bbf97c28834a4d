// Function_IAP: the in-app purchase builtins over the store layer of Files/IAP/IAP_Main.
#pragma once

// Creates the store layer's mutex and registers the fourteen iap_ builtins (called by the maker-platform
// registrar).
void InitIAPFunctions();
