// The dialog routines beside their dialogs: WIDGET_DISPLAYCONTEXTMENU's
// coordinates as the context-menu slot receives them, the widget variable
// records, the answers without a display, the message box, file dialog and
// printer dialogs of the Qt back end on the offscreen platform, driven by a
// timer that finds the open dialog, the printer ones against the private
// print server with two destinations.
#include <gtest/gtest.h>

#include <cfenv>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "dgdevices/printer/gr_wp.hpp"
#include "dgdevices/print_server.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widget_fixture.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/dialogs/w_dialogs.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(ContextMenuCall);
JIX_TEST_SUITE_IN_OWN_PROCESS(NoDisplayDialogs);
JIX_TEST_SUITE_IN_OWN_PROCESS(PrintJobCopies);
JIX_TEST_SUITE_IN_OWN_PROCESS(PrinterSettingsForm);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtDialogs);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtPrinterDialogs);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtPrintToFile);

class ContextMenuCall : public jixtest::WidgetTest {
 protected:
  void SetUp() override {
    // The slot is replaced in a copy of the recording table before the table is installed, so the
    // lambda below sees the arguments exactly as the routine hands them to the window system.
    JIX_WSI_TABLE t = jixtest::recording_table();
    t.DisplayContextMenu = [](WIDGET_REC *w, int x, int y, WIDGET_REC *menu) {
      jixtest::note("context " + std::to_string(w->id) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(menu->id));
    };
    // The recording is emptied first, so a test reads only its own calls. StatementTest::SetUp is
    // then called by name, past WidgetTest::SetUp, so that the table installed here is the one in
    // use.
    jixtest::wsi_recording() = jixtest::WidgetRecording{};
    jix::widget_install_table(t);
    StatementTest::SetUp();
    run("help, /enable_test_sysrtns, /undocumented");
  }
};

TEST_F(ContextMenuCall, ADrawWidgetCountsYFromTheBottomOfItsDrawing) {
  // With ysize=100 a y given for the draw widget becomes 99 - y: 0 arrives as 99 and 99 as 0. The
  // button's y is passed on unchanged. The fourth call names b, a base made without /context_menu,
  // as the menu and must not reach the slot, which is why only three lines are expected.
  run("b = widget_base() & d = widget_draw(b, xsize=100, ysize=100) & m = widget_base(b, /context_menu) & "
      "x = widget_button(b, value='x')");
  const std::string d = run("print, d, format='(i0)'"), m = run("print, m, format='(i0)'");
  const std::string x = run("print, x, format='(i0)'");
  run("widget_displaycontextmenu, d, 5, 0, m & widget_displaycontextmenu, d, 5, 99, m & "
      "widget_displaycontextmenu, x, 5, 0, m & widget_displaycontextmenu, d, 5, 0, b");
  // Drops the newline that print puts after each identifier, so the identifiers can be built into
  // the expected lines.
  auto trim = [](std::string s) { return s.substr(0, s.size() - 1); };
  const std::vector<std::string> expected = {"context " + trim(d) + " 5 99 " + trim(m),
                                             "context " + trim(d) + " 5 0 " + trim(m),
                                             "context " + trim(x) + " 5 0 " + trim(m)};
  // Only the lines noted by the replaced slot are compared, in order. Lines noted for other window
  // system calls are passed over.
  std::vector<std::string> calls;
  for (const std::string &c : jixtest::wsi_recording().calls)
    if (c.rfind("context", 0) == 0) calls.push_back(c);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(error_of("widget_displaycontextmenu, 99999, 0, 0, m"),
            "WIDGET_DISPLAYCONTEXTMENU: Invalid widget identifier: 99999.\n");
}

TEST_F(ContextMenuCall, WidgetVariableRecordsComeZeroedAndGoBackCleared) {
  JIX_VPTR v = JIX_WidgetVarNew();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, JIX_TYP_UNDEF);
  // The record holds a string when it goes back, so the release has a real value to deal with and
  // not just an undefined variable.
  JIX_VarCopy(JIX_StrToSTRING("held"), v);
  // The routine takes the address of the pointer and sets the caller's pointer to null. That makes
  // the repeated call below harmless, and a null address is accepted as well.
  JIX_WidgetVarFree(&v);
  EXPECT_EQ(v, nullptr);
  JIX_WidgetVarFree(&v);  // nothing
  JIX_WidgetVarFree(nullptr);
}

