// The band and coordinate sparse procedures against the recording stand-in:
// the export each precision code picks (none for other codes), the typed
// lists they build, the LU factor and the Cholesky records copied out of
// what the library hands back and released on every path, and the
// supplied-factor record of SP_PDSOL.
#include <cstring>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// The name of the variable standing for argument k.
std::string gname(int k) {
  // The count-first constructor makes a string of one G, and the number is appended to it, so k =
  // 13 gives G13.
  std::string name(1, 'G');
  name += std::to_string(k);
  return name;
}


// Gives each argument position its own variable, so that an address found in a recorded list tells
// which argument it came from. The variables are DOUBLE arrays whatever precision code a statement
// passes, so the list tests compare addresses and option order, not element types.
class SparseProcedures : public Session {
 protected:
  // Runs before each test, so a test that overwrites CNT or s does not affect the next one.
  void SetUp() override {
    Session::SetUp();
    // G2 .. G30 stand for the arguments of the same number
    std::string st;
    // Builds a single statement, G2 = dblarr(4) & G3 = dblarr(4) and so on up to G30. The
    // separator is put in front of an item only once the text is no longer empty, so the line does
    // not start with a stray &.
    for (int k = 2; k <= 30; ++k) st += (st.empty() ? "" : " & ") + gname(k) + " = dblarr(4)";
    run(st);
    // CNT has to be a 32-bit LONG, because the scripts below store an int32_t through its address.
    // The 7 in s is a marker: a later 0 shows that the procedure wrote its status.
    run("CNT = 0L & s = 7LL");
  }
  // A list as text: integers, variables by name (Gk, CNT), "0" for a null
  // address, SLOT for a pointer slot, REC for a six-word record.
  static std::string render(const imslrec::Call &c) {
    std::ostringstream out;
    for (size_t i = 0; i < c.words.size(); ++i) {
      if (i) out << ' ';
      // The bar goes in front of the first optional word, so text left of it is the fixed part of
      // the list. A word that slips from one part to the other changes the text even when the
      // sequence stays the same.
      if (static_cast<int64_t>(i) == c.nfixed) out << "| ";
      const jixnum_word &w = c.words[i];
      if (w.kind == JIXNUM_INT) {
        out << w.v.i;
      } else if (w.kind == JIXNUM_PTR) {
        // A null pointer starts as 0 and any other as a question mark. Both loops below test for
        // null first, so a null word keeps its 0 whatever data_of returns for a variable.
        std::string name = w.v.p ? "?" : "0";
        for (int k = 2; k <= 30; ++k)
          if (w.v.p && w.v.p == data_of(gname(k))) name = gname(k);
        if (w.v.p && w.v.p == data_of("CNT")) name = "CNT";
        // Reached with a question mark only when no variable owns the address, so a result slot is
        // told by its recorded type and count alone: undefined type with one element here, six
        // LONG64 words for a record on the next line.
        if (name == "?" && w.type == JIXNUM_T_UNDEF && w.count == 1) name = "SLOT";
        if (name == "?" && w.type == JIXNUM_T_LONG64 && w.count == 6) name = "REC";
        out << name;
      } else {
        // Any other kind prints its number, so a floating-point or text word turning up in one of
        // these lists fails the comparison instead of vanishing from it.
        out << "kind" << w.kind;
      }
    }
    return out.str();
  }
};

