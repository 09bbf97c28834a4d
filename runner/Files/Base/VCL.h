// VCL: small text helpers of the base library.
#pragma once

// Makes *dest (a memory-manager text or null) a copy of src without the characters below 33 at either
// end; as signed characters these are the controls, the blank and every byte from 128 up.
void VCL_Trim(char** dest, const char* src);
