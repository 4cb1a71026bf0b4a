/*
 * The grammar of the language. Bison builds the LR tables from it with the
 * table-only skeleton parser_tables.m4; JIX_ParserRun (parser.cpp) runs over
 * them and, after each reduction, calls the rule's action from the action
 * table (actions_table.cpp), which is indexed by the rule numbers written
 * beside the rules here. Bison numbers the rules in the order they appear,
 * rule 0 being its own start rule, so the order of the rules below is part
 * of the interface with the actions and must not change: new rules go at
 * the end. The comment after each rule names its action; rules without a
 * name have no action.
 *
 * Unary minus, plus, NOT and ~ stand wherever an operand may stand (a + -b,
 * a * -b, 2 ^ -1) and bind like the additive operators: their operand runs
 * over everything of higher precedence, so -a*b is -(a*b), -a^b is -(a^b)
 * and -a+b is (-a)+b; a * -b * c is a * -(b*c). The precedence
 * declarations below serve only this rule.
 *
 * Tokens are classes: the scanner delivers every operator of one precedence
 * level as one token with its text, and groups the reserved words (THEN, DO
 * and OF are one class, FOR and FOREACH another, GOTO and ON_IOERROR a
 * third); the driver checks the word of a class where the grammar needs one
 * word of it. Precedence lives in the layering of the expression rules:
 *   ?:  (right)  <  && ||  <  AND OR XOR  <  EQ NE LE LT GE GT
 *   <  + - < >  (and the unary operators - + NOT ~)  <  * / # ## MOD
 *   <  ^ (right; a ^ b ^ c is a ^ (b ^ c))  <  ++ -- * (dereference)  <  ( ) [ ] . ->
 */
%require "3.8"
%define lr.type ielr
%define api.prefix {jixgram_}

%token T_IDENT "identifier"
%token T_FUNCNAME "function name"
%token T_NULL "!NULL"
%token T_CONST "constant"
%token T_SEP "end of statement"
%token T_ASSIGN "assignment operator"
%token T_INCOP "++ or --"
%token T_ANDOR "&& or ||"
%token T_LOGOP "AND, OR or XOR"
%token T_RELOP "relational operator"
%token T_ADDOP "additive operator"
%token T_UNOP "unary operator"
%token T_MULOP "multiplicative operator"
%token T_STAR "*"
%token T_POWOP "^"
%token T_ARROW "->"
%token T_DCOLON "::"
%token T_SLASH "/"
%token T_DECL "declaration word"
%token T_ENDW "END word"
%token T_BEGIN "BEGIN"
%token T_CASE "CASE"
%token T_SWITCH "SWITCH"
%token T_THEN "THEN, DO or OF"
%token T_IF "IF"
%token T_ELSE "ELSE"
%token T_FOR "FOR or FOREACH"
%token T_WHILE "WHILE"
%token T_REPEAT "REPEAT"
%token T_UNTIL "UNTIL"
%token T_GOTO "GOTO or ON_IOERROR"
%token T_INHERITS "INHERITS"
%token '(' ')' '[' ']' '{' '}' ',' ':' '?' '.'

/* Six shift/reduce conflicts are resolved by shifting, each as intended:
 *   *p.x     is *(p.x): '.' binds tighter than the dereference;
 *   {a}      is the structure named A, {a, ...} the structure A with items
 *            (two conflicts), not anonymous values;
 *   {NOT a, ...} and {NOT !NULL, ...} are values, not two-word items (two);
 *   IF a THEN IF b THEN c ELSE d: the ELSE belongs to the inner IF. */
%expect 6


%left T_ADDOP
%precedence T_MULOP

%start program
%%

program   : stmt_list                                   /*   1 */
          | stmt_list end_word sep                      /*   2 */
          ;
stmt_list : %empty                                      /*   3 */
          | stmt_list stmt_sep                          /*   4 */
          ;
stmt_sep  : stmt sep                                    /*   5 rul_stmt_next */
          ;