// Each row runs one statement and compares the export and the whole list. Four precision codes
// have exports of their own; for MATHSTAT_201 the codes 4, 5, 6 and 9 lead to imsl_20425,
// imsl_20426, imsl_20501 and imsl_20502. The ordering argument of MATHSTAT_207 reaches option
// 11111 changed: 1 gives 0 and 3 gives 2, while 0 and 4, which lie outside 1 to 3, give 2 as well.
TEST_F(SparseProcedures, ListsFollowTheArgumentsGiven) {
  const struct {
    const char *statement;
    // When this is null, the list text is not looked at either.
    const char *export_name;  // null: no call
    const char *list;
  } cases[] = {
      // SP_BDFAC: 11119 passed for code 9, dropped for code 6
      {"MATHSTAT_201, 5L, s, G2, 5LL, 1LL, 2LL, G6, G7, u, u", "imsl_20426", "5 G2 1 2 0 | 10006 10151 G7 G6 0"},
      {"MATHSTAT_201, 4L, s, G2, 5LL, 1LL, 2LL, G6, G7, 16LL, G9", "imsl_20425",
       "5 G2 1 2 0 | 10006 10151 G7 G6 11119 16 10270 G9 0"},
      {"MATHSTAT_201, 9L, s, G2, 5LL, 1LL, 2LL, G6, G7, 16LL, u", "imsl_20502",
       "5 G2 1 2 0 | 10006 10151 G7 G6 11119 16 0"},
      {"MATHSTAT_201, 6L, s, G2, 5LL, 1LL, 2LL, G6, G7, 16LL, u", "imsl_20501", "5 G2 1 2 0 | 10006 10151 G7 G6 0"},
      {"MATHSTAT_201, 7L, s, G2, 5LL, 1LL, 2LL, G6, G7, 16LL, u", nullptr, ""},
      // SP_BDSOL
      {"MATHSTAT_204, 5L, s, G2, G3, 5LL, 1LL, 2LL, u, u, u, u, u, u, G13", "imsl_20426",
       "5 G3 1 2 G2 | 10260 G13 0"},
      {"MATHSTAT_204, 9L, s, G2, G3, 5LL, 1LL, 2LL, 1, 1, G9, G10, 8LL, G12, G13", "imsl_20502",
       "5 G3 1 2 G2 | 10260 G13 10007 10151 G10 G9 11119 8 10001 10270 G12 0"},
      {"MATHSTAT_204, 6L, s, G2, G3, 5LL, 1LL, 2LL, u, u, u, u, 8LL, u, G13", "imsl_20501",
       "5 G3 1 2 G2 | 10260 G13 0"},
      {"MATHSTAT_204, 0L, s, G2, G3, 5LL, 1LL, 2LL, u, u, u, u, 8LL, u, G13", nullptr, ""},
      // SP_BDPDFAC, SP_BDPDSOL
      {"MATHSTAT_202, 5L, s, G2, 5LL, 1LL, u, G6", "imsl_20428", "5 G2 1 0 | 10006 10151 G6 0"},
      {"MATHSTAT_202, 6L, s, G2, 5LL, 1LL, G5, G6", "imsl_20503", "5 G2 1 0 | 10006 10151 G6 10270 G5 0"},
      {"MATHSTAT_203, 4L, s, G2, G3, 5LL, 1LL, u, u, u, G9", "imsl_20427", "5 G3 1 G2 | 10260 G9 0"},
      {"MATHSTAT_203, 9L, s, G2, G3, 5LL, 1LL, 1, G7, G8, G9", "imsl_20504",
       "5 G3 1 G2 | 10260 G9 10007 10151 G7 10270 G8 0"},
      // SP_LUFAC without argument 17: no 11109; the ordering mapped
      {"MATHSTAT_207, 5L, s, G2, 4LL, 9LL, u, u, u, u, u, u, u, u, u, u, u, CNT, u, u, u, u, u, u, u, u",
       "imsl_20492", "4 9 G2 0 | 10006 11092 CNT 0"},
      {"MATHSTAT_207, 5L, s, G2, 4LL, 9LL, u, 0LL, u, u, u, u, u, u, u, u, u, CNT, u, u, u, u, u, u, u, u",
       "imsl_20492", "4 9 G2 0 | 10006 11092 CNT 11111 2 0"},
      {"MATHSTAT_207, 5L, s, G2, 4LL, 9LL, u, 4LL, u, u, u, u, u, u, u, u, u, CNT, u, u, u, u, u, u, u, u",
       "imsl_20492", "4 9 G2 0 | 10006 11092 CNT 11111 2 0"},
      {"MATHSTAT_207, 6L, s, G2, 4LL, 9LL, u, 1LL, u, u, u, u, u, u, u, u, u, CNT, u, u, u, u, u, u, u, u",
       "imsl_20511", "4 9 G2 0 | 10006 11092 CNT 11111 0 0"},
      {"MATHSTAT_207, 4L, s, G2, 4LL, 9LL, 1, 3LL, 2LL, 1, G9, G10, G11, 3LL, G13, G14, G15, CNT, G17, u, u, G20, "
       "5LL, "
       "G22, G23, G24",
       "imsl_20491",
       "4 9 G2 0 | 10006 11092 CNT 10001 11100 11123 G10 11118 G11 11104 G14 10270 G13 11099 2 11116 G9 11105 G15 "
       "11106 3 "
       "11117 G20 5 11107 G22 G23 G24 11111 2 11109 SLOT SLOT SLOT 0"},
      {"MATHSTAT_207, 3L, s, G2, 4LL, 9LL, u, u, u, u, u, u, u, u, u, u, u, CNT, G17, u, u, u, u, u, u, u", nullptr,
       ""},
      // SP_LUSOL: 11092 with argument 17 twice
      {"MATHSTAT_208, 5L, s, G2, G3, 4LL, 9LL, u, u, u, u, u, u, u, u, u, u, u, CNT, u, u, u, u, u, u, u, u, u, u, "
       "u, u, "
       "G30",
       "imsl_20492", "4 9 G3 G2 | 10260 G30 11092 CNT 11092 CNT 0"},
      // SP_PDSOL: no factor unless argument 13 is 1
      {"MATHSTAT_212, 5L, s, G2, G3, 4LL, 9LL, u, u, u, u, u, u, u, 0LL, G14, G15, G16, G17, G18, G19, G20",
       "imsl_20496", "4 9 G3 G2 | 10260 G20 0"},
      {"MATHSTAT_212, 6L, s, G2, G3, 4LL, 9LL, CNT, G7, G8, 1, G10, G11, G12, 2LL, u, u, u, u, u, u, G20",
       "imsl_20515", "4 9 G3 G2 | 10260 G20 11089 11092 CNT 11091 G8 11090 G7 11107 G10 G11 G12 0"},
      // SP_PDFAC: N only for the four codes
      {"MATHSTAT_211, 5L, s, G2, 4LL, 9LL, CNT, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u", "imsl_20496",
       "4 9 G2 0 | 11092 CNT 11083 REC 11088 11086 REC 0"},
      {"MATHSTAT_211, 9L, s, G2, 4LL, 9LL, CNT, u, u, u, u, u, u, G12, G13, 1, G15, G16, G17, G18, G19, G20, G21",
       "imsl_20516", "4 9 G2 0 | 11092 CNT 11083 REC 11088 11086 REC 11089 11091 G13 11090 G12 11107 G19 G20 G21 0"},
      {"MATHSTAT_211, 8L, s, G2, 4LL, 9LL, CNT, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u, u", nullptr, ""},
  };
  for (const auto &c : cases) {
    // Calls recorded for the previous row would otherwise be counted again, and calls[0] below
    // would belong to the wrong statement.
    imslrec::reset();
    run("s = 7LL");
    const std::string out = run(c.statement);
    auto calls = computing_calls();
    if (!c.export_name) {
      EXPECT_TRUE(calls.empty()) << c.statement;
    } else {
      // At least one call is asked for, not exactly one, since a procedure may follow its main
      // call with releases, as MATHSTAT_211 does. Only the first call is compared. The assertion
      // also guards the indexing that follows.
      ASSERT_GE(calls.size(), 1u) << c.statement << "\n" << out;
      EXPECT_EQ(calls[0].name, c.export_name) << c.statement;
      EXPECT_EQ(render(calls[0]), c.list) << c.statement;
    }
    // The error state is asked for exactly once on each row, including the rows where the
    // precision code selects no export.
    EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 1u) << c.statement;
    // The marker 7 must have become 0, on the rows without a call too.
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement << "\n" << out;
  }
}