class NoDisplayDialogs : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    // The variables have to go before anything asks for the active window system, because the
    // choice is made once and then stays for the process.
    for (const char *v : {"JIX_WINDOW_SYSTEM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kNone) GTEST_SKIP() << "another back end was chosen in this process";
  }
};

TEST_F(NoDisplayDialogs, TheDialogsTakeTheirFailurePaths) {
  // Without a display the message box raises no error: it answers an empty string, seen here as
  // length 0.
  EXPECT_EQ(run("r = dialog_message('x', /question) & print, strlen(r)"), "           0\n");
  // Picking a file and picking a directory fail the same way. Unlike the message box they raise an
  // error, so the code is checked first and then the text left in the error state.
  for (const char *call : {"r = dialog_pickfile(get_path=p)", "r = dialog_pickfile(/directory)"}) {
    EXPECT_EQ(code_of(call), JIX_M_WIDGET_CNTPICKFILE) << call;
    EXPECT_STREQ(jix::error_state().msg_text, "DIALOG_PICKFILE: Unable to create PICKFILE dialog.") << call;
  }
  // The failed calls must not have made an application object on the way.
  EXPECT_FALSE(ws::application_exists());
  // The printer set-up answers 0 here, the same value it gives when the user cancels.
  EXPECT_EQ(run("print, dialog_printersetup()"), "           0\n");
}

// ---- The copies of "New Print Job" and the printer settings ------------------------

TEST(PrintJobCopies, OkEndsOnANumberUpTo999AndWarnsOtherwise) {
  const std::string numeric = "Print copies value requires numeric input only.";
  const std::string too_many = "Requested number of print copies exceeds maximum.";
  // One typed text with the number expected for it, or -1 when it is refused, and the warning that
  // goes with the refusal. An accepted text leaves the warning empty.
  struct Case {
    const char *typed;
    int answer;
    std::string warning;
  };
  // The limit lies between 999 and 1000. Blanks around the digits and leading zeros are accepted,
  // so "0012" is 12. The twenty nines do not fit in 64 bits but still count as too many and not as
  // non-numeric. A minus sign makes the text non-numeric, and 0 is a valid number here.
  const Case cases[] = {{"2", 2, ""},
                        {"0", 0, ""},
                        {"999", 999, ""},
                        {" 7 ", 7, ""},
                        {"0012", 12, ""},
                        {"1000", -1, too_many},
                        {"99999999999999999999", -1, too_many},
                        {"abc", -1, numeric},
                        {"", -1, numeric},
                        {"-2", -1, numeric},
                        {"2x", -1, numeric}};
  for (const Case &c : cases) {
    // A fresh string for each case, so a warning left by the case before cannot pass for this
    // one's.
    std::string warning;
    EXPECT_EQ(PrintJobDlgProc(c.typed, &warning), c.answer) << c.typed;
    EXPECT_EQ(warning, c.warning) << c.typed;
  }
}

