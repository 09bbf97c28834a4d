// Code_Phase1: the run-time compiler's first phase, turning script text into tokens.
#pragma once

class CCode;

// Runs the compiler's phases over the code's text into its parse tree; false (with the error recorded
// on the code) when the text does not compile.
bool Code_Phase1_Tokenize(CCode* code);