// Gives nearly every optional argument at once, which makes the longest list in these tests.
// Argument 7 is 2 and arrives as 11111 1, continuing the mapping seen for MATHSTAT_207. Of the
// three outputs 18 to 20 only G18 is defined, yet all three slots are passed.
TEST_F(SparseProcedures, LongestLuSolveListReachesTheExportWhole) {
  run("CNT = 0L");
  const std::string st =
      "MATHSTAT_208, 5L, s, G2, G3, 4LL, 9LL, 1, 2LL, 3LL, 1, G10, G11, G12, 1LL, G14, G15, G16, CNT, "
      "G18, u, u, G21, 6LL, G23, G24, G25, 1, G27, G28, G29, G30";
  run(st);
  auto calls = imslrec::calls_of("imsl_20492");
  ASSERT_EQ(calls.size(), 1u);
  // The 48 words are the 4 fixed ones, 43 option words and the closing 0. A list buffer that was
  // too short, or an option that was dropped, shows here before the text is compared.
  EXPECT_EQ(calls[0].words.size(), 48u);
  EXPECT_EQ(
      render(calls[0]),
      "4 9 G3 G2 | 10260 G30 11092 CNT 11110 9 G27 G28 G29 11092 CNT 11123 G11 10001 10007 11118 G12 11104 G15 "
      "10270 G14 11099 3 11100 11116 G10 11105 G16 11117 G21 6 11107 G23 G24 G25 11106 1 11111 1 11109 SLOT SLOT "
      "SLOT 0");
}

