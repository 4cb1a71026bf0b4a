// The prediction and hypothesis procedures against the recording stand-in:
// the lists they build (paired outputs, option orders, the hypothesis
// value in its precision), the record handed over as a restored copy, the
// validation of the prediction information (length, precision code,
// checksum, the number of independent variables) before any call, and the
// check and size query MATHSTAT_272.
#include <cstring>
#include <sstream>

#include "imsl_fixture.hpp"
#include "../../../modules/imsl/src/stat/regress.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"X",  "W",  "Y",  "CL", "A", "B", "C", "O1", "O2",
                              "O3", "O4", "O5", "O6", "P", "H", "G", "E"};

// A multiple-regression array (D = 1, K = 3, W = 2) or a polynomial one
// (P = 2) as the fits write them: header, then an image whose sizes fit N.
std::vector<unsigned char> multi_info(int precision) {
  // K * K + K + 2 * D * K + D * D + 3 * W + 3 * D + 1 is 29 reals here, so the array takes 16 +
  // 144 + 29 * 8 = 392 bytes in double and 160 + 29 * 4 = 276 in single. The tests pass these
  // lengths literally.
  const int64_t e = precision == 5 ? 8 : 4, D = 1, K = 3, W = 2;
  const int64_t n = 16 + 144 + (K * K + K + 2 * D * K + D * D + 3 * W + 3 * D + 1) * e;
  // The filler is non-zero, so an address word left unrestored holds 0x05 bytes and cannot be
  // mistaken for a null or a valid one.
  std::vector<unsigned char> b(static_cast<size_t>(n), 0x05);
  // The last word stores K - W, here 1, not W itself. The number of independent variables a
  // statement must pass to be accepted is W = 2.
  const int64_t head[5] = {0, e, D, K, K - W};
  std::memcpy(b.data() + 16, head, sizeof head);
  // The checksum covers everything after the 16 header bytes, so it has to be taken once the sizes
  // above are in place. The length travels as a float, which holds values this small exactly.
  const float h[3] = {static_cast<float>(precision), static_cast<float>(n),
                      imsl::image_checksum(b.data() + 16, static_cast<size_t>(n) - 16)};
  std::memcpy(b.data(), h, sizeof h);
  // These four bytes belong to the header but lie outside the checksum.
  std::memset(b.data() + 12, 0, 4);
  return b;
}

// The image follows a 12-byte header whose floats run checksum, length, precision code, while the
// multiple form starts with the code and ends with the checksum. With P = 2 there are 18 reals,
// giving 60 + 18 * 8 = 204 bytes in double and 60 + 18 * 4 = 132 in single.
std::vector<unsigned char> poly_info(int precision) {
  const int64_t e = precision == 5 ? 8 : 4, P = 2, n = 60 + (4 * P + 10) * e;
  std::vector<unsigned char> b(static_cast<size_t>(n), 0x03);
  // P sits right behind the four address words, at image offset 96 in double and 64 in single. It
  // must be written before the checksum below is computed.
  std::memcpy(b.data() + 12 + (precision == 5 ? 96 : 64), &P, 8);
  const float h[3] = {imsl::image_checksum(b.data() + 12, static_cast<size_t>(n) - 12), static_cast<float>(n),
                      static_cast<float>(precision)};
  std::memcpy(b.data(), h, sizeof h);
  return b;
}

// Fixture giving each test fresh variables and four intact prediction arrays, M5, M4, P5 and P4,
// named by form and precision code. The statements use u for an argument that is not given, and s
// starts at 7 so that an untouched status can be told from a written one.
class Prediction : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("X = dblarr(8) & W = dblarr(4) & Y = dblarr(4) & CL = dblarr(1) & A = dblarr(8) & B = dblarr(8)");
    run("C = dblarr(8) & O1 = dblarr(4) & O2 = dblarr(4) & O3 = dblarr(4) & O4 = dblarr(4) & O5 = dblarr(4)");
    run("O6 = dblarr(4) & P = dblarr(4) & H = dblarr(6) & G = dblarr(2) & E = dblarr(1) & s = 7LL");
    put("M5", multi_info(5));
    put("M4", multi_info(4));
    put("P5", poly_info(5));
    put("P4", poly_info(4));
  }
  // Creates a byte array of exactly the right size, then fills the interpreter's own storage
  // directly. The address is looked up after the assignment, since that is what creates the
  // storage.
  static void put(const std::string &name, const std::vector<unsigned char> &bytes) {
    run(name + " = bytarr(" + std::to_string(bytes.size()) + ")");
    std::memcpy(data_of(name), bytes.data(), bytes.size());
  }
  // Words: integers, reals (d/f), the variables by name with an element
  // offset, REC for an address that is none of them.
  static std::string render(const imslrec::Call &c) {
    // Offsets count 8-byte elements in both precisions, because the variables are DOUBLE whatever
    // the code: A+3 under 4L is 24 bytes past A. The loop does not stop at a match, so the last
    // name in kNames whose 64-byte window holds the address is the one reported.
    return render_list(c, [](const jixnum_word &w) {
      std::string name = "REC";
      for (const char *n : kNames) {
        const char *base = static_cast<const char *>(data_of(n));
        const char *p = static_cast<const char *>(w.v.p);
        if (p >= base && p < base + 64) {
          name = n;
          if (p != base) {
            name += '+';
            name += std::to_string((p - base) / 8);
          }
        }
      }
      return name;
    });
  }
};

