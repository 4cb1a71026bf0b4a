// SAVE and RESTORE: values written by one process come back in another
// (the writer runs in a process of its own, so the reader's session never
// held them), a hand-written file checks the byte layout, and damaged copies of a
// valid file are refused with a message and leave the session usable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "files/save/save_fixture.hpp"
#include "files/save/save_format.hpp"
#include "host/os.hpp"
#include "host/prefs.hpp"
#include "support/process_usage.hpp"
#include "support/statements.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

class SaveTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    char tmpl[] = "/tmp/jix_save_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    file_ = tmpl;
  }
  void TearDown() override { std::remove(file_.c_str()); }

  // Runs the statements in a process of their own (the writer).
  void in_child(const std::vector<std::string> &statements) { jixtest::in_fresh_process(statements); }
  std::string statement(const std::string &s) { return run(s.c_str()); }
  Bytes contents() {
    std::ifstream in(file_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write_file(const Bytes &b) {
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::string file_;
};

// The values of every kind that the round trips carry.
const std::vector<std::string> kValues = {
    "b = 200b & i = -300 & l = 123456789L & f = 1.5 & d = -2.25d0 & c = complex(1, -2) & dc = dcomplex(3, 4)",
    "ui = 65535u & ul = 4000000000ul & l64 = -5000000000ll & ul64 = 18000000000000000000ull",
    "s = 'it''s' & e = '' & zs = string([104b, 0b, 105b]) & sa = ['x', '', 'yz']",
    "a8 = lindgen(2, 1, 2, 1, 2, 1, 2, 3) & fa = findgen(3, 4) & ba = bindgen(5)",
    "st = {pt, x: 1, y: [2.5, 3.5], name: 'p'} & sv = replicate(st, 3) & sv[2].x = 9",
    "an = {inner: {a: 1b, b: 'q'}, k: 7L}",
    "p1 = ptr_new(41) & p2 = p1 & q = ptr_new(ptr_new('deep'))",
    "cyc = ptr_new(/allocate_heap) & *cyc = {node, next: cyc, v: 5}",
};

const char *kChecks =
    "print, b, i, l, f, d, c, dc & print, ui, ul, l64, ul64 & "
    "print, '[' + s + '][' + e + '][' + zs + ']', n_elements(sa), sa[2] & "
    "print, size(a8, /n_dimensions), a8[47], size(fa, /dimensions), fa[11], size(ba, /tname) & "
    "print, st.x, st.y, st.name, tag_names(st, /structure_name), sv[2].x, n_elements(sv) & "
    "print, an.inner.b, an.k & "
    "print, *p1, *p2, p1 eq p2, **q & "
    "print, (*(*cyc).next).v, (*cyc).next eq cyc";

const char *kExpected =
    " 200    -300   123456789      1.50000      -2.2500000(      1.00000,     -2.00000)(       3.0000000,"
    "       4.0000000)\n"
    "   65535  4000000000           -5000000000  18000000000000000000\n"
    "[it's][][h]           3yz\n"
    "           8          47           3           4\n"
    "      11.0000BYTE\n"
    "       1      2.50000      3.50000\n"
    "pPT       9           3\n"
    "q           7\n"
    "      41      41   1deep\n"
    "       5   1\n";

TEST_F(SaveTest, EveryKindOfValueComesBackInAFreshSession) {
  for (const char *compress : {"", ", /compress"}) {
    std::vector<std::string> writer = kValues;
    writer.push_back("save, /variables, filename='" + file_ + "'" + compress);
    in_child(writer);
    std::string out = statement("restore, '" + file_ + "' & " + kChecks);
    SCOPED_TRACE(compress);
    EXPECT_EQ(out, kExpected);
  }
}

TEST_F(SaveTest, CompressedFileHasItsOwnSignature) {
  in_child({"x = 1 & save, x, filename='" + file_ + "', /compress"});
  Bytes b = contents();
  ASSERT_GE(b.size(), 20u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Bytes({'S', 'R', 0, 6}));
  // The first record header is plain: type 10 (timestamp).
  EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 8), Bytes({0, 0, 0, 10}));
}

