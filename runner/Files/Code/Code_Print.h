// Code_Print: a readable dump of a compiled code object's syntax tree, following calls into scripts.
#pragma once

class CCode;
struct tagIConsole;

void Code_Print(CCode* code, tagIConsole* console);