TEST_F(Prediction, ListsFollowTheArgumentsGiven) {
  // In each expected list the words before the bar are the fixed arguments and those after it the
  // options, closed by 0. Paired outputs share one array, the second half starting one count
  // further on: with 4 points A gives "A A+4", with 2 points B gives "B B+2". MATHSTAT_273 pairs
  // its outputs one element apart instead.
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      {"MATHSTAT_173, 5L, s, P5, 204LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", "imsls_20129",
       "REC 4 X | 14280 P 0"},
      {"MATHSTAT_173, 5L, s, P5, 204LL, X, 4LL, W, Y, CL, A, B, C, O1, O2, O3, O4, O5, O6, P", "imsls_20129",
       "REC 4 X | 14280 P 15400 W 18000 Y 15535 CL 14425 A A+4 13830 B B+4 13810 C C+4 12750 O1 14220 O2 "
       "14760 O3 11160 O4 11010 O5 11200 O6 0"},
      {"MATHSTAT_173, 4L, s, P4, 132LL, X, 2LL, u, u, u, u, B, u, u, u, u, u, O5, u, P", "imsls_20128",
       "REC 2 X | 14280 P 13830 B B+2 11010 O5 0"},
      {"MATHSTAT_161, 5L, s, M5, 392LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", "imsls_20107",
       "REC 4 X | 14280 P 0"},
      {"MATHSTAT_161, 5L, s, M5, 392LL, X, 2LL, 4LL, W, Y, CL, A, B, C, O1, O2, O3, O4, O5, O6, P", "imsls_20107",
       "REC 4 X | 14280 P 15400 W 18000 Y 15535 CL 14425 A A+4 13830 B B+4 13810 C C+4 12750 O1 14220 O2 "
       "14760 O3 11160 O4 11010 O5 11200 O6 0"},
      {"MATHSTAT_161, 4L, s, M4, 276LL, X, 2LL, 3LL, u, Y, u, A, u, u, u, O2, u, u, u, u, P", "imsls_20106",
       "REC 3 X | 14280 P 18000 Y 14425 A A+3 14220 O2 0"},
      // HYPOTH_TEST: its value not widened in single; only the 0 without options
      {"MATHSTAT_273, 5L, s, M5, 392LL, u, 2d, H, u, 3LL, u, u, u, u, u, E", "imsls_20367", "REC d2 H | 0"},
      {"MATHSTAT_273, 4L, s, M4, 276LL, 1, 2.5, H, 1, 3LL, G, A, B, C, O1, E", "imsls_20366",
       "REC f2.5 H | 15180 3 G 20950 A A+1 20951 B B+1 20952 C C+1 20953 O1 O1+1 0"},
      {"MATHSTAT_273, 5L, s, M5, 392LL, u, 2d, H, u, 3LL, u, u, B, u, u, E", "imsls_20367",
       "REC d2 H | 20951 B B+1 0"},
      // HYPOTH_SCPH: 9 the count, 6 then 5, 14280 first
      {"MATHSTAT_274, 5L, s, M5, 392LL, u, A, H, u, 3LL, 2LL, u, u, u, P", "imsls_20365", "REC 2 H A | 14280 P 0"},
      {"MATHSTAT_274, 4L, s, M4, 276LL, 1, A, H, 1, 3LL, 2LL, 1, O1, G, P", "imsls_20364",
       "REC 2 H A | 14280 P 15180 3 G 20943 O1 0"},
  };
  for (const auto &c : cases) {
    run("E = 0d");
    EXPECT_EQ(list_of(c.statement, c.export_name, render), c.list) << c.statement;
  }
}