// The timestamp record names the writer only when the user allows personal
// details in data files; otherwise both names are "<unknown>".
TEST_F(SaveTest, WriterNamesOnlyWithTheUserCommentsPreference) {
  JIX_USER_INFO info;
  JIX_GetUserInfo(&info);
  const std::string login = info.logname, host = info.host;
  ASSERT_FALSE(login.empty());
  auto find = [](const Bytes &b, const std::string &text) {
    return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
  };
  for (const char *allowed : {"0", "1"}) {
    SCOPED_TRACE(allowed);
    jixtest::in_fresh_process({"x = 1 & save, x, filename='" + file_ + "'"},
                              {{"JIX_DATAFILE_USER_COMMENTS", allowed}});
    Bytes b = contents();
    if (*allowed == '1') {
      if (login != "<unknown>" && host != "<unknown>") {
        EXPECT_FALSE(find(b, "<unknown>"));
      }
      EXPECT_TRUE(find(b, login));
      EXPECT_TRUE(find(b, host));
    } else {
      EXPECT_TRUE(find(b, "<unknown>"));
    }
    // Either way the file reads back: the names seed the routine scramble.
    EXPECT_EQ(statement("restore, '" + file_ + "' & print, x"), "       1\n");
  }
}

TEST_F(SaveTest, SharedPointersStayShared) {
  in_child({"p = ptr_new([1, 2, 3]) & r = p & save, p, r, filename='" + file_ + "'"});
  EXPECT_EQ(statement("restore, '" + file_ + "' & (*p)[1] = 20 & print, *r, p eq r"),
            "       1      20       3\n   1\n");
}

TEST_F(SaveTest, SystemVariablesComeBackWithTheirValues) {
  in_child({"defsysv, '!MYSYS', {t, v: 3.5} & defsysv, '!MYRO', 7, 1 & save, /system_variables, filename='" + file_ +
            "'"});
  EXPECT_EQ(statement("restore, '" + file_ + "'"), "");
  EXPECT_EQ(statement("print, !mysys.v, !myro"), "      3.50000       7\n");
}

// Header and first records of a small SAVE file written from the layout by
// hand: signature, a timestamp (256 zero longs and three texts), a version
// record, one variable record for the INT scalar X = 300, then END.
Bytes be32(uint32_t v) {
  return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}
void append(Bytes &a, const Bytes &b) { a.insert(a.end(), b.begin(), b.end()); }
Bytes text(const std::string &t) {
  Bytes b = be32(static_cast<uint32_t>(t.size()));
  b.insert(b.end(), t.begin(), t.end());
  while (b.size() % 4) b.push_back(0);
  return b;
}
Bytes record(uint32_t type, size_t start, const Bytes &body) {
  Bytes r = be32(type);
  append(r, be32(type == 6 ? 0 : static_cast<uint32_t>(start + 16 + body.size())));
  append(r, be32(0));
  append(r, be32(0));
  append(r, body);
  return r;
}
// A file of the timestamp and version records, the given variable record
// (type 2) and the end record.
Bytes file_with_variable(const Bytes &var) {
  Bytes f = {'S', 'R', 0, 4};
  Bytes ts(1024, 0);
  append(ts, text("Sat Dec 19 04:00:00 2026"));
  append(ts, text("<unknown>"));
  append(ts, text("<unknown>"));
  append(f, record(10, f.size(), ts));
  Bytes ver = be32(12);
  append(ver, text("x86_64"));
  append(ver, text("linux"));
  append(ver, text("8.5.1"));
  append(f, record(14, f.size(), ver));
  append(f, record(2, f.size(), var));
  append(f, record(6, f.size(), {}));
  return f;
}

Bytes hand_written_file(int16_t value) {
  Bytes var = text("X");
  append(var, be32(static_cast<uint32_t>(JIX_TYP_INT)));  // type byte as a 4-byte char
  append(var, be32(0));                                   // variable flags
  append(var, be32(7));                                   // data-start marker
  append(var, be32(static_cast<uint32_t>(static_cast<int32_t>(value))));
  return file_with_variable(var);
}