// The blocks the scripted library hands back through the 11109 slots.
struct LuBlocks {
  // Nine doubles serve as raw storage: element k takes places 3k to 3k + 2, holding a row, a
  // column and a value.
  double elements[3 * 3] = {};  // three IMSL_D_SP_ELEM elements of 24 bytes
  // Four entries each, matching the order 4 passed in the statements below.
  int64_t p[4] = {3, 2, 1, 0}, q[4] = {0, 1, 3, 2};
  // A false entry leaves the matching slot untouched, as if the library had not produced that
  // block.
  bool give[3] = {true, true, true};
};

// Scripts imsl_20492 to store count and the addresses of the blocks. The action keeps a reference
// to b and reads give only when the export is called, so b must outlive the call and changes made
// to it after scripting still count.
void hand_out_lu(LuBlocks &b, int32_t count) {
  imslrec::Script s;
  s.action = [&b, count](const jixnum_list *l) {
    // Starts behind the fixed words, because the order or the number of entries could equal an
    // option code by chance.
    for (int64_t i = l->nfixed; i < l->n; ++i) {
      if (l->w[i].kind != JIXNUM_INT) continue;
      // The word after the code is the address of the count variable. In the lists compared above
      // 11092 comes ahead of 11109, so the count is already stored when the return below ends the
      // search.
      if (l->w[i].v.i == 11092) *static_cast<int32_t *>(l->w[i + 1].v.p) = count;
      if (l->w[i].v.i == 11109) {
        void *blocks[3] = {b.elements, b.p, b.q};
        for (int k = 0; k < 3; ++k)
          if (b.give[k]) *static_cast<void **>(l->w[i + 1 + k].v.p) = blocks[k];
        return;
      }
    }
  };
  imslrec::script("imsl_20492", s);
}