// The library receives a copy whose address words point into the copy
// itself, in the layout of each form; the array is left as it was.
TEST_F(Prediction, RecordIsARestoredCopy) {
  // bytes is the image without its header, 392 - 16 = 376 or 204 - 12 = 192. first_word and start
  // are offsets within that image. The starts follow the block sizes: in the double multiple form,
  // blocks of 3, 1 and 9 reals put them at 144, 168, 176 and 248.
  const struct {
    const char *statement, *export_name;
    int64_t bytes, first_word, words;
    int64_t start[4];
  } cases[] = {
      {"MATHSTAT_173, 5L, s, P5, 204LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P",
       "imsls_20129",
       192,
       64,
       4,
       {104, 104 + 16, 104 + 32, 104 + 56}},
      {"MATHSTAT_173, 4L, s, P4, 132LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P",
       "imsls_20128",
       120,
       32,
       4,
       {72, 72 + 8, 72 + 16, 72 + 28}},
      {"MATHSTAT_161, 5L, s, M5, 392LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P",
       "imsls_20107",
       376,
       56,
       4,
       {144, 144 + 24, 144 + 32, 144 + 104}},
      {"MATHSTAT_274, 4L, s, M4, 276LL, u, A, H, u, 3LL, 2LL, u, u, u, P",
       "imsls_20364",
       260,
       56,
       4,
       {144, 144 + 12, 144 + 16, 144 + 52}},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    std::vector<unsigned char> seen;
    const unsigned char *where = nullptr;
    imslrec::Script r;
    // The record is copied while the call is running, so the checks afterwards do not depend on it
    // still existing. Later, where serves only as an address to compare with.
    r.action = [&](const jixnum_list *l) {
      where = static_cast<const unsigned char *>(l->w[0].v.p);
      seen.assign(where, where + c.bytes);
    };
    imslrec::script(c.export_name, r);
    // Takes the two characters after "s, ", which are the array's name; this relies on the status
    // being the first thing in the statement that matches.
    const std::string name = std::string(c.statement).substr(std::string(c.statement).find("s, ") + 3, 2);
    // Snapshot of the whole array, header included, taken before the statement runs.
    std::vector<unsigned char> before(
        static_cast<const unsigned char *>(data_of(name)),
        static_cast<const unsigned char *>(data_of(name)) + c.bytes + (name[0] == 'P' ? 12 : 16));
    run(c.statement);
    // Stops the test if the export was never called, because the reads below would otherwise go
    // past the end of an empty vector.
    ASSERT_EQ(seen.size(), static_cast<size_t>(c.bytes)) << c.statement;
    EXPECT_NE(where, static_cast<const unsigned char *>(data_of(name)));
    for (int i = 0; i < c.words; ++i) {
      void *addr;
      // The word is copied out with memcpy because the byte buffer holds no pointer objects to
      // read directly.
      std::memcpy(&addr, seen.data() + c.first_word + 8 * i, 8);
      EXPECT_EQ(addr, where + c.start[i]) << c.statement << " word " << i;
    }
    // past the address words the copy is the image
    const int64_t skip = name[0] == 'P' ? 12 : 16;
    // The polynomial comparison starts right after the four words and so includes P. The multiple
    // one starts at 144, where the reals begin.
    const int64_t tail = name[0] == 'P' ? c.first_word + 32 : 144;
    EXPECT_EQ(std::memcmp(seen.data() + tail, before.data() + skip + tail, static_cast<size_t>(c.bytes - tail)), 0);
    EXPECT_EQ(std::memcmp(data_of(name), before.data(), before.size()), 0) << c.statement;
  }
}