TEST_F(SaveTest, ReadsAHandWrittenFile) {
  Bytes fixture = hand_written_file(300);
  write_file(fixture);
  EXPECT_EQ(statement("restore, '" + file_ + "' & print, x, size(x, /tname)"), "     300INT\n");
}

// SAVE never writes an undefined variable: a variable record of no type is
// damage, refused without leaving its value behind.
TEST_F(SaveTest, UndefinedVariableRecordIsRefused) {
  Bytes var = text("X");
  append(var, be32(static_cast<uint32_t>(JIX_TYP_UNDEF)));
  append(var, be32(0));
  write_file(file_with_variable(var));
  const std::string out = statement("x = 5 & restore, '" + file_ + "'");
  EXPECT_NE(out.find("Unexpected item code found in save file."), std::string::npos) << out;
  EXPECT_EQ(statement("print, x"), "       5\n");
}

// A name that the language cannot spell is damage: the record that holds it
// is refused with a message and the records around it are restored.
TEST_F(SaveTest, ANameThatIsNoIdentifierIsADamagedRecord) {
  in_child({"a = 1 & b = 7b & c = {nm_pt, t: 2} & defsysv, '!NM_SYS', 4 & save, a, b, c, filename='" + file_ +
            "' & save, /system_variables, filename='" + file_ + ".sys'"});
  const Bytes good = contents();
  std::ifstream sys_in(file_ + ".sys", std::ios::binary);
  const Bytes sys(std::istreambuf_iterator<char>(sys_in), {});
  std::remove((file_ + ".sys").c_str());
  // The name's counted text, the character changed, and what the session
  // then holds (a structure's name may begin with "!", as those of system
  // variables do).
  struct Case {
    const Bytes *file;
    std::string name;
    size_t at;
    const char *check, *expected;
  } cases[] = {
      {&good, "B", 0, "print, a, b, c.t", "       1b before       2\n"},
      {&good, "T", 0, "print, a, b, c", "       1   7       0\n"},
      {&good, "NM_PT", 0, "print, a, b, c", "       1   7       0\n"},
      {&good, "NM_PT", 1, "print, a, b, c", "       1   7       0\n"},
      {&sys, "!NM_SYS", 0, "defsysv, '!NM_SYS', exists=a & print, a", "           0\n"},
      {&sys, "!NM_SYS", 1, "defsysv, '!NM_SYS', exists=a & print, a", "           0\n"},
  };
  for (const Case &c : cases) {
    Bytes named = text(c.name);
    const auto found = std::search(c.file->begin(), c.file->end(), named.begin(), named.end());
    ASSERT_NE(found, c.file->end()) << c.name;
    for (const char bad : {'\x02', ' ', '1', '$', '!', '.'}) {
      if (bad == c.name[c.at] || (c.at > 0 && (bad == '1' || bad == '$'))) continue;
      if (c.name == "NM_PT" && c.at == 0 && bad == '!') continue;
      Bytes damaged = *c.file;
      damaged[static_cast<size_t>(found - c.file->begin()) + 4 + c.at] = static_cast<unsigned char>(bad);
      write_file(damaged);
      SCOPED_TRACE(c.name + " with character " + std::to_string(bad) + " at " + std::to_string(c.at));
      statement("a = 'a before' & b = 'b before' & c = 0");
      const std::string out = statement("restore, '" + file_ + "'");
      EXPECT_NE(out.find("Unexpected item code found in save file."), std::string::npos) << out;
      EXPECT_EQ(statement(c.check), c.expected);
      EXPECT_EQ(statement("print, n_elements(scope_varname())"), "           3\n") << "a variable of the name made";
    }
  }
}

TEST_F(SaveTest, WritesTheHandWrittenLayout) {
  // The writer's bytes after the timestamp date match the fixture's version
  // and variable records exactly (the notice and description are not written
  // for plain variables).
  in_child({"x = 300 & save, x, filename='" + file_ + "'"});
  Bytes ours = contents();
  Bytes fixture = hand_written_file(300);
  ASSERT_EQ(ours.size(), fixture.size());
  EXPECT_EQ(Bytes(ours.begin(), ours.begin() + 20), Bytes(fixture.begin(), fixture.begin() + 20));
  size_t date_end = 4 + 16 + 1024 + 28;  // the date text is 24 characters
  EXPECT_EQ(Bytes(ours.begin() + static_cast<long>(date_end), ours.end()),
            Bytes(fixture.begin() + static_cast<long>(date_end), fixture.end()));
}