stmt      : %empty                                      /*   6 */
          ;
label     : T_IDENT colon                               /*   7 rul_label */
          ;
stmt      : label stmt                                  /*   8 */
          | decl                                        /*   9 */
          | block                                       /*  10 */
          | if_stmt                                     /*  11 */
          ;
block     : begin stmt_list end_word                    /*  12 rul_block */
          ;
stmt      : loop_stmt                                   /*  13 */
          | case_stmt                                   /*  14 */
          | assign_stmt                                 /*  15 */
          | call_stmt                                   /*  16 */
          | T_GOTO comma T_IDENT                        /*  17 rul_goto */
          ;
loop_stmt : for_stmt                                    /*  18 */
          | foreach_stmt                                /*  19 */
          | while_stmt                                  /*  20 */
          ;
assign_stmt : assignment                                /*  21 rul_stmt_assign */
          | '(' assignment ')'                          /*  22 rul_stmt_assign */
          | '(' assignment ')' T_INCOP                  /*  23 rul_stmt_assign_incr */
          | T_INCOP '(' assignment ')'                  /*  24 rul_stmt_assign_incr */
          ;
assignment : aref T_ASSIGN expr                         /*  25 rul_assign_op */
          ;
assign_stmt : aref T_INCOP                              /*  26 rul_stmt_incr */
          | T_INCOP aref                                /*  27 rul_stmt_incr */
          ;
if_stmt   : if_then stmt                                /*  28 rul_if_end */
          | if_else stmt                                /*  29 rul_if_end */
          ;
if_then   : T_IF expr T_THEN                            /*  30 rul_if_then */
          ;
if_else   : if_then stmt T_ELSE                         /*  31 rul_if_else */
          ;
for_stmt  : for_head stmt                               /*  32 rul_for */
          ;
for_head  : for_var comma expr T_THEN                   /*  33 rul_for_head */
          | for_var comma expr comma expr T_THEN        /*  34 rul_for_head */
          ;
for_var   : T_FOR aref T_ASSIGN expr                    /*  35 rul_for_var */
          ;
begin     : T_BEGIN                                     /*  36 rul_begin */
          ;
foreach_stmt : foreach_head stmt                        /*  37 rul_foreach */
          ;
foreach_head : T_FOR aref comma expr T_THEN             /*  38 rul_foreach_head */
          | T_FOR aref comma expr comma aref T_THEN     /*  39 rul_foreach_head */
          ;
loop_stmt : repeat_stmt                                 /*  40 */
          ;
method_name : T_IDENT                                   /*  41 rul_method_name */
          | T_IDENT T_DCOLON T_IDENT                    /*  42 rul_method_name */
          ;
decl      : T_DECL method_name                          /*  43 rul_decl */
          | T_DECL method_name comma name_list          /*  44 rul_decl */
          ;
name      : T_IDENT                                     /*  45 rul_name */
          | T_NULL                                      /*  46 rul_null_name */
          ;
name_list : param                                       /*  47 rul_list */
          | name_list comma param                       /*  48 rul_list */
          ;
param     : name                                        /*  49 rul_param */
          | name T_ASSIGN name                          /*  50 rul_param */
          ;
call_stmt : pro_head                                    /*  51 rul_call_pro */
          | pro_head comma args                         /*  52 rul_call_pro */
          ;
pro_head  : aref T_ARROW method_name                    /*  53 rul_pro_head */
          | name                                        /*  54 rul_pro_head */
          ;
args      : args comma arg                              /*  55 rul_args */
          | arg                                         /*  56 rul_args */
          ;
arg       : expr                                        /*  57 rul_arg */
          | kwname T_ASSIGN expr                        /*  58 rul_kwarg */
          | T_SLASH kwname                              /*  59 rul_kwarg_set */
          ;
