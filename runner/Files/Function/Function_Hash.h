// Function_Hash: the builtins that turn script text or files into Base64 text, MD5 or SHA-1 digests.
#pragma once

#include "Files/Code/Code_Function.h"

// Registers base64_encode, base64_decode, md5_string_unicode, md5_string_utf8, md5_file,
// sha1_string_unicode, sha1_string_utf8 and sha1_file, in this order, each with one argument; the
// maker-platform group's registrar calls it at their place in its list.
void InitHashingFunctions();

void F_Base64Encode(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_Base64Decode(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_MD5StringUnicode(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_MD5StringUTF8(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_MD5File(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_SHA1StringUnicode(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_SHA1StringUTF8(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_SHA1File(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