// An array that is not a file variable never set the descriptor's unit
// field (here stale bytes in it); the file holds 0 there, so that the same
// values always give the same file.
TEST_F(SaveTest, ADescriptorHoldsAUnitOnlyForAFileVariable) {
  statement("ba = bindgen(5)");
  JIX_VPTR v = JIX_GetVarAddr("BA");
  ASSERT_NE(v, nullptr);
  v->value.arr->file_unit = 0x6d41;
  statement("save, ba, filename='" + file_ + "'");
  // Tag 8, element length 1, 5 bytes, 5 elements, 1 dimension, flags 0,
  // then the unit and the count of dimension entries, 8.
  Bytes head;
  for (uint32_t w : {8u, 1u, 5u, 5u, 1u, 0u}) append(head, be32(w));
  const Bytes b = contents();
  const auto at = std::search(b.begin(), b.end(), head.begin(), head.end());
  ASSERT_NE(at, b.end());
  ASSERT_GE(b.end() - at, static_cast<std::ptrdiff_t>(head.size() + 8));
  EXPECT_EQ(Bytes(at + static_cast<long>(head.size()), at + static_cast<long>(head.size()) + 8),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 8}));
}

// An interrupt asked for while SAVE writes gives the new file up: the old
// one stays whole and nothing is left beside it. RESTORE stops between
// records. Neither reports an error: the interpreter stops at the next
// statement.
TEST_F(SaveTest, AnInterruptGivesUpTheFileBeingWritten) {
  statement("kept = 1 & save, kept, filename='" + file_ + "'");
  const Bytes before = contents();
  ASSERT_FALSE(before.empty());
  statement("kept = 2 & more = findgen(1000)");
  const auto beside = [&] {
    namespace fs = std::filesystem;
    const fs::path f(file_);
    int n = 0;
    for (const auto &e : fs::directory_iterator(f.parent_path()))
      if (e.path().filename().string().rfind("." + f.filename().string() + ".", 0) == 0) ++n;
    return n;
  };
  JIX_SR_REQUEST save{};
  save.file_name = file_.c_str();
  save.what = kSaveVariables;
  JIX_MessageResetSysvErrorState();
  JIX_BailOut(1);
  JIX_SRExec(&save);
  EXPECT_TRUE(jix::interrupt_pending());
  jix::set_interp_state(jix::kInterpRunning);
  EXPECT_EQ(jix::error_state_code(), 0);
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(beside(), 0);

  JIX_SR_REQUEST restore{};
  restore.operation = 1;
  restore.file_name = file_.c_str();
  JIX_BailOut(1);
  jixtest::captured().clear();
  JIX_SRExec(&restore);
  jix::set_interp_state(jix::kInterpRunning);
  // One line says how far it came.
  EXPECT_EQ(jixtest::captured(), "% Interrupted after restoring 0 variables.\n");
  EXPECT_EQ(statement("print, kept"), "       2\n");
  JIX_SRExec(&restore);
  EXPECT_EQ(statement("print, kept"), "       1\n");
}

