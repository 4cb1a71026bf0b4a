// The GRG2 report file: the layout of its blocks, the print levels, the
// input-check messages with their termination codes, the option setters'
// conventions and the check of user derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "jix_export.h"
#include "linalg/grg2_support.hpp"

namespace {

using grg2test::hs35;
using grg2test::hs71;
using grg2test::kNone;
using grg2test::Problem;
using grg2test::Result;

// The name is the only thing that keeps two reports apart in the shared temporary directory, so a
// new test needs its own name unless it may replace the earlier file.
std::string report_path(const char *name) { return testing::TempDir() + "grg2_" + name + ".txt"; }

// A file that cannot be opened gives an empty string. A check that some text is absent would pass
// on it, so such a check needs another one that finds text in the same report.
std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int count(const std::string &text, const std::string &what) {
  int k = 0;
  // The search resumes one character after the start of a match, so overlapping matches are
  // counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
  return k;
}

// Runs p with a report and returns the report's text.
std::string run_with_report(const Problem &p, const std::vector<std::pair<const char *, double>> &options,
                            const char *name, Result *result = nullptr, const char *title = "test") {
  const std::string path = report_path(name);
  // A report left by an earlier run is deleted first, so the text returned at the end can only
  // come from this solve.
  std::remove(path.c_str());
  Result r = grg2test::solve(p, options, path.c_str(), title);
  if (result) *result = r;
  return slurp(path);
}

TEST(Grg2Report, LayoutOfTheBlocks) {
  Result r;
  const std::string text = run_with_report(hs35(), {}, "layout", &r);
  ASSERT_EQ(r.inform, 0) << text;
  std::smatch mt;
  // The date changes with each run, so only its form is matched: weekday, month, a day padded with
  // a blank below 10, time and year. The title "test" is the default argument of run_with_report.
  ASSERT_TRUE(std::regex_search(text, mt,
                                std::regex("^GRG232 97\\.06 Report:  Date [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                           "\\d\\d:\\d\\d:\\d\\d \\d{4}\n\nProblem Title:      test\n\n")))
      << text;
  // With all three variables at 0.5 the constraint x1 + x2 + 2 x3 is 2, inside its bound of 3, and
  // no variable is on a bound. Hence row 0 shows 0 binding constraints and 3 superbasics. The
  // expected text stops within that row, before the reduced gradient and the later columns, so
  // their values are not pinned.
  const std::string start =
      "Problem Parameters: \n\n"
      "Number of variables is   3\n"
      "Number of functions is   2\n"
      "Objective function will be MINimized\n"
      "\n\n                              Starting Values \n\n"
      "Functions: \n\n"
      "      Function                     Initial        Lower          Upper\n"
      "No.     Name     Status  Type       Value         Bound          Bound\n"
      "___ __________   ______  ____    __________    __________     __________\n"
      "  1      G               OBJ          2.25 \n"
      "  2      G               LE              2         NONE               3\n"
      "\n\n\nVariables:\n\n"
      "      Variable                     Initial        Lower          Upper\n"
      "No.     Name     Status             Value         Bound          Bound\n"
      "___ __________   ______          __________     __________    __________\n"
      "  1      X                              0.5              0        NONE\n"
      "  2      X                              0.5              0        NONE\n"
      "  3      X                              0.5              0        NONE\n"
      "\n\n"
      "\nItn    Objective  Binding  Super   Infeas  Norm of   Hessian     Step   Degen\n"
      "No.    Function   Constrs  Basics  Constr  Red.Grad  Cond.No.    Size   Step \n"
      "___    _________  _______  ______  ______  ________  ________   ______  _____\n"
      "  0         2.25      0       3       0 ";
  EXPECT_NE(text.find(start), std::string::npos) << text;
  // The minimum is 1/9. This table shows it with five digits, 0.11111, while the summary further
  // down shows six, 0.111111; a change of one format must not be carried over to the other.
  const std::string final_heading =
      "\n\n                              Final Results \n"
      "\nFunctions:"
      "\n                                                    Distance"
      "\n                  Initial      Final                  from        Lagrange"
      "\nNo.    Name        Value       Value      Status     Nearest     Multiplier"
      "\n                                                      Bound"
      "\n___ __________   _________  ___________ __________  __________   ____________\n"
      "  1      G            2.25      0.11111  Objective\n";
  EXPECT_NE(text.find(final_heading), std::string::npos) << text;
  // The constraint ends binding at its upper bound with a multiplier.
  EXPECT_TRUE(
      std::regex_search(text, std::regex("\n  2      G               2            3  UpperBnd  +-?[0-9.e+-]+ :U +"
                                         "[0-9.e+-]+\n")))
      << text;
  const std::string variables_heading =
      "\n\n\nVariables:"
      "\n                                                       Distance"
      "\n                   Initial      Final                    from        Reduced"
      "\nNo.     Name        Value       Value      Status       Nearest      Gradient"
      "\n                                                         Bound"
      "\n___ __________    _________  ___________  ________    __________    __________\n";
  EXPECT_NE(text.find(variables_heading), std::string::npos) << text;
  // The first variable ends at 4/3, away from its lower bound 0 and with no upper bound, so its
  // status is superbasic. The reduced gradient after it is left open.
  EXPECT_TRUE(std::regex_search(text, std::regex("\n  1      X              0.5       1.3333  SupBasic  +")));
  // The match ends at "within " because the tolerance printed next is not checked here.
  EXPECT_NE(text.find("\n\n                              Summary \n"
                      "\nMINimized objective function value is  0.111111"
                      "\nTermination:  INFORM = 0"
                      "\n              Kuhn-Tucker conditions are satisfied to\n              within "),
            std::string::npos)
      << text;
  // The evaluation count and the seconds vary, so they are matched as digits. The closing $ also
  // requires the time line to be the last text of the report.
  EXPECT_TRUE(std::regex_search(text, std::regex("\nNumber of function evaluations  \\d+\n\nTime used is \\d+ "
                                                 "seconds\\.\n$")))
      << text;
  // Level 1 writes neither the parameter block nor the success message.
  EXPECT_EQ(text.find("GRG2 Parameters"), std::string::npos);
  EXPECT_EQ(text.find("Termination criterion met"), std::string::npos);
}

TEST(Grg2Report, PrintLevels) {
  // Level 0 drops the iteration table but keeps the final results and the closing lines.
  const std::string level0 = run_with_report(hs35(), {{"ipr", 0}}, "ipr0");
  EXPECT_EQ(level0.find("Itn    Objective"), std::string::npos);
  EXPECT_NE(level0.find("Final Results"), std::string::npos);
  EXPECT_NE(level0.find("Time used is"), std::string::npos);
  const std::string level2 = run_with_report(hs35(), {{"ipr", 2}}, "ipr2");
  // This text pins the default settings, so a changed default shows up here first. MAXR = 3 and
  // MAXB = 2 match the 3 variables and 2 functions of the problem.
  EXPECT_NE(level2.find("\n\nGRG2 Parameters: \n\n"
                        "EPNEWT = 1e-06,     EPINIT = 1e-06,     EPSTOP = 0.0001,\n"
                        "EPSKT  = 0.01,     EPSPIV = 0.0001,     PH1EPS = 0,\n\n"
                        "NSTOP  =      3,     ITLIM  =     10,     LIMSER =  10000,\n"
                        "LIMEVAL=      0,     DOSCALE=      0,     IPR    =      2\n\n"
                        "Tangent vectors will be used for initial estimates of basics.\n"
                        "Forward differences with step size  PSTEP = 1e-08  will be used.\n"
                        "Maximum size of Hessian is MAXR = 3\n"
                        "Maximum number of binding constraints is MAXB = 2\n"
                        "Variable metric method, BFGS, will be used.\n\n"),
            std::string::npos)
      << level2;
  EXPECT_NE(
      level2.find("\n\n**** Termination criterion met:\n                 Kuhn-Tucker conditions are satisfied\n"),
      std::string::npos);
  // The closing block repeats the settings in its own wording and layout, so it is matched apart
  // from the opening one. The match stops before the number of searches.
  EXPECT_NE(level2.find("\nTangent vectors and linear extrapolation used.\nVariable metric method, DFP, used."
                        "\nForward diff PARSH used with  DELTA = 1e-08\nEPNEWT = 1e-06,     EPINIT = 1e-06,     "
                        "EPSTOP = 0.0001,\nEPSPIV = 0.0001,     PH1EPS = 0\nNumber of one-dimensional searches  "),
            std::string::npos)
      << level2;
  // Conjugate gradients are named when the Hessian is not kept.
  const std::string cg = run_with_report(hs35(), {{"ipr", 2}, {"maxr", 0}}, "cg");
  // The opening block writes MODCG in capitals and the closing one in small letters; the two
  // checks therefore tell the blocks apart.
  EXPECT_NE(cg.find("Conjugate gradient method, MODCG = 1, will be used.\n"), std::string::npos);
  EXPECT_NE(cg.find("\nConjugate gradient method, modcg = 1, used."), std::string::npos);
}

TEST(Grg2Report, NoReportWritesNothing) {
  const std::string path = report_path("none");
  // Without this removal a file from an earlier run would make the last check fail, although this
  // solve wrote nothing.
  std::remove(path.c_str());
  Problem p = hs35();
  // The option is stored until the next solve. Even the highest print level and a valid path must
  // not produce a file when "report" is 0.
  grg2test::option("ipr", 6);
  Result r = grg2test::solve(p, {{"report", 0}}, path.c_str());
  EXPECT_EQ(r.inform, 0);
  EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);
}

TEST(Grg2Report, LoosePhaseTightensAtLevelThree) {
  // EPINIT = 0.001 is looser than the default EPNEWT = 1e-06, so the solve begins with a tolerance
  // that it can tighten later.
  const std::string text = run_with_report(hs35(), {{"ipr", 3}, {"epinit", 1e-3}}, "tighten");
  EXPECT_NE(text.find("EPNEWT = 1e-06,     EPINIT = 0.001,     EPSTOP = 0.0001,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\n****Note:      Constraint tolerance has been tightened to its final\n"
                      "                   value EPNEWT = 1e-06.\n"),
            std::string::npos)
      << text;
  // After the tightening PH1EPS reads 0.2 in the summary.
  EXPECT_NE(text.find("PH1EPS = 0.2\n"), std::string::npos) << text;
  // "epnewt" alone raises EPINIT with it.
  const std::string both = run_with_report(hs35(), {{"epnewt", 1e-3}}, "epnewt");
  // No "ipr" is passed in this run, yet the parameter block is there: setting another option is
  // enough for it to appear.
  EXPECT_NE(both.find("EPNEWT = 0.001,     EPINIT = 0.001,"), std::string::npos) << both;
}

TEST(Grg2Report, HeadingsRepeatEvery31Rows) {
  Problem p;
  p.n = 1;
  p.m = 40;
  // The sign of nobj picks the direction and its size the function: -1 minimises function 1, while
  // +1 in the test of the maximised objective maximises it.
  p.nobj = -1;
  p.xlb = {-5};
  p.xub = {5};
  p.glb.assign(40, -kNone);
  p.gub.assign(40, kNone);
  p.x0 = {0};
  // The minimum is at x = 1 and the start at x = 0, so function i goes from i to i + 1. Row 31
  // therefore reads 31 and then 32.
  p.f = [](double *g, const double *x) {
    g[1] = (x[1] - 1) * (x[1] - 1);
    for (int i = 2; i <= 40; ++i) g[i] = x[1] + i;
  };
  Result r;
  const std::string text = run_with_report(p, {}, "rows", &r);
  EXPECT_EQ(r.inform, 0);
  // Forty functions need two headings, one for rows 1 to 30 and one for rows 31 to 40. The single
  // variable adds no third.
  EXPECT_EQ(count(text, "Final Results"), 2);
  const size_t second = text.find("Final Results", text.find("Final Results") + 1);
  ASSERT_NE(second, std::string::npos);
  const size_t first = text.find("Final Results");
  // The search starts at the first "Final Results" because the table of starting values lists the
  // same row numbers earlier in the report.
  EXPECT_LT(text.find(" 30      G   ", first), second);
  EXPECT_GT(text.find(" 31      G   ", first), second);
  // A free function is ignored.
  EXPECT_NE(text.find(" 31      G              31           32  Ignored            0   \n"), std::string::npos)
      << text;
}

TEST(Grg2Report, MaximisedObjectiveInTheUsersSign) {
  Problem p;
  p.n = 1;
  p.m = 1;
  p.nobj = 1;
  p.xlb = {0};
  p.xub = {10};
  p.glb = {-kNone};
  p.gub = {kNone};
  p.x0 = {5};
  // The value is 1 at the start x = 5 and 10 at the maximum x = 2. These positive numbers must
  // appear in the starting table, in iteration row 0, in the summary and in the final table, with
  // no sign turned for minimising.
  p.f = [](double *g, const double *x) { g[1] = 10 - (x[1] - 2) * (x[1] - 2); };
  const std::string text = run_with_report(p, {}, "max");
  EXPECT_NE(text.find("Objective function will be MAXimized\n"), std::string::npos);
  EXPECT_NE(text.find("  1      G               OBJ             1 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("  0            1      0       1       0 "), std::string::npos) << text;
  EXPECT_NE(text.find("\nMAXimized objective function value is  10\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  1      G               1           10  Objective\n"), std::string::npos) << text;
}

TEST(Grg2Report, StartOutsideTheBoundsIsMoved) {
  Problem p = hs35();
  p.x0 = {-1, 0.5, 0.5};
  Result r;
  const std::string text = run_with_report(p, {}, "moved", &r);
  EXPECT_EQ(r.inform, 0);
  EXPECT_NE(text.find("\nWarning:  variable 1, with initial value = -1\n"
                      "          has been changed to lower bound = 0.\n\n"),
            std::string::npos)
      << text;
  // The tables start from the moved point: the initial value is 0 and not -1, and the status LL
  // marks the variable as being on its lower bound.
  EXPECT_NE(text.find("  1      X        LL                      0              0        NONE\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n  1      X                0       1.3333 "), std::string::npos);
}

TEST(Grg2Report, NamesFromTheCaller) {
  // A name takes a slot of 11 bytes, ten characters and the closing zero, and slot 0 is unused.
  // Variable 2 therefore starts at byte 22.
  std::vector<char> vars(11 * 4, '\0'), funs(11 * 3, '\0');
  std::snprintf(&vars[11], 11, "alpha");
  std::snprintf(&vars[22], 11, "beta");
  std::snprintf(&funs[11], 11, "cost");
  // Only two variable names and one function name are announced, so the third variable falls back
  // to the default X in the report.
  goptL(2, vars.data(), 1, funs.data());
  const std::string text = run_with_report(hs35(), {}, "names");
  // Names are right-aligned in a field of ten, so "beta" has one more blank before it than
  // "alpha".
  EXPECT_NE(text.find("  1      alpha    "), std::string::npos) << text;
  EXPECT_NE(text.find("  2       beta    "), std::string::npos) << text;
  EXPECT_NE(text.find("  3      X    "), std::string::npos);
  EXPECT_NE(text.find("  1       cost   "), std::string::npos) << text;
  // Names last for one solve.
  EXPECT_EQ(run_with_report(hs35(), {}, "names2").find("alpha"), std::string::npos);
}

TEST(Grg2Checks, MessagesAndCodes) {
  // A case breaks one thing in a valid problem, either through mutate or through an option, and
  // gives the message that must result. A new check of the input needs one more row in the table.
  struct Case {
    const char *label;
    void (*mutate)(Problem &);
    std::vector<std::pair<const char *, double>> options;
    const char *message;
  };
  // The mutations use indices from 0 but the messages count from 1: xub[1] = -1 is reported as
  // xub[2]. The unknown option is passed as "TolX" and reported as "tolx", since the setter lowers
  // the name.
  const Case cases[] = {
      {"nvars",
       [](Problem &p) { p.n = 1001; },
       {},
       "FATAL ERROR:        nvars = 1001 < 1 or > Max number of variables = 1000\n"},
      {"nfuns",
       [](Problem &p) { p.m = 0; },
       {},
       "FATAL ERROR:        nfuns = 0 < 1 or > Max number of functions = 1001\n"},
      {"nobj", [](Problem &p) { p.nobj = 3; }, {}, "FATAL ERROR:        NOBJ = 3 < 1 or > nfuns\n"},
      {"xbounds",
       [](Problem &p) { p.xub[1] = -1; },
       {},
       "FATAL ERROR IN VARIABLE BOUNDS:  xub[2] = -1 < xlb[2] = 0\n"},
      {"gbounds",
       [](Problem &p) { p.glb[1] = 4; },
       {},
       "FATAL ERROR IN FUNCTION BOUNDS:  gub[2] = 3 < glb[2] = 4\n"},
      {"maxb",
       [](Problem &) {},
       {{"maxb", 0}},
       "FATAL ERROR:        MAXB = 0 < 1 or\n                    > Max number of binding constraints = 1001\n"},
      {"maxr", [](Problem &) {}, {{"maxr", -2}}, "FATAL ERROR:        MAXR = -2 < 0\n"},
      {"epstop", [](Problem &) {}, {{"epstop", 1.5}}, "FATAL ERROR:        EPSTOP = 1.5. Either <= 0 or >= 1\n"},
      {"ph1eps", [](Problem &) {}, {{"ph1eps", 1}}, "FATAL ERROR:        PH1EPS = 1. Either < 0 or >= 1\n"},
      {"nstop", [](Problem &) {}, {{"nstop", 1}}, "FATAL ERROR:        NSTOP = 1 < 2\n"},
      {"ipr", [](Problem &) {}, {{"ipr", 7}}, "FATAL ERROR:        IPR = 7 < 1 or > 6\n"},
      {"iquad", [](Problem &) {}, {{"iquad", 2}}, "FATAL ERROR:        IQUAD = 2  MUST BE 0 OR 1\n"},
      {"kderiv",
       [](Problem &) {},
       {{"kderiv", 2}},
       "FATAL ERROR:        KDERIV = 2, but PARSH function has not been provided\n"},
      {"modcg", [](Problem &) {}, {{"modcg", 6}}, "FATAL ERROR:        MODCG = 6  > 5 OR < 1\n"},
      {"unknown", [](Problem &) {}, {{"TolX", 1}}, "FATAL ERROR:        Invalid option = tolx for goptD\n"},
  };
  for (const Case &c : cases) {
    // The problem is built anew for each case, so a mutation cannot reach the next one.
    Problem p = hs35();
    c.mutate(p);
    // Room for the larger sizes; the check fires before any element is read.
    p.xlb.resize(1001, 0), p.xub.resize(1001, kNone), p.x0.resize(1001, 0.5);
    Result r;
    const std::string text = run_with_report(p, c.options, c.label, &r);
    // The failure codes differ by cause: -1 is a failed check with a report, -3 the same without
    // one, and -2 a report file that cannot be opened.
    EXPECT_EQ(r.inform, -1) << c.label;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.label << "\n" << text;
    EXPECT_NE(text.find("\n\nFATAL_EXIT:         GRG2 terminated by a FATAL ERROR.  INFORM = -1\n"),
              std::string::npos)
        << c.label;
    EXPECT_EQ(text.find("Final Results"), std::string::npos) << c.label;
    // The caller's point is left alone.
    EXPECT_EQ(r.x[0], 0.5) << c.label;
    // Without a report the same failure gives -3 (the print level is then
    // forced to 0 and so is not checked).
    if (std::string(c.label) != "ipr") {
      // The options are passed a second time because the solve above has already used them up.
      Result quiet = grg2test::solve(p, c.options);
      EXPECT_EQ(quiet.inform, -3) << c.label;
    }
    // The options of the failed solve are forgotten: the next one runs.
    EXPECT_EQ(grg2test::solve(hs35(), {}).inform, 0) << c.label;
  }
}

TEST(Grg2Checks, LargestSizesAreAccepted) {
  Problem p;
  // These are the limits named in the messages of the checks, 1000 variables and 1001 functions;
  // one more of the variables is refused there.
  p.n = 1000;
  p.m = 1001;
  p.nobj = -1;
  p.xlb.assign(1000, -1);
  p.xub.assign(1000, 1);
  p.glb.assign(1001, -kNone);
  p.gub.assign(1001, kNone);
  p.x0.assign(1000, 0.5);
  p.f = [](double *g, const double *x) {
    double s = 0;
    for (int j = 1; j <= 1000; ++j) s += x[j] * x[j];
    g[1] = s;
    for (int i = 2; i <= 1001; ++i) g[i] = 0;
  };
  Result r = grg2test::solve(p, {{"limser", 1}});
  // A positive code is expected: the solve has run and stopped, whereas a refused size would give
  // a negative one.
  EXPECT_EQ(r.inform, 3);
}

TEST(Grg2Checks, UnopenableReportFile) {
  Problem p = hs35();
  grg2test::option("ipr", 2);  // kept: nothing of the solve runs
  Result r = grg2test::solve(p, {}, "/nonexistent-dir/report.txt");
  // The call fails before the solve starts, so the point is unchanged and the stored "ipr"
  // survives, unlike after a failed check of the input.
  EXPECT_EQ(r.inform, -2);
  EXPECT_EQ(r.x[0], 0.5);
  // The option given before the failed call still applies to the next one.
  const std::string text = run_with_report(hs35(), {}, "kept");
  EXPECT_NE(text.find("IPR    =      2\n"), std::string::npos);
}

TEST(Grg2Options, NamesAreCaseInsensitiveAndLowered) {
  // goptD lowers the name in the caller's own buffer, so it needs a writable array; a string
  // literal must not be passed.
  char name[] = "EpStop";
  goptD(name, 0.5);
  EXPECT_STREQ(name, "epstop");
  const std::string text = run_with_report(hs35(), {}, "case");
  EXPECT_NE(text.find("EPSTOP = 0.5,"), std::string::npos) << text;
  // Options last for one solve: the next report has no parameter block.
  EXPECT_EQ(run_with_report(hs35(), {}, "case2").find("GRG2 Parameters"), std::string::npos);
  // "default" forgets everything given so far, a bad name included.
  grg2test::option("bogus", 1);
  // Without this call the stored bad name would make the next solve fail, as the "unknown" case
  // above shows.
  grg2test::option("default", 0);
  EXPECT_EQ(grg2test::solve(hs35(), {}).inform, 0);
}

// HS35's gradients, exact or with a wrong first column.
bool g_wrong_parsh = false;
int hs35_parsh(double *, double *x, int nfuns, int nvars, float *grad) {
  // The gradients lie row by row, a row per function, with row 0 and column 0 unused. For 3
  // variables a row has 4 places, so entry (2, 3) is at 2 * 4 + 3 = 11.
  auto at = [&](int i, int j) -> float & { return grad[i * (nvars + 1) + j]; };
  at(1, 1) = static_cast<float>(-8 + 4 * x[1] + 2 * x[2] + 2 * x[3]);
  at(1, 2) = static_cast<float>(-6 + 4 * x[2] + 2 * x[1]);
  at(1, 3) = static_cast<float>(-4 + 2 * x[3] + 2 * x[1]);
  at(2, 1) = 1, at(2, 2) = 1, at(2, 3) = 2;
  // The flag adds 10 to five of the six derivatives, in all columns; only (2, 3) stays right. The
  // expected counts in the test below depend on this number.
  if (g_wrong_parsh)
    for (int i = 1; i <= nfuns; ++i)
      for (int j = 1; j <= nvars; ++j)
        if (!(i == 2 && j == 3)) at(i, j) += 10;
  return 0;
}

TEST(Grg2Derivatives, UserRoutineAndItsCheck) {
  g_wrong_parsh = false;
  // The routine is dropped after a solve, so goptP is called again ahead of each later solve that
  // is to use it.
  goptP(hs35_parsh);
  Result r;
  std::string text = run_with_report(hs35(), {{"ckgrad", 1}, {"ipr", 2}}, "parsh", &r);
  EXPECT_EQ(r.inform, 0);
  EXPECT_NEAR(r.x[0], 4.0 / 3, 1e-3);
  EXPECT_NE(text.find("User supplied PARSH subroutine will be used to compute derivatives.\n"
                      "User supplied PARSH will be checked against numerical approximations.\n     CKGRAD =   1\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("WARNING ERROR"), std::string::npos);
  EXPECT_NE(text.find("Number of calls to user provided PARSH  "), std::string::npos);

  // Five wrong entries: four detailed warnings and one summary with 5.
  g_wrong_parsh = true;
  goptP(hs35_parsh);
  text = run_with_report(hs35(), {{"ckgrad", 1}}, "parsh_warn", &r);
  // The report details only four of the five differences, so the number of warnings and the
  // printed total must be checked separately.
  EXPECT_EQ(count(text, "\nWARNING ERROR:      User supplied derivatives from PARSH.\n"), 4) << text;
  EXPECT_NE(text.find("                    i = 1, j = 1 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("Number of differences detected           5\n"), std::string::npos) << text;
  // With CKGRAD = 2 the errors are fatal.
  goptP(hs35_parsh);
  // The same wrong derivatives only give warnings with CKGRAD = 1; with 2 they stop the solve with
  // -1.
  text = run_with_report(hs35(), {{"ckgrad", 2}}, "parsh_fatal", &r);
  EXPECT_EQ(r.inform, -1);
  EXPECT_NE(text.find("FATAL ERROR:        Errors detected in user supplied derivatives from PARSH\n"),
            std::string::npos);
  // The flag is global and would spoil the derivatives in any later test that uses the routine.
  g_wrong_parsh = false;
  // PARSH lasts for one solve.
  EXPECT_EQ(run_with_report(hs35(), {}, "parsh_gone").find("PARSH  "), std::string::npos);
}

TEST(Grg2Derivatives, ScalingIsReported) {
  Problem p = hs35();
  // The original function is copied before p.f is replaced, so the new one calls the copy and not
  // itself.
  auto inner = p.f;
  p.f = [inner](double *g, const double *x) {
    inner(g, x);
    g[1] *= 1000;
  };
  Result r;
  const std::string text = run_with_report(p, {{"doscale", 1}}, "scale", &r);
  EXPECT_EQ(r.inform, 0);
  // Multiplying the objective by 1000 does not move its minimum, so the solution is still 4/3 in
  // the first variable.
  EXPECT_NEAR(r.x[0], 4.0 / 3, 1e-3);
  EXPECT_EQ(count(text, "\n***SCALING:***\n"), 1) << text;
  EXPECT_NE(text.find("scale[n+1] = "), std::string::npos);
  // The constraint's factor is sqrt of its largest derivative, 2.
  EXPECT_NE(text.find("scale[n+2] = 1.41421\n"), std::string::npos) << text;
}

TEST(Grg2Stream, ReportStreamFromTheCaller) {
  // The caller's stream starts on one file and the solve names another. The results must then be
  // found in the second file, which run_with_report reads.
  std::string path = report_path("stream_a");
  goptF(path.data());
  Result r;
  const std::string text = run_with_report(hs35(), {}, "stream_b", &r);
  EXPECT_EQ(r.inform, 0);
  EXPECT_NE(text.find("Final Results"), std::string::npos);
  // The stream was reopened on the solve's path and stays open after it.
  ASSERT_NE(jix::grg2::st.user_stream, nullptr);
  // The solve leaves this stream open, so the test closes it. The pointer is cleared as well,
  // because the solver is shared and a later solve must not find a closed stream.
  std::fclose(jix::grg2::st.user_stream);
  jix::grg2::st.user_stream = nullptr;
}

}  // namespace

namespace {

// The trace output of the higher print levels does not change the solve.
TEST(Grg2Report, TraceLevelsLeaveTheSolutionAlone) {
  // The reference run has no report at all. The comparison below is exact, not within a tolerance,
  // so tracing may not alter even the last bit of a result.
  const Result plain = grg2test::solve(hs71(), {});
  for (int level = 3; level <= 6; ++level) {
    Result r;
    const std::string text = run_with_report(hs71(), {{"ipr", level}}, "trace", &r);
    EXPECT_EQ(r.inform, plain.inform) << level;
    for (size_t j = 0; j < r.x.size(); ++j) EXPECT_EQ(r.x[j], plain.x[j]) << level;
    EXPECT_NE(text.find("\nBINDING CONSTRAINTS ARE\n"), std::string::npos) << level;
    // The levels add to each other: the binding constraints appear from level 3, the reduced
    // gradient from 4, and the line search and CONSBS traces from 5.
    if (level >= 4) {
      EXPECT_NE(text.find("\n\n****Note:      Reduced gradient is\n"), std::string::npos) << level;
    }
    if (level >= 5) {
      EXPECT_NE(text.find("SEARCH COMPLETED\n"), std::string::npos) << level;
      EXPECT_NE(text.find("CONSBS ENTERED\n"), std::string::npos) << level;
    }
  }
}

}  // namespace

namespace {

// The evaluation limit reached by the starting point ends normally, with
// results for that point; reached during the derivative check it is fatal.
TEST(Grg2Report, EvaluationLimitAtTheStart) {
  Problem p = hs35();
  p.x0 = {0.5, -1, 0.5};  // the second value is moved onto its bound
  Result r;
  // One evaluation is used up by the starting point itself, so the results describe that point
  // after its second value was moved from -1 to 0.
  std::string text = run_with_report(p, {{"limeval", 1}}, "limeval1", &r);
  EXPECT_EQ(r.inform, 9);
  EXPECT_EQ(r.x, (std::vector<double>{0.5, 0, 0.5}));
  EXPECT_NE(text.find("Final Results"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTermination:  INFORM = 9\nFAILURE:      Maximum number of function evaluations reached."),
            std::string::npos)
      << text;

  // A user routine is supplied so that CKGRAD has something to check. The limit of 2 then runs out
  // during that check.
  goptP(hs35_parsh);
  text = run_with_report(hs35(), {{"limeval", 2}, {"ckgrad", 1}}, "limeval_check", &r);
  // The code is still 9 and not -1, so the number alone does not tell this fatal end from the
  // normal one above; the FATAL_EXIT line and the absence of final results do.
  EXPECT_EQ(r.inform, 9);
  EXPECT_EQ(r.x[0], 0.5);
  EXPECT_NE(text.find("FATAL_EXIT:         GRG2 terminated by a FATAL ERROR.  INFORM = 9\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Final Results"), std::string::npos);
}

}  // namespace
