// Values between the language and Java for the Java object bridge: the
// acceptance rule, the JNI signature of the actual arguments (by which
// jvmlink chooses an overload), arguments to Java values along the chosen
// signature, and Java results back into variables.
//
// Scalars, strings and Java objects cross here; whole arrays are converted
// by jvmlink, and after a call the Java arrays are copied back into the named
// array variables passed, so that arrays behave as passed by reference.
#pragma once

#include <jni.h>

#include <cstddef>

#include "jb_exports.h"
#include "jix_export.h"

// Supplied by the module: the proxy handle of a Java object of the language
// (an OBJREF scalar). *isJava is false for an object of no Java class; a
// null object, or one whose proxy was given back, gives null with *isJava true.
JIX_JB_HANDLE JIX_JavaObjHandle(JIX_VPTR objref, bool *isJava);
// Supplied by the module: a language object for a Java reference a call
// returned (the reference goes to the new proxy); null for a null reference;
// false when the import failed.
bool JIX_JavaObjImport(jobject ref, JIX_VPTR *result);

// Work buffer size of signatures and their Java forms.
constexpr size_t kJavaSigLen = 8192;

// 1 when the value may go to Java.
int JIX_JavaValueCheck(JIX_VPTR v);
// 0, or the 1-based position of the first value that may not.
int JIX_JavaArgsCheck(int n, JIX_VPTR *values);
// Appends the value's descriptor (typed: objects by their Java class). 0 or -1.
int JIX_JavaValueSig(JIX_VPTR v, char *buffer, size_t size, bool typed);
// The typed descriptors of the values, concatenated; -1 when one has none.
int JIX_JavaArgsSig(int n, JIX_VPTR *values, char *buffer, size_t size);
// One value along the descriptor at *cursor, which moves past it. 0 or -1.
int JIX_JavaValueToJValue(JIX_VPTR v, const char **cursor, jvalue *slot);
// The values along the parameters of the chosen signature (after its '(').
// The number of slots filled, or -1.
int JIX_JavaArgsToJValues(int n, JIX_VPTR *values, const char *signature, jvalue *slots);
// Deletes the references made for string (and array) arguments.
void JIX_JavaArgsRelease(int n, JIX_VPTR *values, jvalue *slots);
// After a call: copies the Java arrays of the slots back into the named
// (not temporary) array variables passed.
void JIX_JavaArgsCopyBack(int n, JIX_VPTR *values, const char *signature, jvalue *slots);
// One array: the variable keeps its type and takes the contents and shape of
// the Java array (parameterSig describes it); a null or empty Java array
// makes it a null object reference.
void JIX_JavaArrayCopyBack(JIX_VPTR var, jarray array, const char *ownSig, int typeCode, const char *parameterSig);
// A Java array result of the descriptor into the variable. 0 or -1.
int JIX_JavaArrayToVar(JIX_VPTR var, jarray array, const char *descriptor);
// Stores a result or field value of the descriptor into the variable. 0 or -1.
int JIX_JavaJValueToVar(const char *descriptor, jvalue value, JIX_VPTR var);
