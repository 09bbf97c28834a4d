// Code_Phase4: the run-time compiler's checks over the syntax tree: declared locals, constant instances,
// constant folding and constant case labels.
#pragma once

class CCode;
struct SCodeNode;

bool Code_Phase4_Check(CCode* code, SCodeNode* root);
