// Translation between JNI type signatures, the language's type codes and
// element sizes. Pure functions: no virtual machine is needed. Every copy is
// bounded by its output's size, and a malformed token (a class token without
// its ';', a run of '[' with nothing after it) ends the scan: nothing is read
// past the input's terminating zero.
#pragma once

#include "jix_export.h"

// The element letter of an array signature: after the run of '[' at *cursor
// (*cursor is moved onto it); for "Ljava/lang/Object..." with a value given,
// the letter of the value's type code; else 0.
char queryJNISigForArrayType(const char **cursor, JIX_VARIABLE **value);

// Copies the first type token at *cursor into output (at most outputSize - 1
// characters and a terminating zero), moves *cursor past the token and
// returns the number of characters written. A malformed or missing token
// writes an empty text, moves *cursor to the end of the text and returns 0.
int getNextJNIString(const char **cursor, char *output, int outputSize);

// The number of leading '['.
int JNISigToNDims(const char *signature);
// The Java size of the first letter (8 for 'L', 0 for '[' and anything else).
int JNISigToJavaSize(const char *signature);
// The language size and the Java size of the first letter.
void JNISigTypeSize(const char *signature, int *languageSize, int *javaSize);
// The size of a language type code (strings and object references: 8).
int JIXTypeSize(int typeCode);
// The language type code of the first token.
int JNISigToJIXType(const char *signature);
// Turns every '/' and '.' of name into '_', in place.
void JavaClassToJIXClass(char *name);
// Dimensions, type code and the two sizes of an array signature's element.
void JNISigToArrayInfo(const char *signature, int *typeCode, int *languageSize, int *javaSize, int *dimensions);
