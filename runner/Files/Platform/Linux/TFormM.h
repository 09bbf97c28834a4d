// TFormM: the game window and its dialog support.
#pragma once

// Shows text in a modal message box titled with the window caption and returns when it closes; false
// when the window's dialog support does not exist (then nothing is shown).
bool TFormM_ShowMessageBox(const char* text);
