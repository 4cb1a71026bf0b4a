// The generated error-name tables against a second, independent reading of
// the run lists in modules/imsl/data/: every row's name and library code, and
// the module codes by the numbering rule with its exceptions.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "imsl_module.hpp"

namespace {

struct Row {
  std::string name;
  int64_t code;
};

// Splits "- rows A–B, library codes C–D: N1, N2." (or the one-row form) by
// hand: the numbers are the digit groups before the colon.
std::vector<Row> read_runs(const std::string &path) {
  std::vector<Row> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::vector<int64_t> numbers;
    std::string digits;
    for (size_t i = 0; i <= colon; ++i) {
      if (i < colon && std::isdigit(static_cast<unsigned char>(line[i]))) {
        digits += line[i];
      } else if (!digits.empty()) {
        numbers.push_back(std::stoll(digits));
        digits.clear();
      }
    }
    const int64_t first_code = numbers.size() == 4 ? numbers[2] : numbers[1];
    std::string names = line.substr(colon + 1);
    if (!names.empty() && names.back() == '.') names.pop_back();
    int64_t code = first_code;
    size_t start = 0;
    while (start < names.size()) {
      size_t comma = names.find(',', start);
      if (comma == std::string::npos) comma = names.size();
      std::string name = names.substr(start, comma - start);
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      rows.push_back({name, code++});
      start = comma + 1;
    }
  }
  return rows;
}

TEST(ErrorTables, GeneratedRowsMatchTheRunLists) {
  struct Case {
    int library;
    const char *file;
    size_t rows;
    int64_t (*module_code)(size_t row);
  };
  const Case cases[] = {
      {JIX_IMSL_LIB_MATH, "/math_error_runs.txt", 1075,
       [](size_t n) -> int64_t {
         if (n == 887 || n == 888) return static_cast<int64_t>(n) + 10011;
         if (n >= 967) return 10006 + static_cast<int64_t>(n);
         return 10001 + static_cast<int64_t>(n);
       }},
      {JIX_IMSL_LIB_STAT, "/stat_error_runs.txt", 1481,
       [](size_t n) -> int64_t { return n == 1157 ? 21168 : 20001 + static_cast<int64_t>(n); }},
  };
  for (const Case &c : cases) {
    const std::vector<Row> expected = read_runs(std::string(JIX_IMSL_DATA_DIR) + c.file);
    ASSERT_EQ(expected.size(), c.rows) << c.file;
    size_t n = 0;
    const imsl::ErrorRow *table = imsl::error_table(c.library, &n);
    ASSERT_EQ(n, c.rows) << c.file;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(table[i].name, expected[i].name) << c.file << " row " << i + 1;
      EXPECT_EQ(table[i].library_code, expected[i].code) << c.file << " row " << i + 1;
      EXPECT_EQ(table[i].module_code, c.module_code(i + 1)) << c.file << " row " << i + 1;
    }
  }
}

TEST(ErrorTables, EdgeRows) {
  size_t n = 0;
  const imsl::ErrorRow *math = imsl::error_table(JIX_IMSL_LIB_MATH, &n);
  EXPECT_STREQ(math[965].name, "IMSL_STEPSIZE_SELECTION");  // row 966 keeps its name
  EXPECT_EQ(math[886].module_code, 10898);
  EXPECT_EQ(math[887].module_code, 10899);
  EXPECT_EQ(math[966].module_code, 10973);
  EXPECT_EQ(math[1074].module_code, 11081);
  const imsl::ErrorRow *stat = imsl::error_table(JIX_IMSL_LIB_STAT, &n);
  // The runs 65000-65010 and 65100-65166 stand twice with the same names.
  EXPECT_EQ(stat[1057].library_code, 65000);
  EXPECT_EQ(stat[1135].library_code, 65000);
  EXPECT_STREQ(stat[1057].name, stat[1135].name);
}

}  // namespace