kwname    : T_IDENT                                     /*  60 rul_kwname */
          | T_LOGOP                                     /*  61 rul_kwname */
          | T_RELOP                                     /*  62 rul_kwname */
          | T_MULOP                                     /*  63 rul_kwname */
          | T_UNOP                                      /*  64 rul_kwname */
          | T_DECL                                      /*  65 rul_kwname */
          | T_ENDW                                      /*  66 rul_kwname */
          | T_BEGIN                                     /*  67 rul_kwname */
          | T_CASE                                      /*  68 rul_kwname */
          | T_SWITCH                                    /*  69 rul_kwname */
          | T_THEN                                      /*  70 rul_kwname */
          | T_IF                                        /*  71 rul_kwname */
          | T_ELSE                                      /*  72 rul_kwname */
          | T_FOR                                       /*  73 rul_kwname */
          | T_WHILE                                     /*  74 rul_kwname */
          | T_REPEAT                                    /*  75 rul_kwname */
          | T_UNTIL                                     /*  76 rul_kwname */
          | T_GOTO                                      /*  77 rul_kwname */
          | T_INHERITS                                  /*  78 rul_kwname */
          ;
while_stmt : T_WHILE while_head stmt                    /*  79 rul_while */
          ;
while_head : mark expr T_THEN                           /*  80 rul_while_head */
          ;
repeat_stmt : T_REPEAT line_mark stmt T_UNTIL mark expr /*  81 rul_repeat */
          ;
mark      : %empty                                      /*  82 rul_mark */
          ;
line_mark : %empty                                      /*  83 rul_mark */
          ;
case_stmt : T_CASE case_sel case_items end_word         /*  84 rul_case */
          ;
case_sel  : expr T_THEN                                 /*  85 rul_case_head */
          ;
case_items : case_item                                  /*  86 */
          | case_items case_item                        /*  87 rul_case_items */
          ;
case_item : case_label stmt sep                         /*  88 rul_case_item */
          | sep                                         /*  89 rul_empty_item */
          ;
case_label : expr colon                                 /*  90 rul_case_label */
          | T_ELSE colon                                /*  91 rul_case_else */
          ;
case_stmt : T_SWITCH case_sel switch_items end_word     /*  92 rul_switch */
          ;
switch_items : switch_item                              /*  93 */
          | switch_items switch_item                    /*  94 rul_switch_items */
          ;
switch_item : case_label stmt sep                       /*  95 rul_switch_item */
          | sep                                         /*  96 rul_empty_item */
          ;
aref      : vref                                        /*  97 */
          | pref                                        /*  98 */
          ;
vref      : T_STAR aref                                 /*  99 rul_deref */
          | name                                        /* 100 rul_ref_name */
          | name '(' subs ')'                           /* 101 rul_ref_paren_index */
          ;
pref      : '(' expr ')'                                /* 102 rul_ref_paren */
          ;
vref      : pref '(' subs ')'                           /* 103 rul_ref_paren_index */
          | name '[' subs ']'                           /* 104 rul_ref_index */
          | pref '[' subs ']'                           /* 105 rul_ref_index */
          ;
struct_base : aref '.'                                  /* 106 rul_struct_base */
          ;
vref      : struct_base T_IDENT                         /* 107 rul_tag */
          | struct_base T_IDENT '[' subs ']'            /* 108 rul_tag */
          ;
subs      : sub                                         /* 109 rul_subs */
          | subs comma sub                              /* 110 rul_subs */
          ;
sub       : sub_operand                                 /* 111 rul_sub */
          | sub_operand colon sub_operand               /* 112 rul_sub */
          | sub_operand colon sub_operand colon sub_operand /* 113 rul_sub */
          ;
sub_operand : T_STAR                                    /* 114 rul_sub */
          | expr                                        /* 115 rul_sub */
          ;
expr      : cond_e                                      /* 116 */
          ;
cond_e    : andor_e                                     /* 117 */
          | cond_else cond_e                            /* 118 rul_cond_end */
          ;