TEST_F(Prediction, InvalidArraysAreRefusedBeforeAnyCall) {
  const char *poly = "PREDICT_INFO is not valid, it must be exactly as returned by POLYREGRESS";
  const char *multi = "PREDICT_INFO is not valid, it must be exactly as returned by MULTIREGRESS";
  // a byte of the image changed, the precision code made 6, bytes 12-15 of
  // the multiple form changed (no test covers them)
  std::vector<unsigned char> pb = poly_info(5), pc = pb, mb = multi_info(5), mh = mb;
  // Byte 150 is inside the image, so only the checksum gives this change away. The code at offset
  // 8, changed next, is outside the checksum and has to be caught by its own test.
  pb[150] ^= 1;
  const float six = 6.0f;
  std::memcpy(pc.data() + 8, &six, 4);
  mb[300] ^= 1;
  std::memset(mh.data() + 12, 77, 4);
  put("PB", pb), put("PC", pc), put("MB", mb), put("MH", mh);
  // A precision mismatch has its own message in the polynomial form, one for each direction, while
  // the multiple form answers with the general message. A length one byte off in either direction
  // is refused too.
  const struct {
    const char *statement, *message;  // null: accepted
  } cases[] = {
      {"MATHSTAT_173, 5L, s, P5, 205LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", poly},
      {"MATHSTAT_173, 5L, s, P5, 203LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", poly},
      {"MATHSTAT_173, 5L, s, PC, 204LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", poly},
      {"MATHSTAT_173, 4L, s, P5, 204LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P",
       "Double precision must be used for the with the input PREDICT_INFO array"},
      {"MATHSTAT_173, 5L, s, P4, 132LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P",
       "Single precision must be used for the with the input PREDICT_INFO array"},
      {"MATHSTAT_173, 5L, s, PB, 204LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", poly},
      {"MATHSTAT_173, 5L, s, M5, 392LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", poly},
      {"MATHSTAT_173, 5L, s, X, 64LL, X, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", poly},
      {"MATHSTAT_161, 5L, s, M5, 393LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", multi},
      {"MATHSTAT_161, 5L, s, M5, 391LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", multi},
      {"MATHSTAT_161, 4L, s, M5, 392LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", multi},
      {"MATHSTAT_161, 5L, s, M4, 276LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", multi},
      {"MATHSTAT_161, 5L, s, MB, 392LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", multi},
      {"MATHSTAT_161, 5L, s, P5, 204LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", multi},
      {"MATHSTAT_161, 5L, s, M5, 392LL, X, 3LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P",
       "The number of independent variables, as determined by X, does not match what is contained in PREDICT_INFO"},
      {"MATHSTAT_161, 5L, s, MH, 392LL, X, 2LL, 4LL, u, u, u, u, u, u, u, u, u, u, u, u, P", nullptr},
      // the hypothesis procedures trust the header, not an image beyond the array
      {"MATHSTAT_273, 5L, s, M5, 800LL, u, 2d, H, u, 3LL, u, u, u, u, u, E", multi},
      {"MATHSTAT_274, 5L, s, M5, 100LL, u, A, H, u, 3LL, 2LL, u, u, u, P", multi},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    run("s = 7LL");
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(c.statement);
    // Checked for the accepted case as well as the refused ones, so it stands before the branch.
    EXPECT_EQ(imsl::ring_index(), ring) << c.statement;  // the ring stepped back
    if (!c.message) {
      EXPECT_EQ(computing_calls().size(), 1u) << c.statement << "\n" << out;
      continue;
    }
    EXPECT_TRUE(computing_calls().empty()) << c.statement;
    EXPECT_NE(out.find(std::string("IMSL Error: ") + c.message + "."), std::string::npos) << c.statement << "\n"
                                                                                          << out;
    // A refusal leaves the status at 7. Both sides are printed by the interpreter, so its number
    // formatting cancels out.
    EXPECT_EQ(run("print, s"), run("print, 7LL")) << c.statement;
  }
}

// D, K and the array's precision code out; the name recorded by whether K is
// asked for; no library call; the same validation as MULTIPREDICT's, with
// the stored code not compared with argument 0.
TEST_F(Prediction, CheckAndSizeQuery) {
  const struct {
    const char *statement, *recorded, *d, *k, *code;
  } cases[] = {
      {"MATHSTAT_272, 5L, M5, 392LL, d, k, c", "HYPOTH_SCPH", "1", "3", "5"},
      {"MATHSTAT_272, 5L, M4, 276LL, d, k, c", "HYPOTH_SCPH", "1", "3", "4"},
      {"MATHSTAT_272, 4L, M5, 392LL, d, u, c", "HYPOTH_TEST", "1", "-9", "5"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    // The starting k of -9 shows in the last case that k stays untouched when u stands in its
    // place.
    run("d = 0LL & k = -9LL & c = 0LL");
    const int64_t ring = imsl::ring_index();
    run(c.statement);
    EXPECT_EQ(imsl::ring_index(), ring) << c.statement;
    // The index has already stepped back by now, so the recorded name is read from the slot just
    // above it.
    EXPECT_STREQ(imsl::ring_slot(static_cast<int>(ring) + 1), c.recorded) << c.statement;
    EXPECT_TRUE(computing_calls().empty()) << c.statement;
    EXPECT_TRUE(imslrec::calls_of("imsls_n1rty").empty()) << c.statement;  // no error check
    EXPECT_EQ(run("print, d, k, c"), run(std::string("print, ") + c.d + "LL, " + c.k + "LL, " + c.code + "LL"))
        << c.statement;
  }
  // A wrong length, a polynomial array and plain data are all refused with the same message, and d
  // keeps its 0.
  for (const char *st : {"MATHSTAT_272, 5L, M5, 393LL, d, k, c", "MATHSTAT_272, 5L, P5, 204LL, d, k, c",
                         "MATHSTAT_272, 5L, X, 64LL, d, k, c"}) {
    run("d = 0LL");
    const std::string out = flat(st);
    EXPECT_NE(out.find("IMSL Error: PREDICT_INFO is not valid, it must be exactly as returned by MULTIREGRESS."),
              std::string::npos)
        << st << "\n"
        << out;
    EXPECT_EQ(run("print, d"), run("print, 0LL")) << st;
  }
}

}  // namespace