// Runs one factorization in four situations: all blocks handed back, some missing, a fatal error,
// and the solving procedure. The blocks belong to a local struct and not to a heap, so the freeing
// export must remain a recorded call that releases no memory.
TEST_F(SparseProcedures, LuFactorIsCopiedOutAndItsBlocksFreed) {
  LuBlocks b;
  const int64_t rows[3] = {1, 0, 3}, cols[3] = {0, 0, 3};
  for (int k = 0; k < 3; ++k) {
    // The integers are copied as bits, since an assignment would turn 3 into the double 3.0 and
    // the procedure would then read a huge row number. The elements become (1, 0, 0.5), (0, 0, 1)
    // and (3, 3, 1.5).
    std::memcpy(&b.elements[3 * k], &rows[k], 8), std::memcpy(&b.elements[3 * k + 1], &cols[k], 8);
    b.elements[3 * k + 2] = 0.5 * (k + 1);
  }
  const std::string lufac =
      "MATHSTAT_207, 5L, s, G2, 4LL, 9LL, u, u, u, u, u, u, u, u, u, u, u, CNT, F, P, Q, u, u, u, u, u";
  hand_out_lu(b, 3);
  run("F = 0 & P = 0 & Q = 0");
  run(lufac);
  // Type 8 is a structure, so the result has to be an array of three named structures and not a
  // plain array of numbers.
  EXPECT_EQ(flat("print, size(F, /type), n_elements(F), tag_names(F[0], /structure_name)"),
            flat("print, 8L, 3L, 'IMSL_D_SP_ELEM'"));
  EXPECT_EQ(flat("print, F.ROW, F.COL, F.VAL"), flat("print, [1LL, 0, 3], [0LL, 0, 3], [0.5d, 1, 1.5]"));
  // Type 14 is LONG64.
  EXPECT_EQ(flat("print, P, Q, size(P, /type)"), flat("print, [3LL, 2, 1, 0], [0LL, 1, 3, 2], 14L"));
  EXPECT_EQ(imslrec::calls_of("imsl_free_allocated_memory").size(), 3u);
  // a block not handed back leaves its output as it was
  imslrec::reset();
  // Only the second block is handed back now. The values 7 and 9 set below mark outputs that must
  // not change, while P must grow from a scalar to four elements.
  b.give[0] = b.give[2] = false;
  hand_out_lu(b, 3);
  run("F = 7 & P = 0 & Q = 9");
  run(lufac);
  EXPECT_EQ(flat("print, F, Q, n_elements(P)"), flat("print, 7, 9, 4L"));
  // The count follows the blocks received: one block gives one release, so an empty slot is not
  // passed on to be freed.
  EXPECT_EQ(imslrec::calls_of("imsl_free_allocated_memory").size(), 1u);
  // a fatal error: nothing is copied, every block is still freed
  imslrec::reset();
  // Matters for the last part of the test, which calls hand_out_lu again; the failing script here
  // stores its addresses without looking at give.
  b.give[0] = b.give[2] = true;
  imslrec::Script fail;
  fail.type = 4;
  fail.code = 1004;
  // Fills two slots of the three although the call fails, which is why two releases are expected
  // below.
  fail.action = [&b](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i < l->n; ++i)
      if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 11109) {
        *static_cast<void **>(l->w[i + 1].v.p) = b.elements;
        *static_cast<void **>(l->w[i + 2].v.p) = b.p;
      }
  };
  imslrec::script("imsl_20492", fail);
  run("F = 7 & P = 0");
  const std::string out = flat(lufac);
  EXPECT_NE(out.find("MATH_SINGULAR_MATRIX"), std::string::npos) << out;
  EXPECT_EQ(flat("print, F, P"), flat("print, 7, 0"));
  EXPECT_EQ(imslrec::calls_of("imsl_free_allocated_memory").size(), 2u);
  // SP_LUSOL copies into 18 to 20 with the count of argument 17
  imslrec::reset();
  // The block still holds three elements but the count says 2, so F must end after rows 1 and 0.
  // This shows that the length comes from the count variable.
  hand_out_lu(b, 2);
  run("F = 0 & P = 0 & Q = 0");
  run("MATHSTAT_208, 5L, s, G2, G3, 4LL, 9LL, u, u, u, u, u, u, u, u, u, u, u, CNT, F, P, Q, u, u, u, u, u, u, u, "
      "u, "
      "u, G30");
  EXPECT_EQ(flat("print, n_elements(F), F.ROW, Q"), flat("print, 2L, [1LL, 0], [0LL, 1, 3, 2]"));
}