TEST(PrinterSettingsForm, TheDialogsFormReadsAndWritesTheDevicesRecords) {
  // The record holds the orientation as the text "4", which the form reads as landscape, and has
  // no colour mode, which the form shows as -1. The print quality has no place in the form and is
  // there to see whether it survives.
  JIX_PRINTER_SETTINGS old;
  old.set("media", "iso_a4_210x297mm");
  old.set("copies", "3");
  old.set("orientation-requested", "4");
  old.set("print-quality", "5");
  JIX_PRINTER_NAMES names{"jixtest", ""};
  const ws::PrintSettings read = print_settings_of(&old, &names, "/tmp/out.pdf");
  EXPECT_EQ(read, (ws::PrintSettings{"jixtest", 3, true, -1, "iso_a4_210x297mm", "/tmp/out.pdf"}));
  // All three pointers may be null. The form then equals a default one.
  EXPECT_EQ(print_settings_of(nullptr, nullptr, nullptr), ws::PrintSettings{});

  // The choice differs from the old record in each value that both hold: printer, copies,
  // orientation and media. It also sets a colour mode the old record lacks, where 0 is written as
  // "monochrome".
  ws::PrintSettings chosen{"jixtest2", 2, false, 0, "na_letter_8.5x11in", ""};
  std::unique_ptr<JIX_PRINTER_SETTINGS> settings;
  std::unique_ptr<JIX_PRINTER_NAMES> new_names;
  // The results are new records owned by the two unique pointers. The old record is only the
  // source of the options to carry over, so a caller can still go back to it.
  print_settings_apply(chosen, &old, &settings, &new_names);
  ASSERT_TRUE(settings && new_names);
  EXPECT_EQ(new_names->name, "jixtest2");
  EXPECT_STREQ(settings->get("copies"), "2");
  EXPECT_STREQ(settings->get("orientation-requested"), "3");
  EXPECT_STREQ(settings->get("print-color-mode"), "monochrome");
  EXPECT_STREQ(settings->get("media"), "na_letter_8.5x11in");
  EXPECT_STREQ(settings->get("print-quality"), "5") << "an option the dialog does not show is kept";
  EXPECT_STREQ(old.get("copies"), "3") << "the old record is left as it was";
  // And back: what was written reads as what was chosen.
  EXPECT_EQ(print_settings_of(settings.get(), new_names.get(), nullptr), chosen);
}

// ---- The Qt dialogs, offscreen -------------------------------------------------

class QtDialogs : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    // Both variables are set before the base SetUp and before active_system is asked, since the
    // back end cannot be changed afterwards. The offscreen platform lets real Qt dialogs open
    // without a display.
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    ws::screen_facts(&facts_, true);  // makes the application object
  }
  // Runs drive on the modal dialog once it is open (polled by a timer).
  // (A modal widget other than but, when given.)
  static void when_open(std::function<void(QWidget *)> drive, QWidget *but = nullptr) {
    // The statement under test blocks until its dialog closes, so when_open has to be called
    // before it, and the timer then fires inside the dialog's own event loop. The timer is on the
    // heap because it outlives this function.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The captures are copies, because the arguments of when_open are gone by the time the timer
    // fires.
    QObject::connect(timer, &QTimer::timeout, [timer, drive, but] {
      if (QWidget *w = QApplication::activeModalWidget(); w && w != but) {
        // Stopped before drive runs: drive may open a further dialog with an event loop of its
        // own, and a timer still running would drive that one too. The deletion is deferred
        // because this code runs from the timer's own signal.
        timer->stop();
        timer->deleteLater();
        drive(w);
      }
    });
    timer->start();
  }
  ws::ScreenFacts facts_;
};