// An interrupt that comes while a large value is written stops the write
// part way, not after the whole value: the file is given up all the same.
TEST_F(SaveTest, AnInterruptStopsTheWriteOfALargeValuePartWay) {
  namespace fs = std::filesystem;
  statement("kept = 1 & save, kept, filename='" + file_ + "'");
  const Bytes before = contents();
  const fs::path f(file_);
  const std::string hidden = "." + f.filename().string() + ".";
  // 32 MB that barely compress, written compressed: seconds of work.
  for (const char *make : {"big = randomu(7L, 8000000)", "big = byte(randomu(7L, 32000000) * 256)"}) {
    SCOPED_TRACE(make);
    statement(make);
    std::atomic<bool> done{false};
    std::uintmax_t largest = 0;
    std::thread watcher([&] {
      bool asked = false;
      while (!done.load()) {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(f.parent_path(), ec)) {
          if (e.path().filename().string().rfind(hidden, 0) != 0) continue;
          const std::uintmax_t size = fs::file_size(e.path(), ec);
          if (ec) continue;
          largest = std::max(largest, size);
          if (!asked && size >= (1u << 20)) {
            jix::request_interrupt();
            asked = true;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    JIX_SR_REQUEST save{};
    save.file_name = file_.c_str();
    save.what = kSaveVariables;
    save.compress = 1;
    JIX_MessageResetSysvErrorState();
    JIX_SRExec(&save);
    done = true;
    watcher.join();
    EXPECT_TRUE(jix::interrupt_pending());
    jix::set_interp_state(jix::kInterpRunning);
    EXPECT_EQ(jix::error_state_code(), 0);
    EXPECT_EQ(contents(), before);
    EXPECT_GE(largest, 1u << 20);
    EXPECT_LT(largest, 8u << 20) << "the whole value was written first";
  }
}

// The bytes this process has read so far (read calls of all its threads).
long long bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// An interrupt that comes while RESTORE reads a large value stops the read
// part way: the record is given up, the variable keeps what it held, the
// records after it are not read, and those before it are restored. No
// error is reported: the interpreter stops at the next statement.
TEST_F(SaveTest, AnInterruptStopsTheReadOfALargeValuePartWay) {
  ASSERT_GE(bytes_read_so_far(), 0);
  for (const char *make : {"big = randomu(7L, 8000000)", "big = byte(randomu(7L, 32000000) * 256)"}) {
    SCOPED_TRACE(make);
    in_child(
        {std::string("aa = 1 & ") + make + " & zz = 2 & save, aa, big, zz, filename='" + file_ + "', /compress"});
    statement("aa = 'aa before' & big = 'big before' & zz = 'zz before'");
    std::atomic<bool> done{false};
    const long long start = bytes_read_so_far();
    std::thread watcher([&] {
      while (!done.load()) {
        if (bytes_read_so_far() - start >= (1 << 20)) {
          jix::request_interrupt();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    JIX_SR_REQUEST restore{};
    restore.operation = 1;
    restore.file_name = file_.c_str();
    JIX_MessageResetSysvErrorState();
    jixtest::captured().clear();
    JIX_SRExec(&restore);
    const long long read = bytes_read_so_far() - start;
    done = true;
    watcher.join();
    EXPECT_TRUE(jix::interrupt_pending());
    jix::set_interp_state(jix::kInterpRunning);
    EXPECT_EQ(jix::error_state_code(), 0);
    EXPECT_EQ(jixtest::captured(), "% Interrupted after restoring 1 variable.\n");
    EXPECT_LT(read, 12 << 20) << "the whole value was read first";
    EXPECT_EQ(statement("print, aa, ' ', size(big, /type) eq 7 ? big : 'big restored', ' ', zz"),
              "       1 big before zz before\n");
  }
}

TEST_F(SaveTest, RefusedSignaturesAndTruncation) {
  struct Case {
    Bytes bytes;
    const char *message;
  } cases[] = {
      {{'N', 'O', 'P', 'E', 0, 0, 0, 0}, "Not a valid save file"},
      {{'S', 'R', 0, 9}, "Obsolete SAVE/RESTORE file"},
      {{'S', 'R', 0, 5}, "VMS-only SAVE/RESTORE file"},
  };
  for (const Case &c : cases) {
    write_file(c.bytes);
    std::string out = statement("restore, '" + file_ + "'");
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  // A record left unfinished by its writer: what came before is restored.
  Bytes f = hand_written_file(12);
  Bytes cut(f.begin(), f.end() - 16);
  append(cut, be32(5));
  append(cut, Bytes(12, 0));
  append(cut, Bytes(8, 0xEE));
  write_file(cut);
  std::string out = statement("restore, '" + file_ + "' & print, x");
  EXPECT_NE(out.find("Truncated save file, restored as much as possible"), std::string::npos) << out;
  EXPECT_NE(out.find("      12"), std::string::npos) << out;
}

// Records are found by their offsets: RESTORE from a FIFO is refused at
// once with the seek error SAVE gives, not read as a damaged file.
TEST_F(SaveTest, RestoreFromAPipeIsRefusedAsUnseekable) {
  statement("x = 1 & save, x, filename='" + file_ + "'");
  const Bytes saved = contents();
  const std::string fifo = file_ + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    // Opening blocks until RESTORE opens the other end; the write may fail
    // once RESTORE has closed it.
    if (FILE *f = std::fopen(fifo.c_str(), "wb")) {
      std::fwrite(saved.data(), 1, saved.size(), f);
      std::fclose(f);
    }
  });
  const auto old_action = std::signal(SIGPIPE, SIG_IGN);
  statement("x = 'before'");
  const std::string out = statement("restore, '" + fifo + "' & print, x");
  // A writer still waiting for a reader is let go.
  if (int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); fd >= 0) close(fd);
  writer.join();
  std::signal(SIGPIPE, old_action);
  std::remove(fifo.c_str());
  EXPECT_NE(out.find("RESTORE: Error changing file pointer."), std::string::npos) << out;
  EXPECT_NE(out.find("Illegal seek"), std::string::npos) << out;
  EXPECT_EQ(out.find("Unexpected item code"), std::string::npos) << out;
  EXPECT_EQ(statement("print, x"), "before\n");
}

// A COMMON block whose variable the session knows by another name: the
// file's name is not bound to it (writing one would change the other), an
// info message says so, and the file's name becomes an ordinary variable.
TEST_F(SaveTest, CommonVariableKnownByAnotherNameIsNotAliased) {
  in_child({"common cblk_alias, cc, dd & cc = 5 & dd = 6 & save, /common, /variables, filename='" + file_ + "'"});
  statement("common cblk_alias, zz, dd & zz = 1 & dd = 2");
  std::string out = statement("restore, '" + file_ + "'");
  // The one message, its long line wrapped where the output's width puts it.
  out = std::regex_replace(out, std::regex("\n +"), " ");
  EXPECT_EQ(out,
            "% RESTORE: CC not placed in common block CBLK_ALIAS because it would alias existing definition for "
            "ZZ.\n");
  EXPECT_EQ(statement("zz = 100 & print, cc, zz, dd"), "       5     100       6\n");
  EXPECT_EQ(statement("cc = -1 & print, cc, zz, dd"), "      -1     100       6\n");
  // A name the session knows by the same name is still bound.
  EXPECT_EQ(statement("help, dd"), "DD (CBLK_ALIAS) INT       =        6\n");
}

TEST_F(SaveTest, DamagedCopiesGiveAMessageAndLeaveTheSessionUsable) {
  for (const char *compress : {"", ", /compress"}) {
    in_child(
        {"a = {w, u: 1, v: [1.5, 2.5]} & b = ptr_new('text') & c = lindgen(40) & d = 'abc' & "
         "save, a, b, c, d, filename='" +
         file_ + "'" + compress});
    Bytes good = contents();
    ASSERT_GT(good.size(), 100u);
    unsigned seed = 12345;
    auto next_rand = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) & 0xFFFFFF;
    };
    for (int round = 0; round < 60; ++round) {
      Bytes damaged = good;
      if (round % 3 == 0) {
        damaged.resize(next_rand() % good.size());
      } else {
        for (int k = 0; k < 1 + round % 4; ++k)
          damaged[next_rand() % damaged.size()] ^= static_cast<unsigned char>(1u << (next_rand() % 8));
      }
      write_file(damaged);
      std::string out = statement("restore, '" + file_ + "'");
      if (damaged.size() < good.size() || damaged != good) {
        // Either every record was read (a flip in a text or a value) or a
        // message names the failure.
        if (out.find('%') == std::string::npos) continue;
        EXPECT_NE(out.find("% "), std::string::npos) << out;
      }
      EXPECT_EQ(statement("print, 'alive', 1 + 1"), "alive       2\n") << "round " << round << compress;
    }
  }
}

// SAVE fills in each record's header after its body, in the write buffer
// while it is there, in the file when the buffer went out before the body
// ended (records larger than the buffer, headers across its end). Every
// header must lead to the next record and the values come back whole.
TEST_F(SaveTest, RecordHeadersAcrossTheWriteBufferLeadRecordToRecord) {
  // 300 variables: strings of 0 to 60 characters, every ninth an array,
  // one of them larger than the buffer.
  std::vector<std::string> writer;
  long chars = 0;
  double sum = 0;
  for (int k = 0; k < 300; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "v%03d", k);
    if (k % 9 == 0) {
      const long n = k == 153 ? 40000 : 500 + 37 * k;
      writer.push_back(std::string(name) + " = findgen(" + std::to_string(n) + ")");
      sum += 0.5 * static_cast<double>(n) * static_cast<double>(n - 1);
    } else {
      writer.push_back(std::string(name) + " = '" + std::string(static_cast<size_t>(k % 61), 'a') + "'");
      chars += k % 61;
    }
  }
  writer.push_back("save, /variables, filename='" + file_ + "'");
  in_child(writer);
  const Bytes b = contents();
  auto word = [&](size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
  };
  size_t at = 4, records = 0;
  for (;;) {
    ASSERT_LE(at + 16, b.size()) << "record " << records;
    const uint32_t type = word(at);
    if (type == kRecEnd) break;
    ASSERT_NE(type, static_cast<uint32_t>(kRecUnfinished)) << "record " << records << " at " << at;
    const uint64_t next = (uint64_t{word(at + 8)} << 32) | word(at + 4);
    ASSERT_GT(next, at + 16) << "record " << records;
    at = static_cast<size_t>(next);
    ++records;
  }
  EXPECT_EQ(at + 16, b.size());
  EXPECT_EQ(records, 302u);  // the time stamp and the version before the variables
  EXPECT_EQ(statement("restore, '" + file_ +
                      "' & s = 0d & c = 0L & for k = 0, 299 do begin & "
                      "void = execute('x = v' + string(k, format='(I3.3)')) & "
                      "if size(x, /type) eq 7 then c += strlen(x) else s += total(x, /double) & endfor & "
                      "print, c, s, format='(I0, 1x, F0.1)'"),
            std::to_string(chars) + " " + std::to_string(static_cast<long long>(sum)) + ".0\n");
}


// A body large enough to be read on the pool's threads, restored a few
// hundred times in one session: the memory the session holds, its open
// descriptors and the processor time of a round stay flat, and the value
// comes back whole every time.
TEST_F(SaveTest, ALargeBodyRestoredAgainAndAgainHoldsNothingMore) {
  const long threads = number("print, !cpu.tpool_nthreads");
  statement("pref_set, 'JIX_CPU_TPOOL_NTHREADS', '4', /commit");
  statement("big = dindgen(2000000) * 0.5d - 3 & save, big, filename='" + file_ + "' & big = 0");
  const std::string restore = "restore, '" + file_ + "'";
  auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator{});
  };
  auto rounds = [&](int n) {
    const double before = jixtest::processor_seconds(getpid());
    for (int i = 0; i < n; ++i) statement(restore);
    return jixtest::processor_seconds(getpid()) - before;
  };
  rounds(20);
  statement("m0 = memory(/current)");
  const auto open0 = descriptors();
  const double first = rounds(50);
  rounds(100);
  const double last = rounds(50);
  EXPECT_EQ(
      statement(
          "print, memory(/current) - m0, n_elements(big), big[1999999], total(big ne dindgen(2000000) * 0.5d - 3)"),
      "           0     2000000       999996.50      0.00000\n");
  EXPECT_EQ(descriptors(), open0);
  EXPECT_LT(last, 2 * first + 0.2) << "first 50 rounds " << first << " s, last 50 " << last << " s";
  statement("pref_set, 'JIX_CPU_TPOOL_NTHREADS', '" + std::to_string(threads) + "', /commit");
}

}  // namespace
