// The rows of the core message block JIX_MBLK_CORE, in code order: row i has
// the code -i. The order is fixed: programs see these codes, and every later
// block takes its base behind them.
#include "runtime/messages/message.hpp"
#include "runtime/messages/msg_texts.hpp"

namespace jix {
namespace {

// The entry record holds non-const pointers; the texts are never written.
constexpr char *E(const char *s) { return const_cast<char *>(s); }

// A row's position is its code: message_name_to_code returns minus the index it found, and
// text_of_code indexes back by the code less the block's base, which is 0 here. JIX_M_CNTGETMEM in
// row 155 is therefore code -155. A row inserted or removed in the middle shifts every code after
// it, which is why the reserved rows keep their places. Row 0 must stay the success row: code 0
// means no error in reissue_last, and the error state is reset with this row's name. The
// conversions of a format must match the arguments its callers pass to JIX_Message.
JIX_MSG_ENTRY g_core_rows[] = {
    {E("JIX_M_SUCCESS"), E("")},                                                             // 0
    {E("JIX_M_GENERIC"), E("%s")},                                                           // -1
    {E("JIX_M_NAMED_GENERIC"), E("%N%s")},                                                   // -2
    {E("JIX_M_INTERR"), E("Internal error: %s.")},                                           // -3
    {E("JIX_M_SYSERR"), E("%NSystem error %s.")},                                            // -4
    {E("JIX_M_USER_ERR"), E("%N%s")},                                                        // -5
    {E("JIX_M_INVALIDMSG"), E("%NMessage code is invalid.")},                                // -6
    {E("JIX_M_NOCMDMATCH"), E("No commands containing '%s' exist in the command buffer.")},  // -7
    {E("JIX_M_BADCMDNO"), E("Line number must lie between 1 and %d: '%s'.")},                // -8
    {E("JIX_M_TRCBCK"), E("%-*s %-16s")},                                                    // -9
    {E("JIX_M_TRCBCK_FULL"), E("%-*s %-16s %4d %s")},                                        // -10
    {E("JIX_M_SWAP_SIZE_BAD"), E("%NThe swap area size is not valid.")},                     // -11
    {E("JIX_M_LINETOOLONG"), E("Input line is too long for input buffer.")},                 // -12
    {E("JIX_M_MAX_IDENTS"), E("Too many parameters or structure tags defined.")},            // -13
    {E("JIX_M_ALIGN_TYPERR"), E("%NData type has no known alignment.")},                     // -14
    {E("JIX_M_ALIGN_TORTURE"), E("%NStructure alignment self-check failed.")},               // -15
    {E("JIX_M_ALIGN_STSZERR"), E("%NStructure size does not match its computed layout.")},   // -16
    {E("JIX_M_ALIGN_BADLEN"),
     E("INTERNAL ERROR: The NATURAL_LENGTH macro is %d but the computed value is %d.")},                      // -17
    {E("JIX_M_LINE_NOTRUN"), E(JIX_MSG_TEXT_LINE_NOTRUN)},                                                    // -18
    {E("JIX_M_RESERVED_19"), E("Reserved message.")},                                                         // -19
    {E("JIX_M_RESERVED_20"), E("Reserved message.")},                                                         // -20
    {E("JIX_M_RESERVED_21"), E("Reserved message.")},                                                         // -21
    {E("JIX_M_RESERVED_22"), E("Reserved message.")},                                                         // -22
    {E("JIX_M_RESERVED_23"), E("Reserved message.")},                                                         // -23
    {E("JIX_M_RESERVED_24"), E("Reserved message.")},                                                         // -24
    {E("JIX_M_RESERVED_25"), E("Reserved message.")},                                                         // -25
    {E("JIX_M_RESERVED_26"), E("Reserved message.")},                                                         // -26
    {E("JIX_M_RESERVED_27"), E("Reserved message.")},                                                         // -27
    {E("JIX_M_RESERVED_28"), E("Reserved message.")},                                                         // -28
    {E("JIX_M_RESERVED_29"), E("Reserved message.")},                                                         // -29
    {E("JIX_M_RESERVED_30"), E("Reserved message.")},                                                         // -30
    {E("JIX_M_RESERVED_31"), E("Reserved message.")},                                                         // -31
    {E("JIX_M_RESERVED_32"), E("Reserved message.")},                                                         // -32
    {E("JIX_M_RESERVED_33"), E("Reserved message.")},                                                         // -33
    {E("JIX_M_RESERVED_34"), E("Reserved message.")},                                                         // -34
    {E("JIX_M_RESERVED_35"), E("Reserved message.")},                                                         // -35
    {E("JIX_M_RESERVED_36"), E("Reserved message.")},                                                         // -36
    {E("JIX_M_RESERVED_37"), E("Reserved message.")},                                                         // -37
    {E("JIX_M_RESERVED_38"), E("Reserved message.")},                                                         // -38
    {E("JIX_M_RESERVED_39"), E("Reserved message.")},                                                         // -39
    {E("JIX_M_RESERVED_40"), E("Reserved message.")},                                                         // -40
    {E("JIX_M_RESERVED_41"), E("Reserved message.")},                                                         // -41
    {E("JIX_M_RESERVED_42"), E("Reserved message.")},                                                         // -42
    {E("JIX_M_CANT_CONTINUE"), E("Can't continue from this point.")},                                         // -43
    {E("JIX_M_BAD_EXEC_COMMAND"), E("No such executive command: %s")},                                        // -44
    {E("JIX_M_COMP_OK"), E("Compiled module: %s.")},                                                          // -45
    {E("JIX_M_RESCOMP_OK"), E("%NResources compiled successfully.")},                                         // -46
    {E("JIX_M_CANT_GO"), E("No valid main program present.")},                                                // -47
    {E("JIX_M_EXEC_NOSIZECMD"), E("The .SIZE executive command is obsolete and no longer has any effect.")},  // -48
    {E("JIX_M_GETOPT_ARGREQ"), E("Option requires argument: %s")},                                            // -49
    {E("JIX_M_GETOPT_BADOPT"), E("Unknown option specified: %s")},                                            // -50
    {E("JIX_M_RUN_MULTLIST"), E("Only one listing option (-l or -t) is allowed: %s %s")},                     // -51
    {E("JIX_M_CANT_EDIT"), E("%NNo editor is available to edit: %s.")},                                       // -52
    {E("JIX_M_EXEC_COMMAND_NOARGS"), E("Unexpected arguments to executive command: .%s")},                    // -53
    {E("JIX_M_COMPERR"), E("%d Compilation error(s) in module %s.")},                                         // -54
    {E("JIX_M_CODSECFUL"), E("Program code area full.")},                                                     // -55
    {E("JIX_M_DATSECFUL"), E("Program data area full.")},                                                     // -56
    {E("JIX_M_ILLCHAR"), E("Illegal character in program text.")},                                            // -57
    {E("JIX_M_ILLHOCONST"), E("%NHexadecimal or octal constant is not valid.")},                              // -58
    {E("JIX_M_BYTTOOBIG"), E("Byte constant must be less than 256.")},                                        // -59
    {E("JIX_M_BADSYNTAX"), E("Syntax error.")},                                                               // -60
    {E("JIX_M_BADSYNTAX_OBSSUBSCR"),
     E("Syntax Error. Attempt to subscript array with parenthesis. Please use '[]'.")},                     // -61
    {E("JIX_M_MLTLABDEF"), E("Multiple definition of label.")},                                             // -62
    {E("JIX_M_UNDEFLAB"), E("Label is undefined: %s.")},                                                    // -63
    {E("JIX_M_WRONGEND"), E("Type of end does not match statement (%s expected).")},                        // -64
    {E("JIX_M_SYMDEF"), E("%s is already defined with a conflicting definition.")},                         // -65
    {E("JIX_M_PROFIRST"), E("Procedure header must appear first and only once: %s")},                       // -66
    {E("JIX_M_MUST_RUN"), E("Programs can't be compiled from single statement mode.")},                     // -67
    {E("JIX_M_MAIN_INSIDE_PROC"), E("You compiled a main program while inside a procedure.  Returning.")},  // -68
    {E("JIX_M_COMPILER_FILES_FULL"), E("Too many open compiler files, File %s not opened.")},               // -69
    {E("JIX_M_BAD_COMMON"), E("Common block %s must contain variables.")},                                  // -70
    {E("JIX_M_OBSOLETE_ARRIDX"), E("Obsolete use of parenthesis to index array. Please use '[]'.")},        // -71
    {E("JIX_M_OBSOLETE_SYSRTN1"),
     E("Obsolete routine. Please consult the JIX Reference Manual for alternatives: %s")},  // -72
    {E("JIX_M_OBSOLETE_SYSRTN2"), E("Obsolete routine. Consider using %s instead: %s")},    // -73
    {E("JIX_M_OBSOLETE_SYSV"),
     E("Obsolete system variable. Please consult the JIX Reference Manual for alternatives: %s")},   // -74
    {E("JIX_M_OBSOLETE_USERRTN"), E("Routine compiled from an obsolete library: %s")},               // -75
    {E("JIX_M_ONLY1EXTRATYPE"), E("Routines cannot be declared with both _EXTRA and _REF_EXTRA.")},  // -76
    {E("JIX_M_INTTOOBIG"), E("Integer constant must be less than 32768.")},                          // -77
    {E("JIX_M_LONGTOOBIG"), E("Long integer constant must be less than 2147483648.")},               // -78
    {E("JIX_M_UINTTOOBIG"), E("Unsigned integer constant must be less than 65536.")},                // -79
    {E("JIX_M_ULONGTOOBIG"), E("Unsigned long integer constant must be less than 4294967296.")},     // -80
    {E("JIX_M_SEM_MISMATCH"), E("%NStatement does not match the construct it closes.")},             // -81
    {E("JIX_M_SEM_MISMATCHTOK"), E("%NEnd token does not match the statement it closes.")},          // -82
    {E("JIX_M_BADCOMPILEOPT"), E("%NUnrecognised COMPILE_OPT option: %s")},                          // -83
    {E("JIX_M_NO_CONTINUE_IN_CASE"), E("CONTINUE not allowed within CASE or SWITCH statement.")},    // -84
    {E("JIX_M_BAD_BREAK_POS"),
     E("BREAK must be enclosed within a loop (FOR, WHILE, REPEAT), CASE, or SWITCH statement.")},            // -85
    {E("JIX_M_BAD_CONTINUE_POS"), E("CONTINUE must be enclosed within a FOR, WHILE, or REPEAT loop.")},      // -86
    {E("JIX_M_ILLIDENT"), E("%NIllegal identifier: %s.")},                                                   // -87
    {E("JIX_M_FOR_LOOP_NOCMPASSIGN"), E("Compound assignment operator not allowed in FOR statement.")},      // -88
    {E("JIX_M_LVALINCRASSIGN"), E("++ and -- operators are not allowed on left hand side of assignment.")},  // -89
    {E("JIX_M_LVALINCRONLYONE"),
     E("Only one ++ or -- operator can be applied to a given assignable value.")},                           // -90
    {E("JIX_M_BADARGVAL"), E("%NValue of %s is out of allowed range.")},                                     // -91
    {E("JIX_M_BAD_FRETURN"), E("Return statement in functions must have 1 value.")},                         // -92
    {E("JIX_M_BAD_PRETURN"), E("Return statement in procedures can't have values.")},                        // -93
    {E("JIX_M_UPRO_UNDEF"), E("Attempt to call undefined procedure/function: '%s'.")},                       // -94
    {E("JIX_M_UPROC_UNDEF"), E("Attempt to call undefined procedure: '%s'.")},                               // -95
    {E("JIX_M_UFUNC_UNDEF"), E("Attempt to call undefined function: '%s'.")},                                // -96
    {E("JIX_M_UPRO_MIXED"), E("%NFile mixes main-level code with routine definitions.")},                    // -97
    {E("JIX_M_UPRO_NOMAINRET"), E("%NMain-level program has no closing END statement.")},                    // -98
    {E("JIX_M_COMP_TOOMANY"), E("Too many errors, compilation stopped.")},                                   // -99
    {E("JIX_M_BAD_LIBRARY_PROG"), E("%NLibrary routine file is not valid.")},                                // -100
    {E("JIX_M_PRO_ACTIVE"), E("Procedure was compiled while active: %s. Returning.")},                       // -101
    {E("JIX_M_SIGINT"), E("Interrupt encountered.")},                                                        // -102
    {E("JIX_M_CNTSIGNAL"), E("%NUnable to install the signal handler.")},                                    // -103
    {E("JIX_M_SIGNAL_DISALLOW"), E("%NSignal handling is not allowed in this context.")},                    // -104
    {E("JIX_M_BADOPCOD"), E("Illegal operation code encountered.")},                                         // -105
    {E("JIX_M_TYPCNVERR"), E("Type conversion error: Unable to convert given %s to %s.")},                   // -106
    {E("JIX_M_UNKNOWNIN"), E("%NUnknown input source.")},                                                    // -107
    {E("JIX_M_WRGNUMARGS"), E("%NIncorrect number of arguments.")},                                          // -108
    {E("JIX_M_BADTYPE"), E("Internal error: %s has an unknown type.")},                                      // -109
    {E("JIX_M_INVALIDTYPE"), E("%NInvalid type code specified.")},                                           // -110
    {E("JIX_M_NOCASEMATCH"), E("Case statement found no matches.")},                                         // -111
    {E("JIX_M_ONLYSIMFOR"), E("Only simple local variables may be used as FOR variables.")},                 // -112
    {E("JIX_M_FOR_LOOP_OVERFLOW"), E("Loop limit expression too large for loop variable type.\n%s.")},       // -113
    {E("JIX_M_BADSTRTOBYTE"), E("Result of string to byte conversion has too many dimensions.")},            // -114
    {E("JIX_M_KEYWORD_BADEXTRA"), E("Invalid value for _EXTRA keyword: %s.")},                               // -115
    {E("JIX_M_KEYWORD_BAD"), E("Keyword %s not allowed in call to: %s")},                                    // -116
    {E("JIX_M_KEYWORD_ILLEGAL"), E("Keyword parameters not allowed in call.")},                              // -117
    {E("JIX_M_KEYWORD_AMBIGUOUS"), E("%NAmbiguous keyword abbreviation: %s.")},                              // -118
    {E("JIX_M_KEYWORD_NBAD"), E("Keyword array parameter %s must have from %d to %d elements.")},            // -119
    {E("JIX_M_KEYWORD_NBADEQ"), E("Keyword array parameter %s must have %d elements.")},                     // -120
    {E("JIX_M_KEYWORD_CONFLICT"), E("%NConflicting keywords.")},                                             // -121
    {E("JIX_M_KEYWORD_EXCLUSIVE"), E("%NKeywords %s are mutually exclusive.")},                              // -122
    {E("JIX_M_KEYWORD_DUP"), E("%NDuplicate keyword %s in call to: %s.")},                                   // -123
    {E("JIX_M_KEYWORD_BADVAL"), E("%NIllegal keyword value for %s.")},                                       // -124
    {E("JIX_M_KEYWORD_REQ"), E("%NKeyword parameters required.")},                                           // -125
    {E("JIX_M_KEYWORD_BADVALUE"), E("%NInvalid value specified for keyword %s: %s.")},                       // -126
    {E("JIX_M_KEYWORD_SINGLEVALUE"), E("%NKeyword accepts only a single value.")},                           // -127
    {E("JIX_M_KEYWORD_BADCLEANUP"), E("%NKeyword values could not be released after the call.")},            // -128
    {E("JIX_M_KEYWORD_CLAMP"), E("%NKeyword value is out of range and was clipped to the allowed range.")},  // -129
    {E("JIX_M_KEYWORD_WRONGWID"), E("%NKeyword %s is not applicable to %s.")},                               // -130
    {E("JIX_M_KEYWORD_READONLY"), E("%NKeyword is read-only and cannot be set.")},                           // -131
    {E("JIX_M_BREAK_NOLINE"), E("%NUnable to find code corresponding to given source line.")},               // -132
    {E("JIX_M_BREAK_TABLEFULL"), E("%NBreakpoint table full.")},                                             // -133
    {E("JIX_M_BREAK_NOBKPT"), E("%NNo such breakpoint.")},                                                   // -134
    {E("JIX_M_BREAK_REMOVED"), E("%NRecompilation of %s caused a breakpoint to be removed.")},               // -135
    {E("JIX_M_MATHERROR_DETECTED"), E("Program caused arithmetic error: %s")},                               // -136
    {E("JIX_M_BAD_FOR"), E("FOR loop entered illegally and index variable is undefined.")},                  // -137
    {E("JIX_M_EXCEPTION_THROWN"), E("%NAn unhandled exception was raised.")},                                // -138
    {E("JIX_M_INVALID_DATA"), E("%NInfinite or invalid (NaN) operands not allowed.")},                       // -139
    {E("JIX_M_MAIN_NORECURSE"), E("%NThe main program cannot be entered recursively.")},                     // -140
    {E("JIX_M_RESERVED_141"), E("Reserved message.")},                                                       // -141
    {E("JIX_M_RTN_DISABLED"), E("%NUnable to execute disabled routine.")},                                   // -142
    {E("JIX_M_RTN_NOTAVAIL"), E("%NRoutine not available on this platform.")},                               // -143
    {E("JIX_M_BADARGNAN"), E("%NValue of %s cannot be NaN.")},                                               // -144
    {E("JIX_M_BADINCRTYPE"),
     E("%NData of this type cannot be used with increment or decrement operators: %s.")},                   // -145
    {E("JIX_M_NOSUCHVAR"), E("%NVariable not found: %s")},                                                  // -146
    {E("JIX_M_NOSUCHCOMMON"), E("%NCommon block does not exist: %s")},                                      // -147
    {E("JIX_M_NOSYSVAR"), E("%NSystem Variables not allowed in this context: %s.")},                        // -148
    {E("JIX_M_DELVAR_TERMMAIN"), E("Active main program terminated by call to DELVAR.")},                   // -149
    {E("JIX_M_LANGFEATURE_DISABLED"), E("%N%s not available.")},                                            // -150
    {E("JIX_M_TMPMULTIFREE"), E("Temporary variable freed more than once.")},                               // -151
    {E("JIX_M_WRITE_TO_TEMP"), E("Attempt to store into an expression: %s.")},                              // -152
    {E("JIX_M_TMPCLEANUP"), E("Temporary variables are still checked out - cleaning up...")},               // -153
    {E("JIX_M_TMP_ILLGL"), E("Temporary variables are illegal in this context.")},                          // -154
    {E("JIX_M_CNTGETMEM"), E("Unable to allocate memory: %s.")},                                            // -155
    {E("JIX_M_CANT_EXTEND_COMMON"), E("Attempt to extend common block: %s")},                               // -156
    {E("JIX_M_HANDLE_NOMOREIDS"), E("All possible handle identifiers are in use.")},                        // -157
    {E("JIX_M_HANDLE_BADID"), E("%NInvalid handle identifier: %d.")},                                       // -158
    {E("JIX_M_HANDLE_MOVELOOP"), E("%NStatic handle (%s) must not be a child of moving handle (%s).")},     // -159
    {E("JIX_M_HANDLE_NOTLH_SIBLING"), E("%NTop level handles cannot have siblings: %s.")},                  // -160
    {E("JIX_M_ARRDSCBAD"), E("Array has a corrupted descriptor: %s.")},                                     // -161
    {E("JIX_M_BADARROFF"), E("Specified offset to array is out of range: %s.")},                            // -162
    {E("JIX_M_NOSCNALL"), E("*:n subscript form not allowed.")},                                            // -163
    {E("JIX_M_BADARRSUB"), E("Attempt to subscript %s with %s is out of range.")},                          // -164
    {E("JIX_M_ILLGL_SUBS"), E("Out of range subscript encountered: %s.")},                                  // -165
    {E("JIX_M_ILLGL_RANGE"), E("Illegal subscript range: %s.")},                                            // -166
    {E("JIX_M_NOSCNALL_STRIDE"), E("n:n:* subscript form not allowed.")},                                   // -167
    {E("JIX_M_ILLGL_ARRSUBS"), E("Array used to subscript array contains out of range subscript: %s.")},    // -168
    {E("JIX_M_ILLGL_STRIDE"), E("Range subscript stride must not be zero: %s.")},                           // -169
    {E("JIX_M_BAD_SUBS_ARRAY"), E("Array subscript for %s must have same size as source expression.")},     // -170
    {E("JIX_M_BAD_ARRAY_SUBS"), E("All array subscripts must be same size. Var = %s")},                     // -171
    {E("JIX_M_REFORM_BAD_SUBS"), E("%NNew subscripts must not change the number of elements in %s.")},      // -172
    {E("JIX_M_ISHFT_BADTYPE"), E("%NOperand must be integer: %s")},                                         // -173
    {E("JIX_M_TOOMANYSUBS"), E("Only %d subscripts allowed.")},                                             // -174
    {E("JIX_M_BADARRDNUM"), E("Arrays are allowed 1 - %d dimensions.")},                                    // -175
    {E("JIX_M_BADARRDIM"), E("Array dimensions must be greater than 0.")},                                  // -176
    {E("JIX_M_TOOFEWELTS"), E("%NArray %s does not have enough elements.")},                                // -177
    {E("JIX_M_ARRAY_NODIMS"), E("%NNo dimensions specified for result.")},                                  // -178
    {E("JIX_M_ARRAY_ONLY1OR2DIM"), E("%NOnly 1 or 2 dimensions allowed: %s")},                              // -179
    {E("JIX_M_ARRAY_MUSTBEND"), E("%NArray must have %d dimensions: %s.")},                                 // -180
    {E("JIX_M_ARRAY_DIMBADFACT"), E("%NResult dimensions must be integer factor of original dimensions")},  // -181
    {E("JIX_M_VECTOR_WRONGLEN"), E("%NVector must have %d elements: %s")},                                  // -182
    {E("JIX_M_ARRAY_2DDIMMISMATCH"), E("Array must have dimensions of (%d, %d): %s.")},                     // -183
    {E("JIX_M_ARR_DIMPOW2"), E("%NDimensions of array must be powers of 2: %s.")},                          // -184
    {E("JIX_M_BAD_DIM_MULT"), E("%N%s, array size must be a multiple of %d")},                              // -185
    {E("JIX_M_COUNT_MISMATCH"), E("%NNumber of %s does not match number of %s.")},                          // -186
    {E("JIX_M_ARRAY_TOOMANYELTS"), E("Array has too many elements.")},                                      // -187
    {E("JIX_M_ARRAY_BADDIMS"), E("Array must have dimensions of %s: %s.")},                                 // -188
    {E("JIX_M_NOT1ELT"), E("%NExpression must be a scalar or 1 element array in this context: %s.")},       // -189
    {E("JIX_M_BADARGVAL2"), E("%NValue of %s is out of allowed range: %s")},                                // -190
    {E("JIX_M_BADARRAYVAL"), E("%NValue of %s[%Md] is out of allowed range.")},                             // -191
    {E("JIX_M_BADBITMAPDIMS"), E("%NArray %s must be [X,Y], [X,Y,3] or [X,Y,4].")},                         // -192
    {E("JIX_M_REQSAMENUMELTS"),
     E("%NRequested operation requires arguments to have same number of elements.")},                    // -193
    {E("JIX_M_REQSAMETYPE"), E("%NArguments must have the same type.")},                                 // -194
    {E("JIX_M_ARRCRE_SYNTAX"), E("Illegal array creation syntax.")},                                     // -195
    {E("JIX_M_ARRCRE_NELEMENTS"), E("Number of elements must be greater than 0.")},                      // -196
    {E("JIX_M_ARRCRE_STRIDE"), E("Array creation stride must not be 0.")},                               // -197
    {E("JIX_M_UNDEFVAR"), E("%NVariable is undefined: %s.")},                                            // -198
    {E("JIX_M_NOTARRAY"), E("%NExpression must be an array in this context: %s.")},                      // -199
    {E("JIX_M_NOTSCALAR"), E("%NExpression must be a scalar in this context: %s.")},                     // -200
    {E("JIX_M_NOEXPR"), E("%NExpression must be named variable in this context: %s.")},                  // -201
    {E("JIX_M_NOCONST"), E("%NConstant not allowed in this context: %s.")},                              // -202
    {E("JIX_M_NOFILE"), E("%NFile expression not allowed in this context: %s.")},                        // -203
    {E("JIX_M_NOINT"), E("%NInteger expression not allowed in this context: %s.")},                      // -204
    {E("JIX_M_NOFLOAT"), E("%NFloating point expression not allowed in this context: %s.")},             // -205
    {E("JIX_M_NOCOMPLEX"), E("%NComplex expression not allowed in this context: %s.")},                  // -206
    {E("JIX_M_NOSTRING"), E("%NString expression not allowed in this context: %s.")},                    // -207
    {E("JIX_M_NOSTRUCT"), E("%NStruct expression not allowed in this context: %s.")},                    // -208
    {E("JIX_M_REQSTR"), E("%NString expression required in this context: %s.")},                         // -209
    {E("JIX_M_NULLSTR"), E("%NNull string not allowed in this context: %s.")},                           // -210
    {E("JIX_M_NOSCALAR"), E("%NScalar variable not allowed in this context: %s.")},                      // -211
    {E("JIX_M_NOPTR"), E("%NPointer expression not allowed in this context: %s.")},                      // -212
    {E("JIX_M_NOOBJREF"), E("%NObject reference expression not allowed in this context: %s.")},          // -213
    {E("JIX_M_NOCON_INT"), E("%NExpression containing integer data not allowed in this context: %s.")},  // -214
    {E("JIX_M_NOCON_FLOAT"),
     E("%NExpression containing floating point data not allowed in this context: %s.")},                     // -215
    {E("JIX_M_NOCON_COMPLEX"), E("%NExpression containing complex data not allowed in this context: %s.")},  // -216
    {E("JIX_M_NOCON_STRING"), E("%NExpression containing string data not allowed in this context: %s.")},    // -217
    {E("JIX_M_NOCON_PTR"), E("%NExpression containing pointers not allowed in this context: %s.")},          // -218
    {E("JIX_M_NOCON_OBJREF"),
     E("%NExpression containing object references not allowed in this context: %s.")},  // -219
    {E("JIX_M_NOMEMINT64"),
     E("%NThis routine is 32-bit limited and cannot handle this many elements: %s.")},                        // -220
    {E("JIX_M_NOTSYSVAR"), E("Not a legal system variable: %s.")},                                            // -221
    {E("JIX_M_SYSV_BADNAME"), E("%NIllegal system variable name: %s.")},                                      // -222
    {E("JIX_M_SYSV_CONFDEF"), E("%NConflicting definition for %s.")},                                         // -223
    {E("JIX_M_SYSV_NOWRT"), E("Attempt to write to a readonly variable: %s.")},                               // -224
    {E("JIX_M_CONF_STRUCT"), E("Conflicting data structures: %s,%s.")},                                       // -225
    {E("JIX_M_STRUC_CONFD"), E("Wrong number of tags defined for structure: %s.")},                           // -226
    {E("JIX_M_STRUC_CONFT"), E("Conflicting or duplicate structure tag definition: %s.")},                    // -227
    {E("JIX_M_STRUC_UNDEF"), E("Structure type not defined: %s.")},                                           // -228
    {E("JIX_M_NO_STRUC_FILE"), E("Structures or files not allowed in this context: %s")},                     // -229
    {E("JIX_M_TAG_UNDEF"), E("Tag name %s is undefined for structure %s.")},                                  // -230
    {E("JIX_M_STRUC_REQ"), E("Expression must be a structure in this context: %s.")},                         // -231
    {E("JIX_M_STRUC_TOODEEP"), E("Structure references nested too deeply: %s.")},                             // -232
    {E("JIX_M_TAG_ILLGL"), E("Invalid tag number, %s, structure %s.")},                                       // -233
    {E("JIX_M_STRUCTCONV"), E("Unable to convert variable %s type struct.")},                                 // -234
    {E("JIX_M_NOANON_STRUCT"), E("Named structures can't contain anonymous structure members")},              // -235
    {E("JIX_M_SASSIGN_NOSUCHTAG"), E("%NDestination lacks %s tag %s. Not copied.")},                          // -236
    {E("JIX_M_SASSIGN_SHORTSRC"), E("%N%s tag %s is shorter in destination. The end will be zero filled.")},  // -237
    {E("JIX_M_SASSIGN_LONGSRC"), E("%N%s tag %s is longer than destination. The end will be clipped.")},      // -238
    {E("JIX_M_SASSIGN_TYPCNVERR"), E("%NIncompatible types. Unable to convert %s tag %s from %s to %s.")},    // -239
    {E("JIX_M_STRUC_ILLTAGNAM"), E("%NIllegal tag name: %s.")},                                               // -240
    {E("JIX_M_BAD_FILE_SUBS"), E("Range illegal for record number in assoc var ref: %s")},                    // -241
    {E("JIX_M_BAD_FILE_SUBSN"), E("%NFile name substitution is not valid.")},                                 // -242
    {E("JIX_M_NEGASSOCOFF"), E("%NOffset parameter must be non-negative: %s.")},                              // -243
    {E("JIX_M_ILLOP"), E("Illegal operator.")},                                                               // -244
    {E("JIX_M_OPCONMAX"), E("Too many operands for array concatenation.")},                                   // -245
    {E("JIX_M_CATLEVMAX"), E("Only three levels of variable concatenation are allowed.")},                    // -246
    {E("JIX_M_CONARGMIS"), E("%NUnable to concatenate variables because the dimensions do not agree.")},      // -247
    {E("JIX_M_ILLGL_STRING_OP"), E("Operation illegal with strings.")},                                       // -248
    {E("JIX_M_ILLGL_COMPLEX_OP"), E("Operation illegal with complex type.")},                                 // -249
    {E("JIX_M_ILLGL_FLOAT_OP"), E("Operation illegal with floating/double types.")},                          // -250
    {E("JIX_M_MAT_MULT_INCOMPAT"), E("%NOperands of matrix multiply have incompatible dimensions.")},         // -251
    {E("JIX_M_PROGEOF"), E("End of file encountered before end of program.")},                                // -252
    {E("JIX_M_PROGEOF_WARN"), E("End of file encountered before end of program.%Fs")},                        // -253
    {E("JIX_M_CNTOPNFIL"), E("%NError opening file.%Fs")},                                                    // -254
    {E("JIX_M_CANT_CLOSE_FILE"), E("%NError closing file.%Fs")},                                              // -255
    {E("JIX_M_CLOSE_BATCH_FILE"), E("%NPrematurely closing batch file: %Fs.")},                               // -256
    {E("JIX_M_FILE_BADNAME"), E("%NFilename argument must be a scalar string: %s.")},                         // -257
    {E("JIX_M_FILE_ALRDYOPN"), E("%NFile unit is already open.%Fs.")},                                        // -258
    {E("JIX_M_FILE_NOTOPEN"), E("%NFile unit is not open: %d.")},                                             // -259
    {E("JIX_M_FILE_BADUNIT"), E("%NFile unit is not within allowed range: %d.")},                             // -260
    {E("JIX_M_FILE_RESERVED"), E("%NFile unit does not allow this operation.%Fs")},                           // -261
    {E("JIX_M_FILE_NOREAD"), E("%NFile is not open for input.%Fs")},                                          // -262
    {E("JIX_M_FILE_NOWRITE"), E("%NFile is not open for output.%Fs")},                                        // -263
    {E("JIX_M_FILE_NOLUNLEFT"), E("%NAll available logical units are currently in use.")},                    // -264
    {E("JIX_M_FILE_READERR"), E("%NError encountered reading from file.%Fs")},                                // -265
    {E("JIX_M_FILE_WRITERR"), E("%NError encountered writing to file.%Fs")},                                  // -266
    {E("JIX_M_FILE_EOF"), E("%NEnd of file encountered.%Fs")},                                                // -267
    {E("JIX_M_FILE_NEGPOINT"), E("%NNegative position argument not allowed. Position: %Fd,%Fs.")},            // -268
    {E("JIX_M_FILE_BADPOINT"), E("%NError changing file pointer. Position: %Fd,%Fs")},                        // -269
    {E("JIX_M_FILE_NULLNAME"), E("%NNull filename not allowed.")},                                            // -270
    {E("JIX_M_CANT_FLUSH_FILE"), E("%NError flushing file.%Fs")},                                             // -271
    {E("JIX_M_FILE_FREADERR"), E("%NInput conversion error.%Fs")},                                            // -272
    {E("JIX_M_FILE_IOCTLERR"), E("%NFile control operation failed.")},                                        // -273
    {E("JIX_M_FILE_CNTFORMIO"), E("%NFormatted I/O is not allowed with %s files.%Fs")},                       // -274
    {E("JIX_M_FILE_CNTGETSTAT"), E("%NUnable to obtain file status.%Fs")},                                    // -275
    {E("JIX_M_CLOSE_NOT_ALLOWED"), E("%NReserved file cannot be closed in this manner.%Fs")},                 // -276
    {E("JIX_M_FILE_NOTTY"), E("%NOperation is invalid on a terminal.%Fs")},                                   // -277
    {E("JIX_M_FILE_NOGUI"), E("%NOperation is invalid on a GUI interface.%Fs")},                              // -278
    {E("JIX_M_FILE_CNTDELETE"), E("%NUnable to delete file.%Fs")},                                            // -279
    {E("JIX_M_FILE_CNTUNFORMIO"), E("%NUnformatted I/O is not allowed with %s files.%Fs")},                   // -280
    {E("JIX_M_FILE_BADINITNAM"), E("%NBad initial filename: %s.")},                                           // -281
    {E("JIX_M_FILE_NOT64BIT"), E("%NFile does not support 64-bit offsets.")},                                 // -282
    {E("JIX_M_FILE_PATH_TOOLONG"), E("%NFile_Specification argument exceeds maximum %d characters.")},        // -283
    {E("JIX_M_FILE_CMP_NOENDSEEK"), E("%NSeeking from the end of a compressed file is not allowed.%Fs")},     // -284
    {E("JIX_M_FILE_CMP_CNTRANDW"),
     E("%NCompressed files cannot be open for both input and output simultaneously.%Fs")},                   // -285
    {E("JIX_M_FILE_CNTOPNDIR"), E("%NUnable to open directory.%Fs")},                                        // -286
    {E("JIX_M_FILE_NOFMTBUF"), E("%NUnable to perform formatted I/O on unbuffered file.%Fs")},               // -287
    {E("JIX_M_FILE_CNTAPNDTYPE"), E("%NUnable to perform APPEND operation on this type file.%Fs")},          // -288
    {E("JIX_M_FILE_CNTSETEXECBIT"), E("%NUnable to set the execute permission of the file.")},               // -289
    {E("JIX_M_FILE_ZLIB_ERR"), E("%NError in ZLIB compression library - %s.%Fs")},                           // -290
    {E("JIX_M_FILE_GZIP_ERR"), E("%NError in GZIP compression library - %s.%Fs")},                           // -291
    {E("JIX_M_FILE_CNTMKSPARSE"), E("%NUnable to make the file sparse.")},                                   // -292
    {E("JIX_M_FILE_REQSTDIO"), E("%NFile must be opened with the STDIO attribute in this context.%Fs")},     // -293
    {E("JIX_M_FILE_NOXDR"), E("%NOperation is invalid on an XDR file.%Fs")},                                 // -294
    {E("JIX_M_FILE_NOCOMPRESS"), E("%NOperation is invalid on a compressed file.%Fs")},                      // -295
    {E("JIX_M_FILE_SOCKET_OPNERR"), E("%NUnable to make socket.%Fs")},                                       // -296
    {E("JIX_M_FILE_SOCKET_BADHOST"), E("%NUnable to lookup host.%Fs")},                                      // -297
    {E("JIX_M_FILE_SOCKET_CNTCONNECT"), E("%NUnable to connect to host.%Fs")},                               // -298
    {E("JIX_M_FILE_SOCKET_BADPORT"), E("%NUnable to convert port name to numeric value.%Fs")},               // -299
    {E("JIX_M_FILE_NOSOCKET"), E("%NOperation is invalid on a socket.%Fs")},                                 // -300
    {E("JIX_M_FILE_SOCKET_BADPORTNAME"), E("%NSocket port name is not valid.")},                             // -301
    {E("JIX_M_FILE_SOCKET_NULLPORTNAME"), E("%NNull port argument not allowed.")},                           // -302
    {E("JIX_M_FILE_SOCKET_CNTINITWINSOCK"), E("%NUnable to initialize Windows WINSOCK subsystem.%Fs")},      // -303
    {E("JIX_M_FILE_CNTSTDIO"), E("%NThe requested file cannot be opened via Stdio on this platform: %Fs")},  // -304
    {E("JIX_M_FILE_CNTMKDIR"), E("%NUnable to create directory: %s")},                                       // -305
    {E("JIX_M_FILE_CNTSETMODE"), E("%NUnable to set file mode %o. %Fs")},                                    // -306
    {E("JIX_M_FILE_NAMETOOLONG"), E("%NFilename is too long for this operating system: %s.")},               // -307
    {E("JIX_M_FILE_DIRACCESS"), E("%NUnable to access directory: %s")},                                      // -308
    {E("JIX_M_FILE_BADUNCGLOB"),
     E("%NWildcard characters not allowed in host or share segments of Windows UNC file path: %s")},  // -309
    {E("JIX_M_FILE_CNTEXPPATH"),
     E("%NUnable to expand wildcards in file path, or file does not exist: %s")},                   // -310
    {E("JIX_M_IO_BUFTOOBIG"), E("%NInput/Output buffer cannot be expanded beyond %Md bytes.")},     // -311
    {E("JIX_M_FILE_TRUNCATE_BADTYPE"), E("%NUnable to set end of file on this type of file.%Fs")},  // -312
    {E("JIX_M_FILE_TRUNCATE_FAIL"), E("%NUnable to set end of file.%Fs")},                          // -313
    {E("JIX_M_FILE_USROPABORT"), E("%NFile operation aborted on user interrupt.")},                 // -314
    {E("JIX_M_FILE_CP_SAMEFILE"), E("%NSource file must be different from target file.%Fs")},       // -315
    {E("JIX_M_FILE_CP_CNTMMAP"), E("%NUnable to map the file into memory for copying.")},           // -316
    {E("JIX_M_FILE_CNTCPY"), E("Unable to copy file: Source %Fs, Destination %Fs")},                // -317
    {E("JIX_M_FILE_CNTMOVE"), E("Unable to rename file: Source %Fs, Destination %Fs")},             // -318
    {E("JIX_M_FILE_CP_VERBOSEFILE"), E("%NCopied %s to %s (%Fd bytes).")},                          // -319
    {E("JIX_M_FILE_CP_VERBOSEDIR"), E("%NCopied directory %s to %s.")},                             // -320
    {E("JIX_M_FILE_CP_VERBOSESYMLINK"), E("%NCopying a symbolic link.")},                           // -321
    {E("JIX_M_FILE_CP_VERBOSELINK"), E("%NCopying a hard link.")},                                  // -322
    {E("JIX_M_FILE_CP_VERBOSEFIFO"), E("%NCopying a named pipe.")},                                 // -323
    {E("JIX_M_FILE_CP_VERBOSEMOVE"), E("%NMoved %s to %s.")},                                       // -324
    {E("JIX_M_FILE_RM_VERBOSEFILE"), E("%NRemoved file: %s.")},                                     // -325
    {E("JIX_M_FILE_RM_VERBOSEDIR"), E("%NRemoved directory: %s.")},                                 // -326
    {E("JIX_M_FILE_CP_DSTEXISTS"), E("%NDestination file already exists.%Fs.")},                    // -327
    {E("JIX_M_FILE_CP_CNTCREDIR"),
     E("%NCannot create destination. Directory of same name already exists.%Fs.")},                         // -328
    {E("JIX_M_FILE_CP_SRCDIR"), E("%NSource file cannot be directory in non-recursive copy.%Fs")},          // -329
    {E("JIX_M_FILE_CP_REQDIRDST"), E("%NDestination must be a directory.%Fs")},                             // -330
    {E("JIX_M_FILE_CNTREADSYMLINK"), E("%NUnable to read the symbolic link.")},                             // -331
    {E("JIX_M_FILE_CNTLINK"), E("%NUnable to create the hard link.")},                                      // -332
    {E("JIX_M_FILE_CNTSYMLINK"), E("%NUnable to create the symbolic link.")},                               // -333
    {E("JIX_M_FILE_CNTMKFIFO"), E("%NUnable to create the named pipe.")},                                   // -334
    {E("JIX_M_FILE_CNTLINKDIR"), E("%NUnable to create a hard link to a directory.")},                      // -335
    {E("JIX_M_FILE_NORAWIO"), E("%NOperation is invalid on a rawio file.%Fs")},                             // -336
    {E("JIX_M_FILE_F77FILBAD"), E("%NCorrupted f77 unformatted file detected.%s")},                         // -337
    {E("JIX_M_FILE_F77RTOOBIG"), E("%NAttempt to read past end of FORTRAN unformatted file record.%s")},    // -338
    {E("JIX_M_FILE_NOPIPE"), E("%NOperation is invalid on a pipe.%Fs")},                                    // -339
    {E("JIX_M_FILE_CNTRENAME"), E("%NUnable to rename the file.")},                                         // -340
    {E("JIX_M_FILE_CNTPOLL"), E("%NUnable to poll files for input.")},                                      // -341
    {E("JIX_M_FILE_MSWINNOPIPE"), E("%NOperation is invalid on a pipe under Microsoft Windows.%Fs")},       // -342
    {E("JIX_M_FILE_SOCKET_CNTBIND"), E("%NUnable to bind socket.%Fs")},                                     // -343
    {E("JIX_M_FILE_SOCKET_CNTACCEPT"), E("%NUnable to accept on socket.%Fs")},                              // -344
    {E("JIX_M_FILE_SOCKET_CNTLISTEN"), E("%NUnable to set socket to listen mode.%Fs")},                     // -345
    {E("JIX_M_FILE_SOCKET_CNTGETNAM"), E("%NUnable to retreive socket name.%Fs")},                          // -346
    {E("JIX_M_FILE_REQSOCKLISTEN"), E("%NFile must be a socket in listener mode.%Fs")},                     // -347
    {E("JIX_M_FMT_NOOPAR"), E("'(' expected.")},                                                            // -348
    {E("JIX_M_FMT_UNEXEOF"), E("Unexpected end of format.")},                                               // -349
    {E("JIX_M_FMT_EXCOMMA"), E("Extra comma(s) in format.")},                                               // -350
    {E("JIX_M_FMT_NOSEP"), E("Expected comma or slash.")},                                                  // -351
    {E("JIX_M_FMT_NOCOMMA"), E("Comma expected.")},                                                         // -352
    {E("JIX_M_FMT_BADTEXT"), E("Unexpected text in format.")},                                              // -353
    {E("JIX_M_FMT_TEXTLEFT"), E("Unexpected text at end of format.")},                                      // -354
    {E("JIX_M_FMT_RNG"), E("Value is out of allowed range (%Md - %Md).")},                                  // -355
    {E("JIX_M_FMT_RNGMIN"), E("Value must be greater or equal to %Md.")},                                   // -356
    {E("JIX_M_FMT_NOREPALL"), E("Repetition count not allowed with \"%s\".")},                              // -357
    {E("JIX_M_FMT_EXINT"), E("Expected integer value.")},                                                   // -358
    {E("JIX_M_FMT_SHRTHFLD"), E("Not enough characters in Hollerith field.")},                              // -359
    {E("JIX_M_FMT_TOOCOMP"), E("Format has too many elements. Re-write as multiple I/O statements.")},      // -360
    {E("JIX_M_FMT_LOOP"), E("Infinite format loop detected.")},                                             // -361
    {E("JIX_M_FMT_EOR"), E("End of input record encountered on file unit: %d.")},                           // -362
    {E("JIX_M_FMT_DATAMIS"), E("Unable to apply format code %s to input: \"%s\".")},                        // -363
    {E("JIX_M_FMT_EXFLAG"), E("Extra flag character (%s) in format.")},                                     // -364
    {E("JIX_M_STRING_TOO_LONG"), E("%NString too long: %s.")},                                              // -365
    {E("JIX_M_STRING_FMTTOOMANY"), E("%NFormat has more conversions than can be processed.")},              // -366
    {E("JIX_M_READS_EOF"), E("%NEnd of input data encountered: %s")},                                       // -367
    {E("JIX_M_FMT_NOTINDATE"), E("Format code not allowed within a date specification: \"%s\".")},          // -368
    {E("JIX_M_FMT_ONLYINDATE"), E("Format code only allowed within a date specification: \"%s\".")},        // -369
    {E("JIX_M_CAL_CNTGETJULTIME"), E("%NUnable to obtain the current date and time.")},                     // -370
    {E("JIX_M_CAL_NOJULYR0"), E("Calendar year 0 does not exist.")},                                        // -371
    {E("JIX_M_CHILDPROCERR"), E("%NUnable to wait for the child process.")},                                // -372
    {E("JIX_M_CNTGETHNAM"), E("%NUnable to obtain the host name.")},                                        // -373
    {E("JIX_M_CHILD_CNTSPAWN"), E("%NUnable to start the child process: %s.")},                             // -374
    {E("JIX_M_CNTGETWD"), E("Unable to get working directory.")},                                           // -375
    {E("JIX_M_CHILD_WAITERR"), E("%NError waiting for the child process.")},                                // -376
    {E("JIX_M_PIPE_OPNERR"), E("%NUnable to open the pipe.")},                                              // -377
    {E("JIX_M_FACILITY_UNAVAILABLE"), E("%NThis facility is not available on this platform.")},             // -378
    {E("JIX_M_PATH_TOOMANY"), E("Too many elements in !PATH. Not adding: %s")},                             // -379
    {E("JIX_M_BADIOCTL"), E("%NDevice control request failed.")},                                           // -380
    {E("JIX_M_FORK_FAILED"), E("%NUnable to create a child process.")},                                     // -381
    {E("JIX_M_CNTGETPID"), E("%NUnable to obtain the process ID.")},                                        // -382
    {E("JIX_M_CNTGETPGRPS"), E("%NUnable to obtain the process group list.")},                              // -383
    {E("JIX_M_CHILDPROCINTKILL"), E("%NChild process was killed by an interrupt.")},                        // -384
    {E("JIX_M_CHILDPROCINTATTEMPTKILL"), E("%NAttempting to kill the child process after an interrupt.")},  // -385
    {E("JIX_M_CHILDCNTGETOUTPUT"), E("%NUnable to read the output of the child process.")},                 // -386
    {E("JIX_M_UNKNOWNUSER"), E("%NUser name is not known to the system.")},                                 // -387
    {E("JIX_M_NOUSRTILDE"), E("%N: ~user form of tilde expansion only supported under Unix: ~%s")},         // -388
    {E("JIX_M_ENVVARBADSUB"), E("%NBad environment variable substitution syntax.")},                        // -389
    {E("JIX_M_DYNAMIC_LINKER"), E("%NError in dynamic linking: %s.")},                                      // -390
    {E("JIX_M_CALLEXT_ARGTOOBIG"), E("%NArgument %d is too large to be passed by value.")},                 // -391
    {E("JIX_M_DLINK_UNLOADERR"), E("%NUnable to unload the shareable library: %s.")},                       // -392
    {E("JIX_M_DLINK_AGPATHTOOLONG"), E("%NPath of the generated glue file is too long.")},                  // -393
    {E("JIX_M_DLINKCE_BLTINGLU"), E("%NBuilding the glue code for the external call.")},                    // -394
    {E("JIX_M_DLINKCE_EXTGLUFND"), E("%NUsing the existing glue code for the external call.")},             // -395
    {E("JIX_M_DLINKCE_NEWGLUFND"), E("%NUsing newly built glue code for the external call.")},              // -396
    {E("JIX_M_DLINKCE_GLUNOTFND"), E("%NGlue code for the external call was not found.")},                  // -397
    {E("JIX_M_DLINKCE_WRTGLUCODE"), E("%NUnable to write the glue code for the external call.")},           // -398
    {E("JIX_M_DLINKCC_WRTBLDSCRIPT"), E("%NUnable to write the build script for the shareable library.")},  // -399
    {E("JIX_M_DLINKCC_RUNBLDSCRIPT"), E("%NCommand failed while building a shareable library: %s.")},       // -400
    {E("JIX_M_DLINK_AGNAMETOOLONG"), E("%NName of the generated glue file is too long.")},                  // -401
    {E("JIX_M_DLINKCC_WRTEXPORT"), E("%NUnable to write the list of exported names: %s.")},                 // -402
    {E("JIX_M_ADDRTNMISMATCH"), E("Re-definition of routine %s is incompatible with original.")},           // -403
    {E("JIX_M_DLM_RTNBEFOREMOD"),
     E("%s on line %d comes before the MODULE line of dynamically loadable module definition file: %s.")},  // -404
    {E("JIX_M_DLM_NOMODULE"), E("Dynamically loadable module definition file has no MODULE line: %s.")},    // -405
    {E("JIX_M_DLM_OK"), E("Loaded DLM: %s.")},                                                              // -406
    {E("JIX_M_DLM_NORTN"), E("Dynamically loadable module %s failed to define routine: %s.")},              // -407
    {E("JIX_M_DLM_FAIL"), E("Dynamically loadable module failed to load: %s.")},                            // -408
    {E("JIX_M_DLM_NOSUCHMOD"), E("%NModule is not known.")},                                                // -409
    {E("JIX_M_DLM_DUPRTN"), E("Duplicate definition of %s in a dynamically loadable module definition.")},  // -410
    {E("JIX_M_DLM_ERREXIT"), E("%NModule exited with an error.")},                                          // -411
    {E("JIX_M_DLM_SYNTAX"),
     E("Unknown directive \"%s\" on line %d of dynamically loadable module definition file: %s.")},  // -412
    {E("JIX_M_DLM_ONLYONE"),
     E("Only one %s line is allowed: line %d of dynamically loadable module definition file: %s.")},  // -413
    {E("JIX_M_DLM_SYNTAX2"),
     E("Unexpected \"%s\" on line %d of dynamically loadable module definition file: %s.")},  // -414
    {E("JIX_M_DLM_ARGREQ"),
     E("%s needs more arguments: line %d of dynamically loadable module definition file: %s.")},  // -415
    {E("JIX_M_DLM_BADCHECK"),
     E("Checksum does not match the contents of dynamically loadable module definition file: %s.")},  // -416
    {E("JIX_M_DLM_STRUCTBEFOREMOD"),
     E("%s on line %d comes before the MODULE line of dynamically loadable module definition file: %s.")},  // -417
    {E("JIX_M_DLM_NOSTRUCT"), E("Dynamically loadable module %s failed to define structure: %s.")},         // -418
    {E("JIX_M_DLM_DUPSTRUCT"),
     E("Dynamically loadable module %s defines a structure that exists already: %s.")},                     // -419
    {E("JIX_M_DLM_UNAVAILABLE"), E("%NDynamically loadable module is unavailable on this platform: %s.")},  // -420
    {E("JIX_M_MSGBLK_NOSUCHBLOCK"), E("Attempt to reference unknown message block: %s.")},                  // -421
    {E("JIX_M_MSGBLK_DUP"), E("Attempt to install an existing message block: %s.")},                        // -422
    {E("JIX_M_MSGBLK_NOERR"), E("Message block %s does not contain specified error: %s.")},                 // -423
    {E("JIX_M_SR_BADSAVFIL"), E("%NNot a valid save file: %s.")},                                           // -424
    {E("JIX_M_SR_TRUNC"), E("%NTruncated save file, restored as much as possible: %s.")},                   // -425
    {E("JIX_M_SR_BADMAGIC"), E("%NUnexpected item code found in save file.")},                              // -426
    {E("JIX_M_SR_UNDEF"), E("%NUndefined item not saved: %s.")},                                            // -427
    {E("JIX_M_SR_MAINONLY"), E("%NSave and restore can only be used at the main program level.")},          // -428
    {E("JIX_M_SR_SAVE"), E("%NSaved %s: %s.")},                                                             // -429
    {E("JIX_M_SR_RESTORE"), E("%NRestored %s: %s.")},                                                       // -430
    {E("JIX_M_SR_RABORT"), E("%NUnable to continue restore operation.")},                                   // -431
    {E("JIX_M_SR_ALIAS"),
     E("%N%s not placed in common block %s because it would alias existing definition for %s.")},           // -432
    {E("JIX_M_SR_STRABORT"), E("%NStructure not restored due to conflict with existing definition: %s.")},  // -433
    {E("JIX_M_SR_SYSVCON"), E("%NRead only system defined system variable not restored: %s.")},             // -434
    {E("JIX_M_SR_BADVERSION"), E("%NObsolete SAVE/RESTORE file: %s.")},                                     // -435
    {E("JIX_M_SR_MISTAGTYP"),
     E("%NUnable to restore structure, tag type disagrees with existing definition: %s.")},  // -436
    {E("JIX_M_SR_MISTAGNAM"),
     E("%NTag names disagree. Using original definition: %s(restored) -> %s(existing).")},  // -437
    {E("JIX_M_SR_READINFO"), E("%NSave file written by %s@%s, %s.")},                       // -438
    {E("JIX_M_SR_VMSONLYFILE"), E("%NVMS-only SAVE/RESTORE file: %s.")},                    // -439
    {E("JIX_M_SR_TYPE"), E("%N%s SAVE/RESTORE file.")},                                     // -440
    {E("JIX_M_SR_PRO_ACTIVE"), E("%NProcedure %s can't be restored while active.")},        // -441
    {E("JIX_M_SR_PRO_BADVER"), E("%NProcedures can't be restored from old versions.")},     // -442
    {E("JIX_M_SR_READJIXINFO"), E("%N%s version %s (%s, %s).")},                            // -443
    {E("JIX_M_SR_PRO_BADVER_NAME"),
     E("%NIncompatible saved routine from old version not restored: %s.\nData from save files can be restored by "
       "any subsequent JIX version, but saved routines are only restorable by the JIX version that wrote the file "
       "and subsequent versions that have compatible internal pcode. Please re-compile your source code with this "
       "version of JIX. More information is available in the documentation for RESTORE.")},  // -444
    {E("JIX_M_SR_RESTOREAS"), E("%NRestored %s %s as %s.")},                                 // -445
    {E("JIX_M_SR_NONAMEVAR"), E("%NUnable to save variable with no name: %s.")},             // -446
    {E("JIX_M_SR_RSABADSTRUCT"),
     E("%NRelaxed structure assignment definition for %s lacks the ignore refcnt flag.")},  // -447
    {E("JIX_M_SR_RSADONE"),
     E("%NRecovering incompatible definition of structure %s using relaxed structure assignment rules.")},  // -448
    {E("JIX_M_SR_32BITLIMIT"), E("%NSave file exceeds the limit of a 32-bit file.")},                       // -449
    {E("JIX_M_SR_64ARRTOOBIG"), E("%NArray is too large for the save file format.")},                       // -450
    {E("JIX_M_SR_64STRUCTTOOBIG"), E("%NStructure is too large for the save file format.")},                // -451
    {E("JIX_M_SR_STRINGTOOLONG"), E("%NString is too long for the save file format.")},                     // -452
    {E("JIX_M_SR_PRO_BADVER_BACKTOTHEFUTURE"),
     E("%NIncompatible saved routine written by JIX version newer than this one not restored: %s")},  // -453
    {E("JIX_M_WATERSHED_OVERFLOW"),
     E("%NResult has more regions than can fit in INT.  Use the LONG flag.")},                             // -454
    {E("JIX_M_SR_USERDESC"), E("%NDescription: %s.")},                                                     // -455
    {E("JIX_M_SR_NOTINFILE"), E("%N%s not found in save file: %s")},                                       // -456
    {E("JIX_M_SR_MTIMECNG"), E("%NSavefile modification time changed, content change possible: %s")},      // -457
    {E("JIX_M_SR_HEAPVARWRGTYPE"), E("%NAttempt to restore %s heap variable as %s: %s")},                  // -458
    {E("JIX_M_STRPUT_BADDST"), E("%NDestination argument must be a named variable.")},                     // -459
    {E("JIX_M_HISTO_BADBIN"), E("%NIllegal binsize or max/min.")},                                         // -460
    {E("JIX_M_SMOOTH_BADWIDTH"), E("%NWidth must be nonnegative and smaller than array dimensions: %s")},  // -461
    {E("JIX_M_INCOMPAT_DIM"), E("%NIncompatible dimensions for %s.")},                                     // -462
    {E("JIX_M_SETPLOT_NO_DEV"), E("Graphics device not available: %s.")},                                  // -463
    {E("JIX_M_CNTWAITNEG"), E("%NWait time cannot be negative.")},                                         // -464
    {E("JIX_M_KBNOTTTY"), E("%NKeyboard input is not a terminal.")},                                       // -465
    {E("JIX_M_EXECUTE_BADFRAME"), E("%NEXECUTE cannot run in this calling context.")},                     // -466
    {E("JIX_M_EXECUTE_NODELVAR"), E("%NVariables cannot be deleted from within EXECUTE.")},                // -467
    {E("JIX_M_MEDIAN_WIDBAD"), E("%NWidth must be > 1, and < dimensions: %s.")},                           // -468
    {E("JIX_M_ARRAY_MUSTBESQ"), E("%NInput must be a square matrix: %s.")},                                // -469
    {E("JIX_M_POLY2D_COEFFSIZE"), E("%NCoefficient arrays must have (degree+1)^%d elements")},             // -470
    {E("JIX_M_POLYFILL_BADXY"), E("%NX and Y vectors not same size")},                                     // -471
    {E("JIX_M_POLYFILL_BADN"), E("%NNot enough valid and unique points specified.")},                      // -472
    {E("JIX_M_SETKEY_BADKEY"), E("%NNot a valid function key: %s.")},                                      // -473
    {E("JIX_M_ARRAY_BADTYPE"), E("%NInvalid type specified for result.")},                                 // -474
    {E("JIX_M_CNTSRF_INCOMPAT"), E("%NX, Y, or Z array dimensions are incompatible")},                     // -475
    {E("JIX_M_CNTCNGDIR"), E("%NUnable to change current directory to %s.")},                              // -476
    {E("JIX_M_CALL_U_NOKEYWORD"), E("%NKeywords cannot be passed to this routine.")},                      // -477
    {E("JIX_M_CALLRTN_CNTCALLMETHOD"), E("%NUnable to call a method of an object this way.")},             // -478
    {E("JIX_M_POLYFILLV_N"), E("%NNo points in polygon")},                                                 // -479
    {E("JIX_M_INTERP_BADPARM"), E("%NNumber of parameters must agree with dimensions of argument.")},      // -480
    {E("JIX_M_INTERP_COORDARRLEN"), E("%NCoordinate arrays must have same length if Grid not set.")},      // -481
    {E("JIX_M_POINTS_COLINEAR"), E("%NPoints are co-linear, no solution.")},                               // -482
    {E("JIX_M_TRIANG_COLINEAR"), E("%NAll points co-linear.")},                                            // -483
    {E("JIX_M_MORPH_BADDIM"), E("%NStructure's dimensions are incompatible with image's.")},               // -484
    {E("JIX_M_MORPH_BADPT"), E("%NPRESERVE_TYPE valid only with BYTE, UINT, and ULONG.")},                 // -485
    {E("JIX_M_MORPH_SAME"), E("%NStructure's dimensions are incompatible with values.")},                  // -486
    {E("JIX_M_CONTOUR_SPLFEATSUPERCEED"),
     E("%NSpline feature superseeded by MIN_CURVE_SURF library function.")},      // -487
    {E("JIX_M_REPINPL_A3RANGE"), E("%ND1 (3rd) argument is out of range: %s.")},  // -488
    {E("JIX_M_REPINPL_A4DIM"), E("%NLoc1 (4th) argument must have the same number of elements as the dimensions of "
                                 "the X (1st) argument: %s.")},                                            // -489
    {E("JIX_M_REPINPL_A4RANGE"), E("%NLoc1 (4th) argument is out of range: %s.")},                         // -490
    {E("JIX_M_REPINPL_A5RANGE"), E("%ND2 (5th) argument must be in range (0 < D2 <= num_dims(X)): %s.")},  // -491
    {E("JIX_M_REPINPL_A6TOOMANYELTS"), E("%NToo many elements in Range (6th) argument: %s.")},             // -492
    {E("JIX_M_GRG2_BADBND"), E("%NThe Xbnd (2nd) and Gbnd (3rd) arguments must have twice the number of data "
                               "elements as the X (1st) argument.")},                                    // -493
    {E("JIX_M_ODE_ERROR"), E("%N%s")},                                                                   // -494
    {E("JIX_M_INTERP_NO_CUBIC_3D"), E("%N Cubic interpolation not supported with 3D.  Using linear.")},  // -495
    {E("JIX_M_CBTOUSRRTN_RSLTNELTS"),
     E("%NThe result from the %s callback function contains %d data elements. %d were expected.")},  // -496
    {E("JIX_M_STRING_REGEXERR"), E("%NError processing regular expression: %s\n%s")},                // -497
    {E("JIX_M_RESTOOMANYDIMS"), E("%NResult has too many dimensions.")},                             // -498
    {E("JIX_M_STRMID_BADSTRIDE"),
     E("%NStarting offset and Length arguments have incompatible first dimension.")},  // -499
    {E("JIX_M_STRSPLIT_ESCPATCONF"),
     E("%NThe ESCAPE keyword cannot contain characters found in the Pattern argument.")},  // -500
    {E("JIX_M_FIX_STRNOOFFSET"),
     E("%NThe Offset and Dimension arguments are not allowed when converting to string type.")},          // -501
    {E("JIX_M_ICBADAUXDIM"), E("%NAUXDATA_IN dimensions incompatible with input data.")},                 // -502
    {E("JIX_M_ICAUXINOUT"), E("%NAUXDATA_IN and AUXDATA_OUT must be used together.")},                    // -503
    {E("JIX_M_HELP_JIXDEKEYS"), E("%NHelp on the development environment keys is not available.")},       // -504
    {E("JIX_M_HOUGHRADON_BACKMISS"), E("%NRHO and THETA must be specified for backprojection.")},         // -505
    {E("JIX_M_HOUGHRADON_INCOMPAT"), E("%NARRAY, RHO, or THETA dimensions are incompatible.")},           // -506
    {E("JIX_M_SORT_REQ64"), E("%NArray is too large to sort with 32-bit indices; use 64-bit indices.")},  // -507
    {E("JIX_M_LABEL_REGION_OVERFLOW"),
     E("%NResult has more regions than can fit in UINT.  Use the ULONG flag.")},                              // -508
    {E("JIX_M_RANDOM_BADSEED"), E("%NSeed argument is corrupt.")},                                            // -509
    {E("JIX_M_BADCONVERGE"), E("%NAlgorithm failed to converge.")},                                           // -510
    {E("JIX_M_CNTSHOWSPLSH"), E("%NUnable to show the start-up screen.")},                                    // -511
    {E("JIX_M_ARGS_NONNEG"), E("%NArguments must be greater than or equal to zero.")},                        // -512
    {E("JIX_M_ARG2_NONNEG"), E("%NSecond argument must be greater than or equal to zero.")},                  // -513
    {E("JIX_M_GCTP_BADPROJ"), E("%NGCTP projection index %d out of range.")},                                 // -514
    {E("JIX_M_GCTP_BADINIT"), E("%NGCTP projection index %d not initialized.")},                              // -515
    {E("JIX_M_GCTP_ERROR"), E("GCTP Library: %s: %s.")},                                                      // -516
    {E("JIX_M_SPHERTRIANGFAIL"), E("%NSpherical triangulation failed.")},                                     // -517
    {E("JIX_M_DLGPICK_FILTERDIM"), E("%NFilter must be a one dimensional or [N,2] string array.")},           // -518
    {E("JIX_M_TOTAL_DIMARG"), E("%NDimension argument must be from 0 to %d.")},                               // -519
    {E("JIX_M_POLYFILLV_OVERFLOW"), E("%NResult requires more elements than can be addressed in memory.")},   // -520
    {E("JIX_M_JIXNOTIFY_BADID"), E("%NNotification identifier is not valid.")},                               // -521
    {E("JIX_M_JIXNOTIFY_UNSUPPORTED_DATATYPE"), E("%NData type is not supported for notifications.")},        // -522
    {E("JIX_M_HASHVAR_BADARRAYDIMS"), E("%NHash arrays cannot have these dimensions.")},                      // -523
    {E("JIX_M_GRID_NOCMPSMOOTH"), E("%NSmooth gridding doesn't work for complex type.")},                     // -524
    {E("JIX_M_GRID_BADTRIDIM"), E("%NArray of triangles incorrectly dimensioned.")},                          // -525
    {E("JIX_M_GRID_COORDBNDS"), E("%NInconsistent coordinate bounds.")},                                      // -526
    {E("JIX_M_GRID_SPMUSTBEPOS"), E("%NGrid spacing must be positive.")},                                     // -527
    {E("JIX_M_GRID3_RANGEERR"), E("%Nn, nq, nw, or nr are out of range.")},                                   // -528
    {E("JIX_M_GRID3_DUPNODES"), E("%Nduplicate nodes encountered.")},                                         // -529
    {E("JIX_M_GRID3_BADMATRIX"), E("%NIll-conditioned matrix or all nodes co-planar.")},                      // -530
    {E("JIX_M_XDR_MEMERR"), E("%NOut of memory while encoding or decoding portable data.")},                  // -531
    {E("JIX_M_XDR_CNTRANDW"), E("%NXDR files cannot be open for both input and output simultaneously.%Fs")},  // -532
    {E("JIX_M_XDR_CNTOPN"), E("%NUnable to open and XDR stream for file.%Fs")},                               // -533
    {E("JIX_M_XDR_BADPOINT"), E("%NUnable to position XDR stream. Position: %Fd,%Fs")},                       // -534
    {E("JIX_M_XDR_IOFAIL"), E("%NFailed XDR Input/Output operation.%Fs.")},                                   // -535
    {E("JIX_M_WINDOW_BADNUM"), E("%NWindow number %d out of range or no more windows")},                      // -536
    {E("JIX_M_NOGRAPHICS"), E("%NNo graphics device defined.")},                                              // -537
    {E("JIX_M_NOROUTINE"), E("%NRoutine is not defined for current graphics device.")},                       // -538
    {E("JIX_M_WINDOW_CLOSED"), E("%NWindow is closed and unavailable.")},                                     // -539
    {E("JIX_M_GRAPHICS_NOINIT"), E("%NError initializing graphics device %s.")},                              // -540
    {E("JIX_M_ILLGL_FONT"), E("%NNo such font: %d")},                                                         // -541
    {E("JIX_M_HERSH_ERR"), E("%NError using Hershey characters: %s.")},                                       // -542
    {E("JIX_M_PLOT_TRUNC"), E("%NPlot data truncated.")},                                                     // -543
    {E("JIX_M_PLOT_INFINITE"), E("%NWarning: Infinite plot range.")},                                         // -544
    {E("JIX_M_PLOT_PSYMBAD"), E("%NPSYM (plotting symbol) out of range")},                                    // -545
    {E("JIX_M_PLOTS_BADDIM"), E("%NWhen only 1 param, dims must be (2,n) or (3,n)")},                         // -546
    {E("JIX_M_TV_CNTREAD"), E("%NUnable to read from current device: %s.")},                                  // -547
    {E("JIX_M_POLYSHADE_ERR"), E("%N%s.")},                                                                   // -548
    {E("JIX_M_PLOT_NOUSERSYM"), E("%NNo user symbol defined.")},                                              // -549
    {E("JIX_M_PLOT_XYARRDIM"), E("%N(X,Y) array must be (2,N).")},                                            // -550
    {E("JIX_M_PLOT_SAMENUMPNTS"), E("%NX & Y arrays must have same number of points.")},                      // -551
    {E("JIX_M_PLOT_NUMPNTS"), E("%NNumber of points must be between 2 and MAX.")},                            // -552
    {E("JIX_M_SHADE_BADSHADES"), E("%NShade array too short.")},                                              // -553
    {E("JIX_M_SHADE_COUNT"), E("%N%d Polygons, %d Vertices")},                                                // -554
    {E("JIX_M_CONTOUR_BADORDER"), E("%NContour levels must be in increasing order.")},                        // -555
    {E("JIX_M_CNTLDFONT"), E("%NRequested font does not exist: %s.")},                                        // -556
    {E("JIX_M_WINDOW_BAD"), E("%NWindow does not exist: %d.")},                                               // -557
    {E("JIX_M_WINDOW_NOPIXMAP"), E("%NOperation invalid on pixmap window: %d.")},                             // -558
    {E("JIX_M_GRAPHICS_NOOP"), E("%N%s not supported for %s device.")},                                       // -559
    {E("JIX_M_NO_DATA_COORDS"), E("%NData coordinate system not established.")},                              // -560
    {E("JIX_M_BAD_PERSPECTIVE"), E("%NIllegal 3D transformation.")},                                          // -561
    {E("JIX_M_NO_WORDS"), E("%NDevice can not transfer 16 bit pixels.")},                                     // -562
    {E("JIX_M_WINDOW_CNTICONIFY"), E("%NUnable to minimize the window.")},                                    // -563
    {E("JIX_M_GRAPHICS_CNTMKWINORPIX"), E("%NUnable to create new window or pixmap.")},                       // -564
    {E("JIX_M_GRAPHICS_CNTMKPIXMAP"), E("%NUnable to create pixmap.")},                                       // -565
    {E("JIX_M_GRAPHICS_CNTMKWINDOW"), E("%NUnable to create window.")},                                       // -566
    {E("JIX_M_Z_NOTACTIVE"), E("%NZ depth buffer not active.")},                                              // -567
    {E("JIX_M_Z_BYTES"), E("%NZ depth buffer contains bytes.")},                                              // -568
    {E("JIX_M_Z_WORDS"), E("%NZ depth buffer contains words.")},                                              // -569
    {E("JIX_M_COLORMODEL_MISMATCH"), E("%NColor model does not match that of the device.")},                  // -570
    {E("JIX_M_INVALCOLOR"), E("%NInvalid internal color.")},                                                  // -571
    {E("JIX_M_NOTCLASS"), E("%NArgument %s should be of class type %s")},                                     // -572
    {E("JIX_M_CLR_OUTOFRANGE"), E("%NGiven color index out of palette range.")},                              // -573
    {E("JIX_M_AXIS_ZERORANGE"), E("%NData range for axis has zero length.")},                                 // -574
    {E("JIX_M_NO_FONTMETRICS"), E("%NError loading font metrics for font %s.")},                              // -575
    {E("JIX_M_BAD_FONTFORMAT"), E("%NUnsupported %s format for %s fonts.")},                                  // -576
    {E("JIX_M_BAD_FONTSTATUS"), E("%NA valid %s font has not been successfully loaded.")},                    // -577
    {E("JIX_M_GR1_DEF_DISPLAY"), E("%NUsing the default display.")},                                          // -578
    {E("JIX_M_GMTRX_STACKOVRFLOW"), E("%NToo many matrices pushed on stack.")},                               // -579
    {E("JIX_M_GMTRX_STACKUNDFLOW"), E("%NMatrix stack has only a single entry; unable to pop.")},             // -580
    {E("JIX_M_GMTRX_LRFRUSTEQ"), E("%NThe left and right frustum values must not be equal.")},                // -581
    {E("JIX_M_GMTRX_TBFRUSTEQ"), E("%NThe top and bottom frustum values must not be equal.")},                // -582
    {E("JIX_M_GMTRX_NFFRUSTEQ"), E("%NThe near and far frustum values must not be equal.")},                  // -583
    {E("JIX_M_GMTRX_LRVWVOLEQ"), E("%NThe left and right view volume values must not be equal.")},            // -584
    {E("JIX_M_GMTRX_TPVWVOLEQ"), E("%NThe top and bottom view volume values must not be equal.")},            // -585
    {E("JIX_M_GMTRX_NFVWVOLEQ"), E("%NThe near and far view volume values must not be equal or too near each other "
                                   "relative to the eyepoint.")},                                        // -586
    {E("JIX_M_BADWINDOWSIZE"), E("Bad window size. X and Y size must be greater than 0")},               // -587
    {E("JIX_M_BAD_FONTMODIFIER"), E("%NIgnoring unsupported font modifier: %s.")},                       // -588
    {E("JIX_M_GR1_AXISLOGTIME"), E("%NLOG setting ignored for Date/Time TICKUNITS.")},                   // -589
    {E("JIX_M_AXIS_BADTICKUNIT"), E("Unable to accommodate requested TICKUNITS for given data range")},  // -590
    {E("JIX_M_PS_NOSUCHFONT"), E("Requested PostScript font does not exist. Using %s.")},                // -591
    {E("JIX_M_PS_TOOMANYVERT"),
     E("Number of Polygon vertices exceeds limit for some PostScript printers.")},                       // -592
    {E("JIX_M_PS_BADPROLOG"), E("PostScript Prolog file version mismatch.")},                            // -593
    {E("JIX_M_PS_NOSUCHAFM"), E("%NUnable to find PostScript font metric file: %s.")},                   // -594
    {E("JIX_M_PS_BADFONTIDX"), E("%NFont index out of allowed range (3 <= index <= 20).")},              // -595
    {E("JIX_M_BADHERSHCH"), E("%NInvalid graphtext command: ...%s")},                                    // -596
    {E("JIX_M_PS_TOOMANYSAV"), E("%NToo many saves in PostScript text: %s")},                            // -597
    {E("JIX_M_PS_RWITHOUTS"), E("%NRestore command has no matching previous save: ...%s")},              // -598
    {E("JIX_M_PS_PRENEEDSENCAP"), E("%NPostScript preview incompatible without encapsulated mode.")},    // -599
    {E("JIX_M_PS_PRENOMULTPAG"), E("%NPostScript preview incompatible with multiple pages.")},           // -600
    {E("JIX_M_PDF_GENERIC"), E("%NError in PDF creation: %s")},                                          // -601
    {E("JIX_M_PDF_NEWFAIL"), E("Error initializing PDF document.")},                                     // -602
    {E("JIX_M_PDF_CANTEMBED"), E("%NFont doesn't allow embedding in PDF: %s")},                          // -603
    {E("JIX_M_PDF_NOPAGES"), E("PDF document contains no pages.")},                                      // -604
    {E("JIX_M_TEK_GINBAD"), E("%NGraphics input from the terminal is not valid.")},                      // -605
    {E("JIX_M_TEK_NOTTY"), E("%NGraphics terminal output requires a terminal.")},                        // -606
    {E("JIX_M_TEK_NO4100"), E("%NOperation requires a 4100-series graphics terminal.")},                 // -607
    {E("JIX_M_TEK_NUMCOLORS"), E("%NNumber of terminal colors is not valid.")},                          // -608
    {E("JIX_M_X_CNTOPNDISP"), E("%NUnable to open the display.")},                                       // -609
    {E("JIX_M_X_CNTOPENGR1DISP"), E("%NUnable to open the display for direct graphics.")},               // -610
    {E("JIX_M_X_CONNFAIL"), E("%NConnection to the display was lost.")},                                 // -611
    {E("JIX_M_X_CNTALLOCCOL"), E("%NUnable to allocate a color on the display.")},                       // -612
    {E("JIX_M_X_MENUTOOBIG"), E("%NMenu has too many items to show.")},                                  // -613
    {E("JIX_M_X_PROTOERR"), E("%NDisplay protocol error.")},                                             // -614
    {E("JIX_M_X_RSRCERR"), E("%NDisplay resource error.")},                                              // -615
    {E("JIX_M_X_DNTSUPVISUAL"), E("%NDisplay does not support the requested visual.")},                  // -616
    {E("JIX_M_X_BADRESOURCE"), E("%NDisplay resource value is not valid.")},                             // -617
    {E("JIX_M_X_BACKINGFAIL"), E("%NUnable to provide backing store for the window.")},                  // -618
    {E("JIX_M_X_INITFAILURE"), E("%NUnable to initialize the window system.")},                          // -619
    {E("JIX_M_X_DISPADDFAIL"), E("%NUnable to add the display.")},                                       // -620
    {E("JIX_M_X_BADSCREENNUM"), E("%NScreen number is not valid for this display.")},                    // -621
    {E("JIX_M_X_GR2_BADCTX"), E("%NGraphics context of the window is not valid.")},                      // -622
    {E("JIX_M_X_GR2_BADRETAIN"), E("%NRetained backing for the window is not valid.")},                  // -623
    {E("JIX_M_X_CNTLOADCOLORS"), E("%NUnable to load the color table on the display.")},                 // -624
    {E("JIX_M_X_DRAWTOOBIG"), E("%NDrawing area is too large for the display.")},                        // -625
    {E("JIX_M_X_SYNCMODE"), E("%NDisplay is running in synchronous mode.")},                             // -626
    {E("JIX_M_CGM_NOCOLORMAP"), E("%NWarning - No colormap has been loaded into CGM driver.")},          // -627
    {E("JIX_M_CGM_CNTCNGOFILENCOD"), E("%NEncoding type cannot be changed on open CGM file.")},          // -628
    {E("JIX_M_MSWIN_ERR"), E("%NMicrosoft Windows Error: %s.")},                                         // -629
    {E("JIX_M_WIN_NOWRITEMASK"), E("%NWrite-masking unavailable for this operation.")},                  // -630
    {E("JIX_M_WIN_DRAWTOOBIG"), E("%NWidth and Height must be less than 32000.")},                       // -631
    {E("JIX_M_WIN_TVERR"), E("%NAn error has occurred.  Unable to complete command.")},                  // -632
    {E("JIX_M_WIN_CNTBYPASSTVECT"), E("%NBypassing translation vector not supported.")},                 // -633
    {E("JIX_M_WIN_CNTDECOM"), E("%NNot a true color device, unable to set DECOMPOSED.")},                // -634
    {E("JIX_M_WIN_NOPRINTER"), E("%NNo printer currently connected.")},                                  // -635
    {E("JIX_M_WIN_CNTSETUPPRINTER"), E("%NUnable to setup printer.")},                                   // -636
    {E("JIX_M_WIN_NOPRINTPASSTH"), E("%NPASSTHROUGH function not supported by printer.")},               // -637
    {E("JIX_M_DDE_FAIL"), E("%NDDE failure: %s.")},                                                      // -638
    {E("JIX_M_OBJ_BRIDGE_CNTADDMETHOD"), E("%NUnable to add method routine: %s.")},                      // -639
    {E("JIX_M_OBJ_BRIDGE_CNTCALLMETHOD"), E("%NUnable to call method %s.")},                             // -640
    {E("JIX_M_OBJ_BRIDGE_CNTCALLARGERR"), E("%NUnable to call method %s. Error with parameter %d.")},    // -641
    {E("JIX_M_OBJ_BRIDGE_NOSUCHMETHOD"), E("%NNo such method for this object: %s.")},                    // -642
    {E("JIX_M_OBJ_BRIDGE_DISPATCHERR"), E("%NError dispatching method.")},                               // -643
    {E("JIX_M_OBJ_BRIDGE_KEYWORD"), E("%NKeyword parameters required.")},                                // -644
    {E("JIX_M_OBJ_BRIDGE_PROPPARAMS"), E("%NOnly one keyword accepted when passing arguments.")},        // -645
    {E("JIX_M_OBJ_BRIDGE_CNTSAVE"), E("%NAttempt to save %s bridge object: %s.")},                       // -646
    {E("JIX_M_OBJ_BRIDGE_CNTCALLPROPERTY"), E("%NUnable to access property %s.")},                       // -647
    {E("JIX_M_OBJ_BRIDGE_BADPROPPARAM"), E("%NUnable to access proerty %s. Error with parameter %d.")},  // -648
    {E("JIX_M_OBJ_BRIDGE_INVALIDOBJECT"), E("%NRequested object doesn't exist.")},                       // -649
    {E("JIX_M_OBJ_BRIDGE_PROCCALLASFUNC"),
     E("%NNo value to return. Method should be called as a procedure.")},                                 // -650
    {E("JIX_M_EZ_TYPERR"), E("%NArgument %s be of type %s: %s.")},                                        // -651
    {E("JIX_M_EZ_DIMERR"), E("%NArgument %s be %s: %s.")},                                                // -652
    {E("JIX_M_EZ_BADMATRIX"), E("%NArgument %s %s: %s")},                                                 // -653
    {E("JIX_M_EZ_MSG"), E("%N%s.")},                                                                      // -654
    {E("JIX_M_WIDGET_BADID"), E("%NInvalid widget identifier: %d.")},                                     // -655
    {E("JIX_M_WIDGET_NOVAL"), E("%NClass of specified widget has no value: %d")},                         // -656
    {E("JIX_M_WIDGET_BADOP"), E("%NOperation is not valid for this widget.")},                            // -657
    {E("JIX_M_WIDGET_BADPARENT"), E("%NParent is of incorrect type.")},                                   // -658
    {E("JIX_M_WIDGET_SLIMAXMIN"), E("%NSlider maximum must be different from minimum.")},                 // -659
    {E("JIX_M_WIDGET_VALOUTRNG"), E("%NVALUE keyword out of allowed range (min <= value <= max).")},      // -660
    {E("JIX_M_WIDGET_BADBUTTYP"), E("%NValue must be string or byte.")},                                  // -661
    {E("JIX_M_WIDGET_CNTGETBUTVAL"), E("%NUnable to obtain non-string button value.")},                   // -662
    {E("JIX_M_WIDGET_DRAWVIEW"), E("%NViewport of the drawing widget is not valid.")},                    // -663
    {E("JIX_M_WIDGET_NOEVENTBADID"), E("%NBAD_ID keyword requires explicit Widget_Id plain argument.")},  // -664
    {E("JIX_M_WIDGET_BADEVSTRUC"), E("%NInvalid event returned by user event routine: %s.")},             // -665
    {E("JIX_M_WIDGET_KWNEEDSID"), E("%NSpecified keyword requires ID argument.")},                        // -666
    {E("JIX_M_WIDGET_MUSTBEREAL"), E("%NRequest not allowed on unrealized widget.")},                     // -667
    {E("JIX_M_WIDGET_NOMOREIDS"), E("All possible widget identifiers are in use.")},                      // -668
    {E("JIX_M_WIDGET_NOOLHFILES"), E("No online help files found.")},                                     // -669
    {E("JIX_M_WIDGET_BADSENDEV"), E("%NInvalid SEND_EVENT value.")},                                      // -670
    {E("JIX_M_WIDGET_BADMBARPARENT"), E("%NOnly top level bases allow a menubar.")},                      // -671
    {E("JIX_M_WIDGET_MBARCONFLICT"),
     E("%NTop level bases cannot have both the APP_MBAR and MBAR keywords set.")},                         // -672
    {E("JIX_M_WIDGET_BADSCROLLPARENT"), E("%NModal windows do not allow a scrollbar.")},                   // -673
    {E("JIX_M_WIDGET_BADTXTVAL"), E("%NText widget value is not valid.")},                                 // -674
    {E("JIX_M_WIDGET_BADRESNAME"), E("%NUnknown resource: %s.")},                                          // -675
    {E("JIX_M_WIDGET_CNTPICKFILE"), E("%NUnable to create PICKFILE dialog.")},                             // -676
    {E("JIX_M_WIDGET_NOMENUGEO"), E("%NGeometry request not allowed for menubar or pulldown menus.")},     // -677
    {E("JIX_M_WIDGET_NOSETRCOFFSET"), E("%NRow/Column bases do not allow child offsets to be changed.")},  // -678
    {E("JIX_M_WIDGET_BADMODALITY"), E("%NOnly top level bases allow modality keywords.")},                 // -679
    {E("JIX_M_WIDGET_BADKILLREQUEST"),
     E("%NOnly top level bases allow the TLB_KILL_REQUEST_EVENT keyword.")},                               // -680
    {E("JIX_M_WIDGET_INVALIDTYPFORKEYWORD"), E("%N%s keyword does not apply to specified widget type.")},  // -681
    {E("JIX_M_WIDGET_BADTBLDIMS"), E("%NValue has greater than 2 dimensions.")},                           // -682
    {E("JIX_M_WIDGET_BADHDRLABEL"), E("%NTable header labels not a null string or a string array.")},      // -683
    {E("JIX_M_WIDGET_BADGRIDDIMS"), E("%NTable grid dimensions not numeric.")},                            // -684
    {E("JIX_M_WIDGET_BADGRIDALIGN"), E("%NTable grid alignment not numeric.")},                            // -685
    {E("JIX_M_WIDGET_NOSTRUCTARR"), E("%NMulti dimensional arrays of structures not allowed.")},           // -686
    {E("JIX_M_WIDGET_BADTBLSTRUCT"), E("%NStructures cannot include arrays or other structures.")},        // -687
    {E("JIX_M_WIDGET_NOTSTRUCT"), E("%NThe COLUMN_MAJOR keyword can only be used on structure values.")},  // -688
    {E("JIX_M_WIDGET_BADGRIDFORMAT"), E("%NUnable to set format for table widget.")},                      // -689
    {E("JIX_M_WIDGET_BADTBLDELETE"), E("%NUnable to delete rows and/or columns in table widget.")},        // -690
    {E("JIX_M_WIDGET_BADTBLINSERT"), E("%NUnable to insert rows and/or columns in table widget.")},        // -691
    {E("JIX_M_WIDGET_BADTBLVALUE"), E("%NScalar value NOT supported for table widget.")},                  // -692
    {E("JIX_M_WIDGET_CONNECT"), E("%NUnable to connect to the display for widgets.")},                     // -693
    {E("JIX_M_WIDGET_LDRREQ"), E("%N%s top level bases must have a group leader specified.")},             // -694
    {E("JIX_M_WIDGET_LDRNOTALLOWED"), E("%NThis widget cannot be a group leader.")},                       // -695
    {E("JIX_M_WIDGET_LDRISMODAL"), E("%NNon-modal top level bases cannot have a modal group leader.")},    // -696
    {E("JIX_M_WIDGET_LDRISFLOATING"),
     E("%NNon-floating, non-modal top level bases cannot have a floating group leader.")},                   // -697
    {E("JIX_M_WIDGET_MODALMAPPED"), E("%NModal widget cannot be mapped/unmapped.")},                         // -698
    {E("JIX_M_WIDGET_TBLOUTOFRANGE"), E("%NUSE_TABLE_SELECT value out of range.")},                          // -699
    {E("JIX_M_WIDGET_CREATEFAIL"), E("%NCreation of widget unsuccessful.")},                                 // -700
    {E("JIX_M_WIDGET_DLGPRINTJOB"), E("%NUnable to display dialog_printjob status window.")},                // -701
    {E("JIX_M_WIDGET_SETPROPERTY"), E("%NUnable to set widget properties.")},                                // -702
    {E("JIX_M_WIDGET_TIMERFAIL"), E("%NUnable to set timer.")},                                              // -703
    {E("JIX_M_WIDGET_DLGPICK_MULTIDIR"), E("%NSelecting multiple directories is not supported.")},           // -704
    {E("JIX_M_WIDGET_MONOCOMP_BMP"), E("%NBitmap must be monochrome for this widget.")},                     // -705
    {E("JIX_M_WIDGET_INVALID_BMP"), E("%NWidget bitmap is not valid.")},                                     // -706
    {E("JIX_M_WIDGET_OPEN_BMP"), E("%NCan't open bitmap file: %s")},                                         // -707
    {E("JIX_M_WIDGET_CNTPICKFILE_BUFSIZ"), E("%NDialog failure - Internal buffer of %Md bytes exceeded.")},  // -708
    {E("JIX_M_WIDGET_TAB_TITLE_FAIL"), E("%NSetting of the tab title failed.")},                             // -709
    {E("JIX_M_WIDGET_TREE_NOT_FOLDER"), E("%NParent tree widget is not a folder.")},                         // -710
    {E("JIX_M_WIDGET_TREE_BAD_BITMAP"),
     E("%NInvalid bitmap array. Bitmap array must have dimensions of [M,N,3] or [M,N,4].")},            // -711
    {E("JIX_M_WIDGET_TREE_BAD_CHILD"), E("%NThe tree node is not a child of the given tree widget.")},  // -712
    {E("JIX_M_WIDGET_PSNOVALUE"), E("%NUnable to retrieve value for property %s.")},                    // -713
    {E("JIX_M_WIDGET_PSNOID"), E("%NUnable to retrieve the property's identifier.")},                   // -714
    {E("JIX_M_WIDGET_PSNOATTRIB"), E("%NUnable to retrieve the %s attribute of %s.")},                  // -715
    {E("JIX_M_WIDGET_PSCONVERT"), E("%NUnable to convert value to type %s: Property %s.")},             // -716
    {E("JIX_M_WIDGET_PSBADENUMINDEX"),
     E("%NUnable to access item %d in range[0,%d] of the enumerated list %s.")},  // -717
    {E("JIX_M_WIDGET_PSNOENUMCOUNT"),
     E("%NUnable to retrieve the number of items in the enumerated list %s.")},                   // -718
    {E("JIX_M_WIDGET_PSNOFIND"), E("%NUnable to find property: '%s'.")},                          // -719
    {E("JIX_M_WIDGET_PSNOREALIZECELL"), E("%NUnable to realize property sheet cell for %s.")},    // -720
    {E("JIX_M_WIDGET_EXCLUSIVE_BASE"), E("%NExclusive base must have exactly one set button.")},  // -721
    {E("JIX_M_WIDGET_TOOLTIP_NOMENU"), E("%NTooltips are not available for menu items.")},        // -722
    {E("JIX_M_WIDGET_PSNOCOMPS"), E("%NNo components associated with property sheet.")},          // -723
    {E("JIX_M_WIDGET_PSNOSPECIFY"), E("%NComponent must be specified.")},                         // -724
    {E("JIX_M_WIDGET_PSINTERNAL"), E("%NInternal property sheet error: %s")},                     // -725
    {E("JIX_M_WIDGET_PSNOTSAME"), E("%NWidgets must share the same parent.")},                    // -726
    {E("JIX_M_WIDGET_PSNOTCOMPATIBLE"),
     E("%NProperty sheet's objects must have compatible property lists.")},                             // -727
    {E("JIX_M_WIDGET_PSNUMCOLUMNS"), E("%NProperty sheet can support up to %d objects.")},              // -728
    {E("JIX_M_WIDGET_BADACCEL"), E("%NIncorrectly formed ACCELERATOR keyword value.")},                 // -729
    {E("JIX_M_WIDGET_NOMENUACCEL"), E("%NParents of submenus cannot use the ACCELERATOR keyword.")},    // -730
    {E("JIX_M_WIDGET_BADACCELMOD"), E("%NThis accelerator requires at least one modifier key.")},       // -731
    {E("JIX_M_WIDGET_BADGRIDCOLOR"), E("%NTable grid color not numeric.")},                             // -732
    {E("JIX_M_WIDGET_BADGRIDATTRDIMS"), E("%NTable grid %s attribute has the wrong dimensions.")},      // -733
    {E("JIX_M_WIDGET_BADKEYWORDTYPE"), E("%NThe %s keyword must be%s of type %s.")},                    // -734
    {E("JIX_M_WIDGET_NOCONTEXTACCEL"), E("%NContext menu items cannot use the ACCELERATOR keyword.")},  // -735
    {E("JIX_M_WIDGET_NOMENUBARIMAGE"), E("%NMenu bars items cannot be images.")},                       // -736
    {E("JIX_M_WIDGET_TLB_ICONONLY"), E("%NOnly top level bases can have icons.")},                      // -737
    {E("JIX_M_WIDGET_TLB_BADICONVALUE"), E("%NTop level base icons must be specified by a string, an array of "
                                           "strings or an [N,N,3] byte array.")},                        // -738
    {E("JIX_M_WIDGET_TLB_BADICONFILE"), E("%NWarning: could not create icon from file: %s")},            // -739
    {E("JIX_M_WIDGET_NODISPLAY"), E("%NNo display is available for widgets.")},                          // -740
    {E("JIX_M_SHM_NOSUCHSEG"), E("%NShared memory segment is not mapped: %s.")},                         // -741
    {E("JIX_M_SHM_REDEFSEG"), E("%NShared memory segment is already mapped: %s.")},                      // -742
    {E("JIX_M_SHM_BADSTRUCT"), E("%NShared memory segment cannot hold this structure.")},                // -743
    {E("JIX_M_SHM_CNTCREATE"), E("%NUnable to create shared memory segment: %s.")},                      // -744
    {E("JIX_M_SHM_SEGBADLEN"), E("%NInvalid length for shared memory segment: %s.")},                    // -745
    {E("JIX_M_SHM_CNTMAP"), E("%NUnable to map shared memory segment: %s.")},                            // -746
    {E("JIX_M_SHM_CNTUNMAP"), E("%NUnable to unmap shared memory segment: %s.")},                        // -747
    {E("JIX_M_SHM_CNTDESTROY"), E("%NUnable to destroy shared memory segment: %s.")},                    // -748
    {E("JIX_M_SHM_UNMAPPENDING"), E("%NShared memory segment %s is still used by %I64d variable(s).")},  // -749
    {E("JIX_M_SHM_VARTOOLONG"),
     E("%NVariable for shared memory segment %s needs %I64d bytes; the segment has %I64d.")},          // -750
    {E("JIX_M_SHM_BADPOSIXSEGNAM"), E("%NInvalid shared memory segment name: %s.")},                   // -751
    {E("JIX_M_SHM_VARRELEASE"), E("%NUnable to release the variable of a shared memory segment.")},    // -752
    {E("JIX_M_SHM_BADSEGTYPE"), E("%NType code %d cannot be held in a shared memory segment.")},       // -753
    {E("JIX_M_SHM_NOOSHANDLE"), E("%NShared memory segment has no system handle.")},                   // -754
    {E("JIX_M_SHM_SEGTOOSHORT"), E("%NShared memory segment %s has %I64d bytes; %I64d are needed.")},  // -755
    {E("JIX_M_SHM_BADWINSEGNAM"), E("%NShared memory segment name is not valid on this platform.")},   // -756
    {E("JIX_M_SHM_CNTGETPAGESIZE"), E("%NUnable to obtain the system page size.")},                    // -757
    {E("JIX_M_SHM_NEGOFFSET"), E("%NShared memory offset must be non-negative: %I64d.")},              // -758
    {E("JIX_M_SHM_BADOFFSETALIGN"),
     E("%NShared memory offset %I64d is not a multiple of the page size %I64d.")},                        // -759
    {E("JIX_M_SHM_CNTSTATSEG"), E("%NUnable to obtain the size of shared memory segment: %s.")},          // -760
    {E("JIX_M_SHM_NOPOSIX"), E("%NPOSIX shared memory is not available on this platform.")},              // -761
    {E("JIX_M_NR_SPLINTELTS"), E("%NArguments XA, YA, and Y2A must have the same number of elements.")},  // -762
    {E("JIX_M_NR_WTNCOEF"), E("%NAllowed number of coefficients is 4, 12, or 20: %d.")},                  // -763
    {E("JIX_M_NR_RK4VECELTS"), E("%NArguments Y and DYDX must have the same number of elements.")},       // -764
    {E("JIX_M_NR_BADSPRM"), E("%NArgument is not a valid sparse matrix: %s")},                            // -765
    {E("JIX_M_NR_BADSPRLEN"), E("%NSparse matrices not of same length: %s")},                             // -766
    {E("JIX_M_NR_WRONGNUM"), E("%NIncorrect number of elements: %s")},                                    // -767
    {E("JIX_M_NR_SPARSEDUP"),
     E("%NDuplicate subscript encountered in Columns and Rows arrays at element: %d")},                    // -768
    {E("JIX_M_HEAPVAR_NOMOREIDS"), E("All possible heap variables are in use.")},                          // -769
    {E("JIX_M_REQHEAPVAR"), E("%NObject or pointer type required in this context: %s.")},                  // -770
    {E("JIX_M_CNTCONVTOPTR"), E("Unable to convert variable to type pointer.")},                           // -771
    {E("JIX_M_CNTCONVFROMPTR"), E("Unable to convert variable from type pointer.")},                       // -772
    {E("JIX_M_CNTCONVTOOBJREF"), E("Unable to convert variable to type object reference.")},               // -773
    {E("JIX_M_CNTCONVFROMOBJREF"), E("Unable to convert variable from type object reference.")},           // -774
    {E("JIX_M_ILLGL_PTR_OP"), E("Operation illegal with pointer types.")},                                 // -775
    {E("JIX_M_ILLGL_OBJREF_OP"), E("Operation illegal with object reference types.")},                     // -776
    {E("JIX_M_REQPTR"), E("%NPointer type required in this context: %s.")},                                // -777
    {E("JIX_M_REQOBJREF"), E("%NObject reference type required in this context: %s.")},                    // -778
    {E("JIX_M_PTR_BAD"), E("%NInvalid pointer: %s.")},                                                     // -779
    {E("JIX_M_OBJREF_BAD"), E("%NInvalid object reference: %s.")},                                         // -780
    {E("JIX_M_PTR_NULL"), E("%NUnable to dereference a null pointer.")},                                   // -781
    {E("JIX_M_PTR_CNTMKINDEXARR"), E("%NIndex initialization of pointer array is invalid.")},              // -782
    {E("JIX_M_OBJREF_CNTMKINDEXARR"), E("%NIndex initialization of object reference array is invalid.")},  // -783
    {E("JIX_M_OBJ_BADCLASS"), E("Undefined object class: %s.")},                                           // -784
    {E("JIX_M_OBJ_MUSTBENAMED"), E("Object class must be named.")},                                        // -785
    {E("JIX_M_OBJ_NULLMETHOD"), E("%NUnable to invoke method on NULL object reference: %s.")},             // -786
    {E("JIX_M_OBJ_NOTSUPERCLASS"), E("%s is not a superclass of object class %s.")},                       // -787
    {E("JIX_M_UPRO_UNDEFMETHOD"), E("Attempt to call undefined method: '%s::%s'.")},                       // -788
    {E("JIX_M_NOTSCLROBJREFORSTR"), E("%N: Argument must be an object reference or string: %s")},          // -789
    {E("JIX_M_OBJREF_NOTSCALAR"), E("%NObject reference must be scalar in this context: %s")},             // -790
    {E("JIX_M_OBJ_HIDEIDATA"), E("%NObject instance data is not visible outside class methods: %s")},      // -791
    {E("JIX_M_OBJ_BADLCCALL"), E("%NLifecycle method cannot be called directly.")},                        // -792
    {E("JIX_M_OBJ_METHODNOTALLOWED"), E("%NObject method is not allowed in this context.")},               // -793
    {E("JIX_M_OBJ_INITKILL"), E("%NAttempt to destroy an object within its INIT method: %s.")},            // -794
    {E("JIX_M_HEAPVAR_NEGREFCOUNT"), E("Negative reference count: %s, refcount=%d.")},                     // -795
    {E("JIX_M_OBJ_OVLSUPERCLASSNODOTINDICES"), E("%NA superclass method call cannot carry subscripts.")},  // -796
    {E("JIX_M_OBJ_OVLILLEGALVALUE"), E("%NIllegal value returned by %s method for variable: %s.")},        // -797
    {E("JIX_M_OBJ_OVL_NOSTRUCTNEST"),
     E("%NNested structure references are not allowed with objects. Consider using parentheses.")},  // -798
    {E("JIX_M_STATIC_NOSUBSCRIPT"), E("%NVariable attribute cannot be subscripted: %s.")},           // -799
    {E("JIX_M_OBJ_NONSTATIC"), E("%NMethod cannot be called on the class; it needs an object.")},    // -800
    {E("JIX_M_NUMCPU"), E("%NUnable to determine the number of processors.")},                       // -801
    {E("JIX_M_THR_TOOMANY"), E("%NToo many threads or timers are active.")},                         // -802
    {E("JIX_M_THR_INTERR"), E("%NThread error: %s.")},                                               // -803
    {E("JIX_M_THR_DISABLED"), E("%NThe thread pool is disabled.")},                                  // -804
    {E("JIX_M_TPOOL_TOOMANYTHR"),
     E("%NRequested number of threads must be (1 <= n <= !CPU.TPOOL_NTHREADS): %d.")},                 // -805
    {E("JIX_M_THR_AIXSYSSCOPE"), E("%NThreads cannot use system-wide scheduling on this platform.")},  // -806
    {E("JIX_M_GR2_BADROTAXIS"), E("%NRotation Axis must be a three element vector")},                  // -807
    {E("JIX_M_GR2_BADSHAREOBJTYP"), E("%NShared Data object is the incorrect class")},                 // -808
    {E("JIX_M_GR2_POINTERROR"), E("%NError building point array")},                                    // -809
    {E("JIX_M_GR2_SURFZ2DIM"), E("%NDATAZ must be a 2 dimension array.")},                             // -810
    {E("JIX_M_GR2_SURFDATAXYDIMS"), E("%N%s must be a 1 or 2 dimension array.")},                      // -811
    {E("JIX_M_GR2_SURFDATALEN"), E("%N%s array size must match Z data size")},                         // -812
    {E("JIX_M_GR2_SURFNODATA"), E("%N%s not allowed with object containing no %s data")},              // -813
    {E("JIX_M_GR2_PALETTERGBLEN"), E("%NRed, Green, and Blue vector lengths must match.")},            // -814
    {E("JIX_M_GR2_NORENDERER"), E("%NNo Graphic Renderer available")},                                 // -815
    {E("JIX_M_GR2_CREBACKPIXFAIL"), E("%NUnable to create the off-screen image for the window.")},     // -816
    {E("JIX_M_GR2_X_NOBACKPIXSUPP"), E("%NDisplay does not support off-screen images for windows.")},  // -817
    {E("JIX_M_GR2_NOSUPPPIXMAP"), E("%NOff-screen images are not supported.")},                        // -818
    {E("JIX_M_GR2_NOSHAREAVAIL"), E("%NNo SHARE_DATA available.")},                                    // -819
    {E("JIX_M_GR2_PARTNOCONN"), E("%N %s property cannot be set without %s being set.")},              // -820
    {E("JIX_M_GR2_PAT_BADARR"), E("%N%s must have %s elements.")},                                     // -821
    {E("JIX_M_GR2_VEC_COINC"), E("%N%s and %s vectors are coincident.")},                              // -822
    {E("JIX_M_GR2_BADACQUIREPIX"), E("%NUnable to acquire the off-screen image.")},                    // -823
    {E("JIX_M_GR2_BADACQUIREWIN"), E("%NUnable to acquire the window for drawing.")},                  // -824
    {E("JIX_M_GR2_BADACQUIRE"), E("%NUnable to acquire device context.")},                             // -825
    {E("JIX_M_GR2_ADDLOOP"), E("%NObjects cannot appear twice in a graphics tree: %s")},               // -826
    {E("JIX_M_GR2_ADDTWOPARENTS"), E("%NObjects can only have one parent at a time: %s")},             // -827
    {E("JIX_M_GR2_BAD2DIMS"), E("%N%s must be a (%s, %s) dimensional array.")},                        // -828
    {E("JIX_M_GR2_BADPOLYARRS"),
     E("%NError, numbers of vertices, normals, and texture coordinates do not match.")},  // -829
    {E("JIX_M_GR2_BADCONNECT"), E("%NError, invalid connectivity list detected (%s).")},  // -830
    {E("JIX_M_GR2_IMAGEARRDIM"), E("%NOnly %s dimensional arrays allowed.")},             // -831
    {E("JIX_M_GR2_IMAGECHANNELS"),
     E("%NNumber of image channels cannot exceed 4.  Check INTERLEAVE keyword.")},                         // -832
    {E("JIX_M_GR2_IMAGERENDERMETHOD"), E("%N%s not supported when RENDER_METHOD is 1.")},                  // -833
    {E("JIX_M_GR2_IMAGECIDEST"), E("%N%s not supported when destination has COLOR_MODEL 1.")},             // -834
    {E("JIX_M_GR2_IMAGETILESTRUCT"), E("%NInvalid JIXIMAGETILE structure %s.")},                           // -835
    {E("JIX_M_GR2_IMAGETILELEVEL"), E("%NImage level out of range (0,%d).")},                              // -836
    {E("JIX_M_GR2_IMAGETILEDATADIMS"), E("%NTile data dimensions do not match TileInfo struct.")},         // -837
    {E("JIX_M_GR2_IMAGETILEDEST"), E("%NInvalid destination object in JIXIMAGETILE struct.")},             // -838
    {E("JIX_M_GR2_IMAGETILELOC"), E("%NTile is not aligned on tile boundary.")},                           // -839
    {E("JIX_M_GR2_IMAGETILEDIMS"), E("%NTile size is not a multiple of tile dimensions.")},                // -840
    {E("JIX_M_GR2_IMAGETILEPOS"), E("%NTile position outside image bounds.")},                             // -841
    {E("JIX_M_GR2_IMAGETILESIZE"), E("%NTile size is out of bounds.")},                                    // -842
    {E("JIX_M_GR2_IMAGETILECIDEST"), E("%NTiling not supported in color index mode.")},                    // -843
    {E("JIX_M_GR2_IMAGETILEFORMAT"), E("%NTile data does not match image format.")},                       // -844
    {E("JIX_M_GR2_IMAGETILENODIMS"), E("%NTILED_IMAGE_DIMENSIONS needs to be set on a tiled image.")},     // -845
    {E("JIX_M_GR2_IMAGETILEVECMODE"), E("%NCannot draw tiled image in Vector mode.")},                     // -846
    {E("JIX_M_GR2_IMAGETILERM"), E("%NTiling not supported when JIXgrImage RENDER_METHOD is 1")},          // -847
    {E("JIX_M_GR2_IMAGETILEVRML"), E("Tiling not supported on VRML device.")},                             // -848
    {E("JIX_M_GR2_IMAGETILEBORDER"), E("%NMaximum border size is %d.")},                                   // -849
    {E("JIX_M_GR2_IMAGENOTTILED"), E("%NImage is not tiled.")},                                            // -850
    {E("JIX_M_GR2_IMAGENOMULTITILES"), E("%NMultiple tiles not permitted in call to %s.")},                // -851
    {E("JIX_M_GR2_IMAGEREADTILEKW"), E("%NImage is tiled, the TILE keyword must be set.")},                // -852
    {E("JIX_M_GR2_IMAGEDIMERR"), E("%NImage dimensions are not valid.")},                                  // -853
    {E("JIX_M_GR2_IMAGEDATATYPEVRML"), E("JIXgrImage INTERNAL_DATA_TYPE 0 required for VRML")},            // -854
    {E("JIX_M_GR2_TESS_NOPOLYS"), E("%NObject contains no %spolygons.")},                                  // -855
    {E("JIX_M_GR2_TESS_NOGLU"), E("%NUnable to allocate internal tessellator object.")},                   // -856
    {E("JIX_M_GR2_AXIS_ARRORSC"), E("%N%s must be a scalar or an array.")},                                // -857
    {E("JIX_M_GR2_VOL_MAXVOL"), E("%NThe maximum number of %s is %d.")},                                   // -858
    {E("JIX_M_GR2_VOL_BYTVOL"), E("%N%s must be of type %s.")},                                            // -859
    {E("JIX_M_GR2_VOL_VOLWARN"), E("%NVolume data has been truncated to fit.")},                           // -860
    {E("JIX_M_GR2_VOL_BADVAL"), E("%N%s values must be %s.")},                                             // -861
    {E("JIX_M_GR2_VOL_NODATA"), E("%N%s contains no valid data.")},                                        // -862
    {E("JIX_M_GR2_VOL_NOZBUFF"), E("%N%s requires Zbuffering be enabled.")},                               // -863
    {E("JIX_M_GR2_ZEROSCENE"), E("%NWidth and Height must be greater than zero.")},                        // -864
    {E("JIX_M_CRSUNKNOWN"), E("%NUnknown cursor type specified: %s")},                                     // -865
    {E("JIX_M_CONT_BADRANGE"), E("%NPosition value out of range")},                                        // -866
    {E("JIX_M_CONT_EMPTY"), E("%NContainer is empty")},                                                    // -867
    {E("JIX_M_CONT_BADPOSOBJ"), E("%NNumber of position elements does not match the number of objects")},  // -868
    {E("JIX_M_CONT_BADSRC"), E("%NSource position value is out of range")},                                // -869
    {E("JIX_M_CONT_BADDST"), E("%NDestination position value is out of range")},                           // -870
    {E("JIX_M_GR2_TESS_ERROR"), E("%NTessellate error: %s.")},                                             // -871
    {E("JIX_M_GR2_BADSRCDEST"), E("%NUnable to create device context: %s.")},                              // -872
    {E("JIX_M_GR2_BADWINDIM"),
     E("%NWindow DIMENSION[%d] exceeds maximum.\nClamping to screen dimensions.")},  // -873
    {E("JIX_M_GR2_BADCTXT"), E("%NDrawing context is not valid.")},                  // -874
    {E("JIX_M_GR2_AXISLOGTIME"),
     E("%NLOG not allowed with Date/Time TICKUNITS.\nSetting LOG property to zero.")},                      // -875
    {E("JIX_M_CLIP_BADPLANE"), E("%NA cutting plane requires an array of four values.")},                   // -876
    {E("JIX_M_CLIP_BADAUXDATA"), E("%NSecondary data must have at least one element per vertex.")},         // -877
    {E("JIX_M_CLIP_BADAUXDIM"), E("%NSecondary data final dimension must match the number of vertices.")},  // -878
    {E("JIX_M_CLIP_REQKEYWORD"), E("%NThe %s keyword is required with the %s keyword.")},                   // -879
    {E("JIX_M_CLIP_BADTETRA"), E("%NInvalid tetrahedron connectivity.")},                                   // -880
    {E("JIX_M_CLIP_BADSURF"), E("%NClipping surface is not valid.")},                                       // -881
    {E("JIX_M_CLIP_BADDIMS"), E("%NInput data must have 3 dimensions.")},                                   // -882
    {E("JIX_M_CLIP_BADVERTS"), E("%NInsufficient number of vertex values.")},                               // -883
    {E("JIX_M_CLIP_BADCONN"), E("%NInvalid polygon connectivity.")},                                        // -884
    {E("JIX_M_CLIP_ISOEQUAL"), E("%NThe two isovalues cannot be equal.")},                                  // -885
    {E("JIX_M_PTBADGRIDDIMS"), E("%NData must be a 3 x X x Y x Z or 2 x X x Y array.")},                    // -886
    {E("JIX_M_PTBADANISOTROPY"), E("%NAnisotropy values must be greater than zero.")},                      // -887
    {E("JIX_M_PTBADSEEDDIMS"), E("%NInvalid seed array dimensions/length.")},                               // -888
    {E("JIX_M_DECIM_BADPERCENT"),
     E("%NOnly one of PERCENT_VERTICES or PERCENT_POLYGONS may be specified.")},                    // -889
    {E("JIX_M_DECIM_BADPERCENTVAL"), E("%NPERCENT values must be between 0.0 and 100.0.")},         // -890
    {E("JIX_M_DECIM_BADSMOOTHDIMS"), E("%NVertex array must be 3 by n.")},                          // -891
    {E("JIX_M_SMOOTH_BADITERATIONS"), E("%NITERATIONS must be greater than zero.")},                // -892
    {E("JIX_M_SMOOTH_BADXYZSIZE"), E("%NX,Y and Z arrays must have have same number of points.")},  // -893
    {E("JIX_M_SMOOTH_BADVINDEX"), E("%NInvalid vertex index.")},                                    // -894
    {E("JIX_M_GR2_EXCEEDMAXCLIP"),
     E("%NTotal number of requested clipping planes exceeds supported limit (%d).")},              // -895
    {E("JIX_M_GR2_INSUFFVERTS"), E("%NNeed at least %d vertices for object.")},                    // -896
    {E("JIX_M_GR2_SURFBADXY"), E("%NBoth X and Y arguments must be provided if X is provided.")},  // -897
    {E("JIX_M_GR2_TESS_INT_IGN"),
     E("%NThe INTERIOR keyword is ignored.  The tessellator uses the odd-winding rule.")},  // -898
    {E("JIX_M_GR2_TESS_AUX_REQ"),
     E("%NThe AUXDATA keyword must be specified on all or none of the calls to AddPolygon.")},      // -899
    {E("JIX_M_GR2_BADHERITAGE"), E("%NUnable to retrieve %s from graphics hierarchy.")},            // -900
    {E("JIX_M_GR2_BADDESTDIM"), E("%N%s DIMENSION[%d] exceeds maximum.\nClamping to %d pixels.")},  // -901
    {E("JIX_M_GR2_PRT_NODFLT"), E("%NUnable to retrieve default printer information.")},            // -902
    {E("JIX_M_GR2_PRT_ENDPGERR"), E("%NError ending current page.")},                               // -903
    {E("JIX_M_GR2_PRT_ENDDOCERR"), E("%NUnable to finish the print job.")},                         // -904
    {E("JIX_M_GR2_PRT_CREERR"), E("%NUnable to create printer.")},                                  // -905
    {E("JIX_M_GR2_PRT_INSTERR"), E("%s not allowed on %s devices.")},                               // -906
    {E("JIX_M_GR2_PRT_STRDOCERR"), E("%NError starting new document.")},                            // -907
    {E("JIX_M_GR2_PRT_STRPGERR"), E("%NError starting new page.")},                                 // -908
    {E("JIX_M_GR2_PRT_BADRENDALLOC"), E("Error Allocing Render Buffer.")},                          // -909
    {E("JIX_M_GR2_OBJ_NOVIEW"), E("%NNo %s could be found for %s.")},                               // -910
    {E("JIX_M_GR2_PRT_NOIMSUPP"), E("Printer does not support image operations.")},                 // -911
    {E("JIX_M_GR2_PRT_BADBAND"), E("Error writing current band to printer.")},                      // -912
    {E("JIX_M_GR2_PRT_BADQAULITY"), E("Error setting print quality.")},                             // -913
    {E("JIX_M_GR2_PRT_BADCOPIES"), E("Error setting number of copies.")},                           // -914
    {E("JIX_M_GR2_VIEW_BADZCLIP"), E("%NZCLIP near value must be greater than far value.")},        // -915
    {E("JIX_M_GR2_VIEW_BADEYEZCLIP"),
     E("%NWarning: EYE must be greater than the ZCLIP near value. EYE has been set to near+0.1.")},    // -916
    {E("JIX_M_GR2_TESS_BADDATA"), E("%NInvalid data%s cannot be used in the tessellator object.")},    // -917
    {E("JIX_M_GR2_BADACQUIRESIZE"), E("%NRendering context too large.  Maximum size %dx%d.")},         // -918
    {E("JIX_M_GR2_BADARRAYLENGTHS"), E("%NInput arrays must have the same number of elements.")},      // -919
    {E("JIX_M_GR2_NORENDERERSUPP"), E("%NThe requested renderer is not available.")},                  // -920
    {E("JIX_M_GR2_PALETTEBADTABLE"), E("%NColor table number %d is out of the valid range (0,%d).")},  // -921
    {E("JIX_M_GR2_NULLGRAPHTREE"),
     E("%NThe GRAPHICS_TREE property must be set to an object reference if no argument is provided.")},  // -922
    {E("JIX_M_GR2_CONTCHANGEWARN"),
     E("%NWarning: adding or removing objects during a draw requires the tree be redrawn.")},  // -923
    {E("JIX_M_GR2_UNIMPLEMENTED"), E("%N%s is currently unimplemented.")},                     // -924
    {E("JIX_M_GR2_PIXMAP_OBSOLETE"),
     E("%NObject graphics PIXMAPs are obsolete.  Use the JIXgrBuffer instead.")},                // -925
    {E("JIX_M_GR2_BADKEYWORDCLASS"), E("%NThe %s keyword is not allowed with this %s class.")},  // -926
    {E("JIX_M_GR2_BADALIASPATH"), E("%NThe list of aliases in PATH could not be followed.")},    // -927
    {E("JIX_M_GR2_CNTLOADSOFTDEV"), E("Unable to load the default GR2 software device")},        // -928
    {E("JIX_M_GR2_CNTADDPROPWINOBJ"), E("Unable to add properties window object.")},             // -929
    {E("JIX_M_GR2_COMPALIASONLY"),
     E("%NThe ALIAS keyword is only allowed for JIXgrComponent class objects.")},                       // -930
    {E("JIX_M_GR2_BADRESTORE"), E("%NThe object could not be successfully restored.")},                 // -931
    {E("JIX_M_GR2_NORECURSE"), E("%N%s cannot be called recursively.")},                                // -932
    {E("JIX_M_GR2_BADCURSORARR"), E("%NInvalid Cursor array size. Must contain 16 elements.")},         // -933
    {E("JIX_M_GR2_SHADERCOMPILEFAILURE"), E("%NShader Program Compilation/Linkage Error.  Log:\n%s")},  // -934
    {E("JIX_M_GR2_CHAINCOMPILEFAILURE"),
     E("%NShader Program Compilation/Linkage Error at position %d in FilterChain.  Log:\n%s")},  // -935
    {E("JIX_M_GR2_SHADERUNIFORMDIMS"),
     E("%NUniform variable dimensions must match shader program uniform declaration: %s")},               // -936
    {E("JIX_M_GR2_SHADERFILTERBADRETURN"), E("%NFilter method returning incompatible data.")},            // -937
    {E("JIX_M_GR2_SHADERUNIFORMOBJ"), E("%N Object arguments must be of type JIXgrImage.")},              // -938
    {E("JIX_M_GR2_FILTERCHAINADD"), E("%N Only JIXgrShader objects may be added to JIXgrFilterChain.")},  // -939
    {E("JIX_M_GR2_READBACKNOFBO"),
     E("%N Unable to read filtered image data, graphics card does not support Framebuffer Object.")},  // -940
    {E("JIX_M_GR2_READBACKDEST"), E("%N Invalid destination object: %s")},                             // -941
    {E("JIX_M_GR2_NOMULTITEXTILE"), E("%N Cannot use tiled JIXgrImage as additional texture map.")},   // -942
    {E("JIX_M_GR2_SETINTERNALUNIFORM"), E("%N Cannot set internal uniform variable %s.")},             // -943
    {E("JIX_M_GR2_FILTERCHAINNOTIMAGE"),
     E("%N Cannot set JIXgrFilterChain on graphics object other than JIXgrImage.")},                     // -944
    {E("JIX_M_GR1_PRT_OPENERR"), E("%NError opening printer.")},                                         // -945
    {E("JIX_M_GR1_PRT_PAGEORIEN"), E("%NError setting page orientation.")},                              // -946
    {E("JIX_M_GR1_PRT_STRPAGEDOC"), E("%NError starting new page. Closing new document.")},              // -947
    {E("JIX_M_GR1_PRT_NOHDWRFONT"), E("%NNo hardware font set in printer.")},                            // -948
    {E("JIX_M_GR1_PRT_ENDPAGEDOC"), E("%NError ending page. Closing new document.")},                    // -949
    {E("JIX_M_GR1_PRT_SCALEFAC"), E("%NPrinter scale factor is not valid.")},                            // -950
    {E("JIX_M_GR1_PRT_POLYERR"), E("%NDevice polygon draw failure.")},                                   // -951
    {E("JIX_M_GR1_PRT_PALFAIL"), E("%NError creating device colortable.")},                              // -952
    {E("JIX_M_GR1_PRT_RESETFAIL"), E("%NError setting new printer attributes.")},                        // -953
    {E("JIX_M_GR1_MF_OPENERR"), E("%NError opening metafile: %s")},                                      // -954
    {E("JIX_M_GR1_MF_CLOSEERR"), E("%NError closing metafile: %s")},                                     // -955
    {E("JIX_M_GR1_MF_NOHDWRFONT"), E("%NNo hardware font set in metafile.")},                            // -956
    {E("JIX_M_GR1_MF_POLYERR"), E("%NDevice polygon draw failure.")},                                    // -957
    {E("JIX_M_GR1_MF_GRERROR"), E("%NError creating graphic resource.")},                                // -958
    {E("JIX_M_GR1_MF_BADXSIZE"), E("%NInvalid XSIZE value. Values must be greater than 0.")},            // -959
    {E("JIX_M_GR1_MF_BADYSIZE"), E("%NInvalid YSIZE value. Values must be greater than 0.")},            // -960
    {E("JIX_M_IMGSTATS_ISLUTOUT"), E("%NData value outside LUT range.")},                                // -961
    {E("JIX_M_IMGSTATS_ISLUTNONINT"), E("%NLUT used with non-integer data.")},                           // -962
    {E("JIX_M_IMGSTATS_ISBADMASKDIMS"), E("%NMask dimensions incompatible with input data.")},           // -963
    {E("JIX_M_IMGSTATS_ISBADKERNELDIMS"), E("%NKernel dimensions do not match the image.")},             // -964
    {E("JIX_M_IMGSTATS_ISEVENKERNELDIM"), E("%NKernel dimensions must be odd.")},                        // -965
    {E("JIX_M_IMGSTATS_ISBADTYPE"), E("%NBad %s data type.")},                                           // -966
    {E("JIX_M_IMGSTATS_ISLABELWEIGHTS"), E("%NWEIGHTED and WEIGHT_SUM may not be used with LABELED.")},  // -967
    {E("JIX_M_ROI_NOTPARALLELPLANES"), E("%NPlanes must be parallel.")},                                 // -968
    {E("JIX_M_ROI_NOTPOLY"), E("%NROI type cannot be point or path.")},                                  // -969
    {E("JIX_M_ROI_SELFINT"), E("%NROIgroup cap cannot be self-intersecting.")},                          // -970
    {E("JIX_M_ROI_INCOMPATTYPES"), E("%NROIgroup cannot contain ROIs of different types.")},             // -971
    {E("JIX_M_IT_NOPROPDESC"), E("%NUnable to register property descriptors: %s.")},                     // -972
    {E("JIX_M_IT_BADOBSERVER"), E("%N%s does not support the proper interface to be a %s observer.")},   // -973
    {E("JIX_M_IT_BADEVENTTYPE"), E("%NInvalid JIXitWindow event structure. Discarding.")},               // -974
    {E("JIX_M_IT_PROPNOTREG"), E("%NProperty has not been registered: %s.")},                            // -975
    {E("JIX_M_IT_PROPREQATTR"), E("%NAttribute %s is required for Property type %s.")},                  // -976
    {E("JIX_M_IT_PROPTYPEMISS"), E("%NProperty Type argument or keyword must be specified.")},           // -977
    {E("JIX_M_IT_PROPBADTYPE"), E("%NProperty Type is out of range: %d")},                               // -978
    {E("JIX_M_IT_IDENTBADCHAR"), E("%NThe identifier property value cannot contain '/' characters.")},   // -979
    {E("JIX_M_IT_SELFPARENT"), E("%NObject cannot be the parent of itself: %s")},                        // -980
    {E("JIX_M_OLH_NOSUCHFILE"), E("%NOnline help file was not found.")},                                 // -981
    {E("JIX_M_OLH_ASSIST_STARTING"), E("%NStarting the help viewer.")},                                  // -982
    {E("JIX_M_OLH_ASSIST_BADACK"), E("%NHelp viewer did not answer correctly.")},                        // -983
    {E("JIX_M_OLH_ECLIPSE_STARTING"), E("%NStarting the development environment help.")},                // -984
    {E("JIX_M_OLH_ECLIPSE_SHUTDOWN"), E("%NShutting down the development environment help.")},           // -985
    {E("JIX_M_OLH_ASSIST_NOSUPPORT"), E("%NHelp viewer is not supported on this platform.")},            // -986
    {E("JIX_M_OLH_HELP_STARTING"), E("%NStarting online help.")},                                        // -987
    {E("JIX_M_PREF_UNKNOWN"), E("Unknown preference %s (value \"%s\") from %s.")},                       // -988
    {E("JIX_M_PREF_OBSINDISTFILE"),
     E("%NObsolete preference in the distribution preference file was ignored.")},                          // -989
    {E("JIX_M_PREF_NOVALUE"), E("Preference %s requires a value (\"%s\" from %s).")},                       // -990
    {E("JIX_M_PREF_BADVALUE"), E("Invalid value for preference %s: \"%s\" (from %s).")},                    // -991
    {E("JIX_M_PREF_BADRANGE"), E("Value of preference %s is out of range: \"%s\" (from %s).")},             // -992
    {E("JIX_M_PREF_FILESYNTAX"), E("Syntax error in preference file %s, line %d: %s")},                     // -993
    {E("JIX_M_PREF_EXTSRCONLY"), E("%NPreference can only be set from an outside source.")},                // -994
    {E("JIX_M_PREF_READONLY"), E("%NPreference is read-only and cannot be changed.")},                      // -995
    {E("JIX_M_PREF_OBSMIGRATE"), E("Obsolete setting %s (value %d) moved to preference %s.")},              // -996
    {E("JIX_M_PREF_OBSWARN"), E("Obsolete setting %s is not used; set preference %s instead.")},            // -997
    {E("JIX_M_FT_LIB"), E("%NFreeType library failure (FreeType error info: (%d) %s).")},                   // -998
    {E("JIX_M_FT_NEW_FACE"), E("%NUnable to load font (Font: %s) (FreeType error info: (%d) %s).")},        // -999
    {E("JIX_M_FT_GLYPH"), E("%NUnable to access glyph (Glyph code: %d) (FreeType error info: (%d) %s).")},  // -1000
    {E("JIX_M_FT_SELECT_CHARMAP"),
     E("%NSelect Charmap failure (Encoding: 0x%08x) (FreeType error info: (%d) %s).")},           // -1001
    {E("JIX_M_FT_SET_CHAR_SIZE"), E("%NSet Char Size failure (FreeType error info: (%d) %s).")},  // -1002
    {E("JIX_M_VAR_ILLATTRIBUTE"), E("%NUnknown variable attribute: %s.")},                        // -1003
    {E("JIX_M_VAR_ATTRNOMODIFY"), E("%NVariable attribute cannot be modified: %s.")},             // -1004
};

// JIX_M_CORE_COUNT is also the entry count given to the core block and the base of the first block
// defined after it. With fewer rows than that, the name searches would run past the end of the
// table; with more, the surplus rows would be out of reach and their codes would fall to the next
// block. Only the number of rows is checked here: two swapped rows still compile and exchange
// their codes, so the order and the numbers in the row comments have to be checked by hand.
static_assert(sizeof(g_core_rows) / sizeof(g_core_rows[0]) == JIX_M_CORE_COUNT, "the core block has 1005 rows");

}  // namespace

// Gives out the table itself, not a copy. message_core_block stores this pointer in the core
// block's static record, with user set to 0, so free_user_entries would not release it, and the
// session reset skips the core block altogether. The table has static storage and needs no
// allocation, so messages can be issued before the registry's tree exists. Although the pointers
// are not const, they lead to string literals, and writing through them is undefined behaviour.
JIX_MSG_ENTRY *core_message_rows() { return g_core_rows; }

}  // namespace jix
