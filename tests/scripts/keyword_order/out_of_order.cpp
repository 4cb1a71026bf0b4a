// Not built: the keyword-order check must name this table's MULTIPLY, which
// stands after NEGATE though it sorts before it.
const JIX_KW_ITEM kScaleAdd[] = {{"", 0, 0, 0, nullptr, nullptr},
                                 {"ADD", JIX_TYP_DOUBLE, 1, 0, nullptr, JIX_KW_OFFSET(ScaleKw, add)},
                                 {"NEGATE", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(ScaleKw, negate)},
                                 {"MULTIPLY", JIX_TYP_DOUBLE, 1, 0, nullptr, JIX_KW_OFFSET(ScaleKw, multiply)},
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};
