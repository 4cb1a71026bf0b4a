// The generator states of RANDOMU and RANDOMN and the operations on them
// (math/random.cpp): the RAN1 and MT19937 generators, their uniforms and
// integers, and one deviate operation per distribution, precision and
// generator. Each operation takes the state and advances it.
#pragma once

#include "jix_export.h"

extern "C" {

typedef struct {
  JIX_LONG lcg_state;
  JIX_LONG last_output;
  JIX_LONG shuffle_table[32];
  JIX_LONG normal_flag;
  JIX_LONG saved; /* a float's bits */
} JIX_RAN1_STATE;

typedef struct {
  JIX_ULONG seed;
  JIX_ULONG next_index;
  JIX_ULONG word_table[624];
  JIX_ULONG normal_flag;
  JIX_ULONG saved;
} JIX_MT_STATE;

static_assert(sizeof(JIX_RAN1_STATE) == 36 * 4);
static_assert(sizeof(JIX_MT_STATE) == 628 * 4);

JIX_LONG JIX_Ran1Int(JIX_RAN1_STATE *s);
float JIX_Ran1Float(JIX_RAN1_STATE *s);
double JIX_Ran1Double(JIX_RAN1_STATE *s);
JIX_ULONG JIX_MTInt32(JIX_MT_STATE *s);
JIX_ULONG JIX_MTInt31(JIX_MT_STATE *s);
float JIX_MTFloat(JIX_MT_STATE *s);
double JIX_MTDouble(JIX_MT_STATE *s);
void JIX_MTInitByArray(JIX_MT_STATE *s, const JIX_ULONG *key, int key_length);

// One deviate per distribution, precision and generator, advancing the state.
float JIX_Ran1NormalFloat(JIX_RAN1_STATE *s);
double JIX_Ran1NormalDouble(JIX_RAN1_STATE *s);
float JIX_MTNormalFloat(JIX_MT_STATE *s);
double JIX_MTNormalDouble(JIX_MT_STATE *s);
float JIX_Ran1PoissonFloat(float mean, JIX_RAN1_STATE *s);
double JIX_Ran1PoissonDouble(double mean, JIX_RAN1_STATE *s);
float JIX_MTPoissonFloat(float mean, JIX_MT_STATE *s);
double JIX_MTPoissonDouble(double mean, JIX_MT_STATE *s);
float JIX_Ran1GammaFloat(float order, JIX_RAN1_STATE *s);
double JIX_Ran1GammaDouble(double order, JIX_RAN1_STATE *s);
float JIX_MTGammaFloat(float order, JIX_MT_STATE *s);
double JIX_MTGammaDouble(double order, JIX_MT_STATE *s);
float JIX_Ran1BinomialFloat(float p, float n, JIX_RAN1_STATE *s);
double JIX_Ran1BinomialDouble(double p, double n, JIX_RAN1_STATE *s);
float JIX_MTBinomialFloat(float p, float n, JIX_MT_STATE *s);
double JIX_MTBinomialDouble(double p, double n, JIX_MT_STATE *s);

}  // extern "C"