TEST_F(QtDialogs, AQuestionWithCancelHasThreeButtonsAndEscapeAndReturnAnswer) {
  int buttons = 0;
  // The variable captured by reference is still alive when the timer fires, since run returns only
  // after the dialog has closed.
  when_open([&](QWidget *w) {
    buttons = static_cast<int>(w->findChildren<QPushButton *>().size());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // Escape answers Cancel when that button is there. Return presses the default button, which is
  // Yes unless /default_no moves it to No, as the next two dialogs show.
  EXPECT_EQ(run("print, dialog_message('x', /question, /cancel)"), "Cancel\n");
  EXPECT_EQ(buttons, 3);
  when_open([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
  EXPECT_EQ(run("print, dialog_message('x', /question, /cancel)"), "Yes\n");
  when_open([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
  EXPECT_EQ(run("print, dialog_message('x', /question, /default_no)"), "No\n");
}

TEST_F(QtDialogs, TheFileDialogGivesFullPathsAndTheDirectory) {
  // The process number in the name keeps test processes that run at the same time out of each
  // other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("jix_pick_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The two files exist for the multiple selection further down. The name new.txt is left without
  // a file on purpose, as /write has to accept a name that does not exist yet.
  for (const char *name : {"a.txt", "b.txt"}) std::ofstream(dir / name) << "x";
  const std::string d = dir.string();
  when_open([](QWidget *w) {
    // This is the object name Qt gives the name field of its own file dialog. A platform's native
    // dialog would have no such child.
    auto *name = w->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("new.txt");
    QTest::keyClick(name, Qt::Key_Return);
  });
  // The answer is the full path, while get_path gives the directory alone, with a slash at its
  // end.
  EXPECT_EQ(run(("r = dialog_pickfile(path='" + d + "', /write, get_path=p) & print, r & print, p").c_str()),
            d + "/new.txt\n" + d + "/\n");
  when_open([](QWidget *w) {
    auto *name = w->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Qt's file dialog reads several names from the one field when each is in quotes. They come
    // back as a string array, printed one path to a line.
    name->setText("\"a.txt\" \"b.txt\"");
    QTest::keyClick(name, Qt::Key_Return);
  });
  EXPECT_EQ(run(("r = dialog_pickfile(path='" + d + "', /multiple_files) & print, r, format='(a)'").c_str()),
            d + "/a.txt\n" + d + "/b.txt\n");
  std::filesystem::remove_all(dir);
}

// Flags the toolkit's own dialog code leaves raised are no arithmetic error
// of the statement that opened the dialog.
TEST_F(QtDialogs, FloatingPointFlagsOfTheToolkitsDialogAreNotTheProgramsErrors) {
  when_open([](QWidget *w) {
    // Raised while the dialog is open, so the flags are up when control returns to the statement,
    // just as if toolkit code had left them.
    std::feraiseexcept(FE_INVALID | FE_DIVBYZERO);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // The whole output is compared, so an arithmetic error message added to it would fail the test.
  EXPECT_EQ(run("r = dialog_pickfile(path='/tmp') & print, 'picked'"), "picked\n");
  when_open([](QWidget *w) {
    std::feraiseexcept(FE_INVALID);
    QTest::keyClick(w, Qt::Key_Return);
  });
  EXPECT_EQ(run("print, dialog_message('x', /question)"), "Yes\n");
  // The program's own errors are still reported.
  EXPECT_NE(run("a = sqrt(-1.0) & print, 'after'").find("Floating illegal operand"), std::string::npos);
}

TEST_F(QtDialogs, ThePrintDialogsPrinterTakesTheSettingsAndGivesThemBack) {
  // In the form true stands for landscape, and colour 0 for grey scale. The checks below look at
  // the printer itself first and only then at the form read back, so two conversions that are
  // wrong in the same way cannot hide each other.
  const ws::PrintSettings s{"", 4, true, 0, "A4", "/tmp/jix_print_dialog.pdf"};
  QPrinter printer;
  ws::printer_from_settings(s, &printer);
  EXPECT_EQ(printer.copyCount(), 4);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer.colorMode(), QPrinter::GrayScale);
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(printer.outputFileName(), "/tmp/jix_print_dialog.pdf");
  ws::PrintSettings back = ws::settings_from_printer(printer);
  back.printer.clear();  // the printer's own name for a file
  EXPECT_EQ(back, s);
  // Applied to the same QPrinter, so each value of the first form has to be replaced: 4 copies by
  // 1, landscape by portrait, grey by colour, and the file name by an empty one.
  const ws::PrintSettings portrait{"", 1, false, 1, "Letter", ""};
  ws::printer_from_settings(portrait, &printer);
  back = ws::settings_from_printer(printer);
  back.printer.clear();
  EXPECT_EQ(back, portrait);
}

// Drives the printer set-up dialog: print to the file, then accepted.
std::function<void(QWidget *)> to_file(const std::filesystem::path &file) {
  // The path is captured by value, because the driver runs later, when the caller's argument may
  // be gone.
  return [file](QWidget *w) {
    auto *printers = w->findChild<QComboBox *>("printers");
    ASSERT_NE(printers, nullptr);
    // The entry is found by its text, since its place depends on how many printers are listed
    // before it. The -1 stays when no text matches and stops the driver below.
    int pdf = -1;
    for (int i = 0; i < printers->count(); ++i)
      if (printers->itemText(i).contains("PDF")) pdf = i;
    ASSERT_GE(pdf, 0) << "no entry prints to a file";
    printers->setCurrentIndex(pdf);
    auto *name = w->findChild<QLineEdit *>("filename");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file.string()));
    // Queued, so the dialog is accepted from its event loop after this driver has returned. The
    // call goes by name because w is only known as a QWidget, which has no accept of its own.
    QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
  };
}

// The text poppler reads from the file.
std::string pdf_text(const std::filesystem::path &file) {
  std::string out;
  const std::string command = "pdftotext '" + file.string() + "' - 2>/dev/null";
  // The pipe is closed by pclose when p goes out of scope. If popen fails, p is null, the loop
  // does not run and the text is empty, as it also is when the command prints nothing.
  std::unique_ptr<FILE, int (*)(FILE *)> p(popen(command.c_str(), "r"), pclose);
  char buffer[256];
  while (p && fgets(buffer, sizeof buffer, p.get())) out.append(buffer);
  return out;
}

// The pixels of the file's first page, as poppler draws it at 30 dots per
// inch, that are red.
long pdf_red_pixels(const std::filesystem::path &file) {
  // With -singlefile pdftoppm adds only .ppm to the output name it is given. That name is the
  // PDF's own path, so device.pdf gives device.pdf.ppm beside it.
  const std::filesystem::path image = file.string() + ".ppm";
  const std::string command = "pdftoppm -r 30 -singlefile '" + file.string() + "' '" + file.string() +
                              "' >/dev/null 2>&1";
  // A failed command and an unexpected image header both answer -1, so a caller that asks for more
  // than 0 fails on them as it does on a page without red.
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream f(image, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, top = 0;
  f >> magic >> width >> height >> top;
  // Exactly one whitespace byte stands between the header and the binary pixels. The extractions
  // above leave it unread, and without this step each colour byte would be taken one place too
  // early.
  f.get();
  if (magic != "P6" || width <= 0 || height <= 0 || top != 255) return -1;
  // Three bytes for each pixel, all zero to begin with, so pixels missing from a short file count
  // as black and not as red.
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  f.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  // The limits leave some room for rendering: (255, 0, 0) and (220, 40, 40) count as red, while a
  // pale edge such as (255, 128, 128) does not.
  long red = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (rgb[i] > 200 && rgb[i + 1] < 60 && rgb[i + 2] < 60) ++red;
  return red;
}

// Printing to a file from the set-up dialog on a machine without a print
// server: the dialog's "Print to File (PDF)" with a file chosen answers 1,
// and the PRINTER device (selected after it, or before it) and a printer
// object print there; a reader of the outside (poppler) reads the file.
class QtPrintToFile : public QtDialogs {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir()) / ("jix_print_to_file_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // Points the CUPS library at a socket path in the new, empty directory, so no server answers
    // even on a machine that runs one. PRINTER and LPDEST are removed because they could name a
    // default destination.
    setenv("CUPS_SERVER", (dir_ / "no-server.sock").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    QtDialogs::SetUp();
  }
  void TearDown() override {
    // The printer device is left before its directory is deleted.
    run("set_plot, 'null'");
    QtDialogs::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(QtPrintToFile, TheDeviceSelectedAfterTheDialogPrintsToTheFile) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::filesystem::path file = dir_ / "device.pdf";
  when_open(to_file(file));
  EXPECT_EQ(run("print, dialog_printersetup()"), "           1\n");
  // Selecting the printer succeeds here only thanks to the file chosen in the dialog. The next
  // test shows the same statement failing without it.
  EXPECT_EQ(code_of("set_plot, 'printer'"), 0);
  EXPECT_EQ(run("print, !d.name"), "PRINTER\n");
  // The title has to arrive in the file as text, not as drawn strokes, for pdf_text to find it.
  // Closing the document completes the file before it is read.
  run("plot, [0, 1], title='printed to a file', font=0 & device, /close_document");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_NE(pdf_text(file).find("printed to a file"), std::string::npos) << pdf_text(file);
}

TEST_F(QtPrintToFile, AFailedSelectionKeepsTheDeviceAndTheDialogThenGivesItAPrinter) {
  JIX_TEST_IN_OWN_PROCESS();
  // A device other than the printer is selected first, so that its name can show that the failed
  // selection left it in place.
  run("set_plot, 'z'");
  EXPECT_EQ(code_of("set_plot, 'printer'"), JIX_M_GR1_PRT_OPENERR);
  EXPECT_EQ(run("print, !d.name"), "Z\n");
  const std::filesystem::path file = dir_ / "after.pdf";
  when_open(to_file(file));
  EXPECT_EQ(run("print, dialog_printersetup()"), "           1\n");
  EXPECT_EQ(code_of("set_plot, 'printer'"), 0);
  run("xyouts, 0.2, 0.5, 'after a refusal', /normal, font=0 & device, /close_document");
  EXPECT_NE(pdf_text(file).find("after a refusal"), std::string::npos) << pdf_text(file);
}

// The printer dialogs against the private print server's two destinations,
// jixtest (the default) and jixtest2.
class QtPrinterDialogs : public QtDialogs {
 protected:
  void SetUp() override {
    // The variable is set only around the constructor, so the second destination is asked for by
    // this server and the setting does not stay in the environment.
    setenv("JIX_CUPS_SECOND", "1", 1);
    server_ = std::make_unique<jixtest::PrintServer>();
    unsetenv("JIX_CUPS_SECOND");
    if (server_->status() == 77) FAIL() << "cupsd is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(server_->status(), 0) << "the private print server did not start";
    QtDialogs::SetUp();
    // A skip in the base SetUp returns only from that function. Without this test the printer
    // would be selected although the test is already skipped.
    if (IsSkipped()) return;
    run("set_plot, 'printer'");
    ASSERT_NE(JIX_PrinterGetDevNames(), nullptr);
    ASSERT_EQ(JIX_PrinterGetDevNames()->name, "jixtest");
  }
  void TearDown() override {
    // Deselects the printer while the server is still running: server_ is destroyed with the
    // fixture, after TearDown.
    run("set_plot, 'null'");
    QtDialogs::TearDown();
  }
  // Drives the set-up dialog: the destination and the copies chosen, then
  // accepted.
  static std::function<void(QWidget *)> choose(const char *destination, int n) {
    return [destination, n](QWidget *w) {
      auto *printers = w->findChild<QComboBox *>("printers");
      auto *copies = w->findChild<QSpinBox *>("copies");
      ASSERT_NE(printers, nullptr);
      ASSERT_NE(copies, nullptr);
      // findText answers -1 for a destination that is not listed, which the next line turns into a
      // failure before it is used as an index.
      const int index = printers->findText(destination);
      ASSERT_GE(index, 0);
      printers->setCurrentIndex(index);
      copies->setValue(n);
      QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
    };
  }
  // The copies line of the options the print server's backend noted for a
  // job (after its title and options lines).
  static std::string job_copies(const std::filesystem::path &job) {
    // The third line is the one wanted. A missing or shorter file leaves the result empty, so
    // comparing it with "copies=2" fails.
    std::ifstream f(job.string() + ".options");
    std::string title, options, copies;
    std::getline(f, title);
    std::getline(f, options);
    std::getline(f, copies);
    return copies;
  }
  static std::string command(const std::string &cmd) {
    std::string out;
    // Only the command's standard output is collected; its error messages go to the test's own
    // error output.
    std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
    char buffer[256];
    while (p && fgets(buffer, sizeof buffer, p.get())) out.append(buffer);
    return out;
  }
  std::unique_ptr<jixtest::PrintServer> server_;
};

TEST_F(QtPrinterDialogs, TheSecondDestinationWithTwoCopiesPrintsTheNextPlotThere) {
  JIX_TEST_IN_OWN_PROCESS();
  when_open(choose("jixtest2", 2));
  EXPECT_EQ(run("print, dialog_printersetup()"), "           1\n");
  ASSERT_NE(JIX_PrinterGetDevNames(), nullptr);
  // The choice is in the device's records as soon as the dialog returns, before anything is
  // plotted.
  EXPECT_EQ(JIX_PrinterGetDevNames()->name, "jixtest2");
  ASSERT_NE(JIX_PrinterGetDevMode(), nullptr);
  EXPECT_STREQ(JIX_PrinterGetDevMode()->get("copies"), "2");
  run("plot, [0, 1] & device, /close_document");
  const std::filesystem::path job = server_->job(1);
  ASSERT_FALSE(job.empty()) << "no job arrived";
  // The blank after the number keeps a job such as jixtest2-10 from matching. The empty list for
  // jixtest then shows that the default destination received nothing.
  EXPECT_NE(command("lpstat -W completed -o jixtest2").find("jixtest2-1 "), std::string::npos);
  EXPECT_EQ(command("lpstat -W completed -o jixtest"), "");
  EXPECT_EQ(job_copies(job), "copies=2");
}

TEST_F(QtPrinterDialogs, CancelChangesNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  // The pointers themselves are kept: after Cancel the device must still hold the same two
  // records, not new ones with equal contents.
  JIX_PRINTER_SETTINGS *settings = JIX_PrinterGetDevMode();
  JIX_PRINTER_NAMES *names = JIX_PrinterGetDevNames();
  // Another printer is selected before Escape, so that there is a change for Cancel to throw away.
  when_open([](QWidget *w) {
    if (auto *printers = w->findChild<QComboBox *>("printers"))
      printers->setCurrentIndex(printers->findText("jixtest2"));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(run("print, dialog_printersetup()"), "           0\n");
  EXPECT_EQ(JIX_PrinterGetDevMode(), settings);
  EXPECT_EQ(JIX_PrinterGetDevNames(), names);
  EXPECT_EQ(names->name, "jixtest");
}

// With a printer object the dialog works on that object's printer: the
// device keeps its own, and the object's next document goes to the chosen
// destination with the copies chosen.
TEST_F(QtPrinterDialogs, APrinterObjectTakesTheChoiceAndTheDeviceKeepsItsOwn) {
  JIX_TEST_IN_OWN_PROCESS();
  run("p = obj_new('JIXgrPrinter')");
  ASSERT_EQ(run("p->getproperty, printer_name=n & print, n"), "jixtest\n");
  when_open(choose("jixtest2", 2));
  EXPECT_EQ(run("print, dialog_printersetup(p)"), "           1\n");
  // Both values are read from the object, while the device's own record, checked next, still names
  // the default printer.
  EXPECT_EQ(run("p->getproperty, printer_name=n, n_copies=c & print, n, c"), "jixtest2           2\n");
  ASSERT_NE(JIX_PrinterGetDevNames(), nullptr);
  EXPECT_EQ(JIX_PrinterGetDevNames()->name, "jixtest");
  // A view with nothing in it is enough to make a page. newdocument ends the document, which sends
  // the job.
  run("v = obj_new('JIXgrView', dimensions=[100, 100]) & p->draw, v & p->newdocument");
  const std::filesystem::path job = server_->job(1);
  ASSERT_FALSE(job.empty()) << "no job arrived";
  EXPECT_NE(command("lpstat -W completed -o jixtest2").find("jixtest2-1 "), std::string::npos);
  EXPECT_EQ(job_copies(job), "copies=2");
  // Cancelled, the object's printer stays.
  when_open([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(run("print, dialog_printersetup(p)"), "           0\n");
  EXPECT_EQ(run("p->getproperty, printer_name=n & print, n"), "jixtest2\n");
  run("obj_destroy, [p, v]");
}

// A printer object told to print to a file prints there, and nothing goes
// to the print server.
TEST_F(QtPrinterDialogs, APrinterObjectPrintsToTheFileChosen) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::filesystem::path file = server_->dir() / "object.pdf";
  run("p = obj_new('JIXgrPrinter')");
  when_open(to_file(file));
  EXPECT_EQ(run("print, dialog_printersetup(p)"), "           1\n");
  // The view runs from -1 to 1 both ways and the square from -0.5 to 0.5, so it covers the middle
  // quarter of the view's area and leaves plenty of red pixels even at 30 dots per inch.
  run("v = obj_new('JIXgrView', viewplane_rect=[-1, -1, 2, 2]) & m = obj_new('JIXgrModel') & v->add, m & "
      "m->add, obj_new('JIXgrPolygon', [-0.5, 0.5, 0.5, -0.5], [-0.5, -0.5, 0.5, 0.5], color=[255, 0, 0]) & "
      "p->draw, v & p->newdocument");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_GT(pdf_red_pixels(file), 0) << "the red square is on the page";
  EXPECT_FALSE(std::filesystem::exists(server_->dir() / "out" / "job-1")) << "a job went to the server";
  run("obj_destroy, [p, v]");
}

TEST_F(QtPrinterDialogs, NewPrintJobStaysOpenOnBadCopiesAndTakesTwo) {
  JIX_TEST_IN_OWN_PROCESS();
  std::vector<std::string> warnings;
  std::string shown;
  // Types text and presses OK; a warning that opens is noted, closed, and
  // then next runs on the dialog.
  std::function<void(QWidget *, std::vector<std::string>)> type_in = [&](QWidget *dialog,
                                                                         std::vector<std::string> texts) {
    // The recursion ends when no text is left.
    if (texts.empty()) return;
    auto *copies = dialog->findChild<QLineEdit *>("copies");
    ASSERT_NE(copies, nullptr);
    copies->setText(QString::fromStdString(texts.front()));
    texts.erase(texts.begin());
    // A text with others after it is expected to be refused, so a watcher for its warning is set
    // up before OK is pressed. The last text should close the dialog, and no watcher is left
    // behind for it.
    if (!texts.empty()) {
      // The print job dialog is given as the widget to ignore. It is itself the active modal
      // widget until the warning opens, and the timer would otherwise take it for the warning.
      when_open(
          [&, dialog, texts](QWidget *box) {
            if (auto *m = qobject_cast<QMessageBox *>(box)) warnings.push_back(m->text().toStdString());
            QTest::keyClick(box, Qt::Key_Return);
            // The next text waits for a later turn of the event loop, so that the warning can
            // close first.
            QTimer::singleShot(0, [&, dialog, texts] { type_in(dialog, texts); });
          },
          dialog);
    }
    // The click is put off as well: OK may open a warning that blocks inside click, and this
    // function should have returned by then. The button is found by its text.
    QTimer::singleShot(0, [dialog] {
      for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == "OK") b->click();
    });
  };
  when_open([&](QWidget *dialog) {
    if (auto *label = dialog->findChild<QLabel *>("printer")) shown = label->text().toStdString();
    type_in(dialog, {"1000", "abc", "2"});
  });
  // The answer 1 comes from the third try. The two refused texts left the dialog open, and each
  // gave one warning, in the order typed.
  EXPECT_EQ(run("print, dialog_printjob()"), "           1\n");
  EXPECT_EQ(shown, "jixtest");
  EXPECT_EQ(warnings, (std::vector<std::string>{"Requested number of print copies exceeds maximum.",
                                                "Print copies value requires numeric input only."}));
  // The accepted number is written to the device's settings. The 0 typed next is valid and gives
  // no warning, but it must not replace this 2.
  EXPECT_STREQ(JIX_PrinterGetDevMode()->get("copies"), "2");
  when_open([&](QWidget *dialog) { type_in(dialog, {"0"}); });
  EXPECT_EQ(run("print, dialog_printjob()"), "           0\n");
  EXPECT_STREQ(JIX_PrinterGetDevMode()->get("copies"), "2") << "0 copies end like Cancel";
}

}  // namespace