cond_else : cond_head expr colon                        /* 119 rul_cond_else */
          ;
cond_head : andor_e '?'                                 /* 120 rul_cond */
          ;
andor_e   : log_e                                       /* 121 */
          | andor_head log_e                            /* 122 rul_andor_end */
          ;
andor_head : andor_e T_ANDOR                            /* 123 rul_andor */
          ;
log_e     : rel_e                                       /* 124 */
          | log_e T_LOGOP rel_e                         /* 125 rul_binop */
          ;
rel_e     : add_e                                       /* 126 */
          | rel_e T_RELOP add_e                         /* 127 rul_binop */
          ;
pow_e     : T_UNOP add_e %prec T_ADDOP                  /* 128 rul_unop */
          ;
add_e     : mul_e %prec T_ADDOP                         /* 129 */
          | add_e T_ADDOP mul_e                         /* 130 rul_binop */
          ;
mul_e     : pow_e                                       /* 131 */
          | mul_e T_MULOP pow_e                         /* 132 rul_binop */
          ;
pow_e     : factor                                      /* 133 */
          | factor T_POWOP pow_e                        /* 134 rul_binop */
          ;
sep       : T_SEP                                       /* 135 */
          ;
end_word  : T_ENDW                                      /* 136 */
          ;
factor    : vref                                        /* 137 rul_fact_ref */
          | T_INCOP aref                                /* 138 rul_fact_preinc */
          | aref T_INCOP                                /* 139 rul_fact_postinc */
          | T_CONST                                     /* 140 rul_fact_const */
          | '(' expr ')'                                /* 141 rul_fact_paren */
          | call                                        /* 142 */
          | bracket                                     /* 143 rul_fact_other */
          | structure                                   /* 144 rul_fact_other */
          ;
call      : call_args                                   /* 145 rul_fact_call */
          ;
factor    : '(' assignment ')'                          /* 146 rul_fact_assign */
          | '(' assignment ')' T_INCOP                  /* 147 rul_fact_assign */
          | T_INCOP '(' assignment ')'                  /* 148 rul_fact_assign */
          ;
blist     : belem                                       /* 149 */
          | blist_more                                  /* 150 */
          ;
bracket   : bracket_open blist ']'                      /* 151 rul_bracket */
          ;
bracket_open : '['                                      /* 152 rul_bracket_open */
          ;
blist_more : blist comma expr                           /* 153 rul_bracket_add */
          | blist colon expr                            /* 154 rul_bracket_add */
          ;
comma     : ','                                         /* 155 */
          ;
structure : '{' struct_body                             /* 156 */
          ;
belem     : expr                                        /* 157 rul_bracket_elem */
          ;
struct_body : T_IDENT '}'                               /* 158 rul_struct */
          | T_IDENT comma sitems '}'                    /* 159 rul_struct */
          | sitems '}'                                  /* 160 rul_struct */
          ;
sitems    : sitem                                       /* 161 rul_list */
          | sitems comma sitem                          /* 162 rul_list */
          | witem                                       /* 163 rul_list */
          | sitems comma witem                          /* 164 rul_list */
          ;
sitem     : sitem_value                                 /* 165 */
          ;
sitem_value : expr                                      /* 166 rul_struct_value */
          ;
sitem     : T_IDENT colon expr                          /* 167 rul_struct_item */
          ;
witem     : kwname name                                 /* 168 rul_struct_item */
          ;
call_args : fn_head args ')'                            /* 169 rul_call_args */
          | fn_head ')'                                 /* 170 rul_call_args */
          ;
fn_head   : T_FUNCNAME '('                              /* 171 rul_fn_head */
          | aref T_ARROW method_name '('                /* 172 rul_fn_head */
          ;
colon     : ':'                                         /* 173 */
          ;
vref      : struct_base '(' expr ')'                    /* 174 rul_tag */
          | struct_base '(' expr ')' '[' subs ']'       /* 175 rul_tag */
          ;
%%
