// Code_Function: the builtin function table and the builtin that is being run.
#pragma once

// The name of the builtin being run, named in argument and conversion errors; empty when none is.
const char* Builtin_CurrentName();