// The Cholesky records as the scripted library fills them: S words 1, 2,
// 4, 6 and N words 4, 6 lead through locations to arrays.
struct CholBlocks {
  // Sized for a matrix of order 4: five offsets in each pointer array, four entries in perm and
  // diag, and two entries below the diagonal in rows and lower.
  int64_t rows[2] = {2, 3}, colptr[5] = {0, 1, 2, 2, 2}, idxptr[5] = {0, 1, 2, 2, 2}, perm[4] = {1, 0, 2, 3};
  double diag[4] = {2, 3, 4, 5}, lower[2] = {0.25, 0.75};
  // One more level of indirection: the records hold the address of an entry of this table, and the
  // entry holds the address of the array.
  void *loc[6] = {rows, colptr, idxptr, perm, lower, diag};
};

TEST_F(SparseProcedures, CholeskyRecordsAreCopiedOutAndReleased) {
  // Static storage lets the action use b without capturing it, and keeps the arrays alive for as
  // long as the script is installed.
  static CholBlocks b;
  imslrec::Script s;
  int64_t *S = nullptr, *N = nullptr;
  s.action = [&S, &N](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i < l->n; ++i) {
      if (l->w[i].kind != JIXNUM_INT) continue;
      const int64_t code = l->w[i].v.i;
      if (code == 11092) *static_cast<int32_t *>(l->w[i + 1].v.p) = 6;  // n + 2
      if (code == 11083) S = static_cast<int64_t *>(l->w[i + 1].v.p);
      if (code == 11086) N = static_cast<int64_t *>(l->w[i + 1].v.p);
    }
    // Yields the address of the table entry itself, not the address stored in it, because that is
    // the form in which the record words are read.
    const auto at = [](void *&p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(&p)); };
    // The third word has 2 in its lower half and 77 in its upper half, so a count read as a full
    // 64-bit word would come out as 2 + 77 * 2^32. The total of 6 stored for 11092 is 4 diagonal
    // entries plus these 2.
    S[0] = at(b.loc[0]), S[1] = at(b.loc[1]), S[2] = 2 | (int64_t{77} << 32), S[3] = at(b.loc[2]),
    S[5] = at(b.loc[3]);
    N[3] = at(b.loc[4]), N[5] = at(b.loc[5]);
  };
  imslrec::script("imsl_20496", s);
  run("a6 = 0 & a7 = 0 & a8 = 0 & a9 = 0 & a10 = 0 & a11 = 0");
  run("MATHSTAT_211, 5L, s, G2, 4LL, 9LL, CNT, a6, a7, a8, a9, a10, a11, u, u, u, u, u, u, u, u, u, u");
  // The outputs do not follow the record order: a6, a7 and a8 come from S words 2, 4 and 6, then
  // a9 is the diagonal from N word 6, a10 the row indices from S word 1, and a11 the values from N
  // word 4.
  EXPECT_EQ(flat("print, a6, a7, a8"), flat("print, [0LL, 1, 2, 2, 2], [0LL, 1, 2, 2, 2], [1LL, 0, 2, 3]"));
  EXPECT_EQ(flat("print, a9, a10, a11, size(a9, /type), size(a10, /type)"),
            flat("print, [2d, 3, 4, 5], [2LL, 3], [0.25d, 0.75], 5L, 14L"));
  // released after the copies: N with the export of its code, then S
  const auto &all = imslrec::calls();
  std::vector<std::string> order;
  for (const auto &c : all)
    if (c.name == "imsl_20518" || c.name == "imsl_free_symbolic_factor" || c.name == "imsl_n1rty")
      order.push_back(c.name);
  // The error state is fetched first, so that the releases, being library calls themselves, come
  // after the status of the factorization has been read.
  EXPECT_EQ(order, (std::vector<std::string>{"imsl_n1rty", "imsl_20518", "imsl_free_symbolic_factor"}));
  // an error: the outputs stay, the records are still released
  imslrec::reset();
  imslrec::Script fail;
  fail.type = 4;
  fail.code = 1018;
  // This script has no action, so the record words are not filled in, and the two releases counted
  // below still take place.
  imslrec::script("imsl_20496", fail);
  run("a6 = 0");
  const std::string out = flat(
      "MATHSTAT_211, 5L, s, G2, 4LL, 9LL, CNT, a6, a7, a8, a9, a10, a11, u, u, u, u, u, u, u, "
      "u, u, u");
  EXPECT_NE(out.find("MATH_NONPOSITIVE_MATRIX"), std::string::npos) << out;
  EXPECT_EQ(run("print, a6"), run("print, 0"));
  EXPECT_EQ(imslrec::calls_of("imsl_20518").size(), 1u);
  EXPECT_EQ(imslrec::calls_of("imsl_free_symbolic_factor").size(), 1u);
  // another code: no call, nothing read or released
  imslrec::reset();
  run("MATHSTAT_211, 3L, s, G2, 4LL, 9LL, CNT, a6, a7, a8, a9, a10, a11, u, u, u, u, u, u, u, u, u, u");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, a6"), run("print, 0"));
}

// The supplied arrays travel as a record of six locations. The check reads through both levels of
// addresses and expects the data of the variables themselves, not of copies.
TEST_F(SparseProcedures, SuppliedCholeskyFactorRecord) {
  run("f14 = [0LL, 1, 2, 2, 2] & f15 = f14 & f16 = [1LL, 0, 2, 3] & f17 = [2d, 3, 4, 5] & f18 = [2LL, 3]");
  run("f19 = [0.25d, 0.75]");
  std::vector<const void *> seen;
  imslrec::Script s;
  s.action = [&seen](const jixnum_list *l) {
    for (int64_t i = l->nfixed; i < l->n; ++i)
      if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == 11087) {
        const auto *R = static_cast<const int64_t *>(l->w[i + 1].v.p);
        // Read while the export is running, since the record and its locations need not exist once
        // the procedure has returned.
        for (int w = 0; w < 6; ++w) seen.push_back(*reinterpret_cast<void *const *>(static_cast<intptr_t>(R[w])));
      }
  };
  imslrec::script("imsl_20496", s);
  run("MATHSTAT_212, 5L, s, G2, G3, 4LL, 9LL, u, u, u, u, u, u, u, 1LL, f14, f15, f16, f17, f18, f19, G20");
  auto calls = imslrec::calls_of("imsl_20496");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "4 9 G3 G2 | 10260 G20 10007 11087 REC 0");
  ASSERT_EQ(seen.size(), 6u);
  // Arguments 17 and 18 change places in the record: the row indices f18 fill word 4 and the
  // diagonal f17 word 5.
  const char *order[6] = {"f14", "f15", "f16", "f18", "f17", "f19"};
  for (int w = 0; w < 6; ++w) EXPECT_EQ(seen[static_cast<size_t>(w)], data_of(order[w])) << w;
  // factor arrays that do not fit the order are refused before any call
  for (const char *bad : {"f14 = [0LL, 1, 2]", "f17 = [2., 3, 4, 5]", "f14 = [0LL, 1, 2, 2, 9]", "f18 = 0"}) {
    imslrec::reset();
    // Restores the arrays that a row may have spoiled, so each row has a single fault: three
    // offsets where order 4 needs five, a single-precision diagonal, a last offset of 9 with only
    // two entries present, and a scalar in place of the row indices.
    run("f14 = [0LL, 1, 2, 2, 2] & f17 = [2d, 3, 4, 5] & f18 = [2LL, 3]");
    run(bad);
    const std::string out = flat(
        "MATHSTAT_212, 5L, s, G2, G3, 4LL, 9LL, u, u, u, u, u, u, u, 1LL, f14, f15, f16, f17, "
        "f18, f19, G20");
    EXPECT_TRUE(computing_calls().empty()) << bad;
    EXPECT_NE(out.find("SP_PDSOL: the factor in arguments 14 to 19 does not fit the order N."), std::string::npos)
        << bad << "\n"
        << out;
  }
}

}  // namespace
