// The common dialogs of the Qt back end: a message box with the buttons
// asked for, Qt's own file dialog (never the desktop's, so filters,
// indexes and tests behave alike everywhere), Qt's print dialog on a
// printer filled from the settings (used for the dialog only: jobs are the
// PRINTER device's own), and "New Print Job".
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {
namespace {

// The length goes along explicitly, so a zero byte inside the string doesn't end the text early;
// utf8() keeps the same rule the other way.
QString qs(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string utf8(const QString &s) {
  // The bytes need a named owner here: constData() points into b, which must live until the
  // std::string has copied them.
  const QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// kWarning leaves the switch and shares the final return, so a value outside the enumerators gets
// the warning icon too.
QMessageBox::Icon icon_of(DialogKind kind) {
  switch (kind) {
    case DialogKind::kError: return QMessageBox::Critical;
    case DialogKind::kQuestion: return QMessageBox::Question;
    case DialogKind::kInformation: return QMessageBox::Information;
    case DialogKind::kWarning: break;
  }
  return QMessageBox::Warning;
}

// The match is exact and case-sensitive; a name other than these three gets AcceptRole. The role
// steers where the style places the button and which one Qt may pick for Escape, while
// message_dialog finds the answer by the button's pointer, not by its role.
QMessageBox::ButtonRole role_of(const std::string &name) {
  if (name == "Yes") return QMessageBox::YesRole;
  if (name == "No") return QMessageBox::NoRole;
  if (name == "Cancel") return QMessageBox::RejectRole;
  return QMessageBox::AcceptRole;
}

// "Name (a;b)" for a filter: Qt's name filters take the patterns in
// brackets, separated by spaces.
QString name_filter(const FileFilter &f) {
  // A filter named "Images" with the pattern "*.png;*.jpg" becomes "Images (*.png *.jpg)".
  // file_dialog builds these strings twice and compares them, so the same filter must always give
  // the same text.
  QString patterns = qs(f.pattern);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return qs(f.name) + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

// The paper of a media name: a name of the destinations' descriptions
// ("A4", "Letter"), or a self-describing one of the print server
// ("iso_a4_210x297mm", "na_letter_8.5x11in") by its size.
QPageSize page_size_of(const std::string &media) {
  // Known keys are tried first, and the name is taken apart only when none matches. A name that
  // fits neither form gives an invalid QPageSize, which printer_from_settings tests for.
  const QString name = qs(media);
  for (int i = 0; i <= static_cast<int>(QPageSize::LastPageSize); ++i) {
    const auto id = static_cast<QPageSize::PageSizeId>(i);
    if (QPageSize::key(id).compare(name, Qt::CaseInsensitive) == 0) return QPageSize(id);
  }
  // For "na_letter_8.5x11in" the part after the last underscore is "8.5x11in": the unit becomes
  // inches, chop(2) leaves "8.5x11", and the split gives 8.5 and 11.
  const qsizetype at = name.lastIndexOf(QLatin1Char('_'));
  if (at < 0) return QPageSize();
  QString dims = name.mid(at + 1);
  QPageSize::Unit unit = QPageSize::Millimeter;
  if (dims.endsWith(QStringLiteral("in")))
    unit = QPageSize::Inch;
  else if (!dims.endsWith(QStringLiteral("mm")))
    return QPageSize();
  dims.chop(2);
  const QStringList wh = dims.split(QLatin1Char('x'));
  // Both flags stay false unless there are exactly two parts, so "8.5" or "1x2x3" ends at the
  // check below just as a part that isn't a number does.
  bool ok_w = false, ok_h = false;
  const double w = wh.size() == 2 ? wh[0].toDouble(&ok_w) : 0, h = wh.size() == 2 ? wh[1].toDouble(&ok_h) : 0;
  if (!ok_w || !ok_h) return QPageSize();
  // FuzzyMatch lets a size that is off by a rounding error still take the identity of the standard
  // paper, and with it the key that settings_from_printer reports.
  return QPageSize(QSizeF(w, h), unit, QString(), QPageSize::FuzzyMatch);
}

}  // namespace

// Settings that leave a field open (an empty printer or media name, a negative colour) keep what
// the QPrinter already has. An empty name must not reach setPrinterName, because Qt then switches
// the printer to PDF output.
void printer_from_settings(const PrintSettings &s, QPrinter *printer) {
  if (!s.printer.empty()) printer->setPrinterName(qs(s.printer));
  printer->setCopyCount(std::max(s.copies, 1));
  printer->setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // Three states: negative leaves the printer's own mode, 0 asks for grey, and a positive value
  // for colour.
  if (s.color >= 0) printer->setColorMode(s.color ? QPrinter::Color : QPrinter::GrayScale);
  if (!s.media.empty()) {
    const QPageSize size = page_size_of(s.media);
    // An unrecognised media name is dropped silently and the printer's current paper stays.
    if (size.isValid()) printer->setPageSize(size);
  }
  printer->setOutputFileName(qs(s.output_file));
}

// The reverse of printer_from_settings, though not field for field: the colour comes back as 0 or
// 1, never as the negative "leave it" value, and the copies are at least 1.
PrintSettings settings_from_printer(const QPrinter &printer) {
  PrintSettings s;
  s.printer = utf8(printer.printerName());
  s.copies = std::max(printer.copyCount(), 1);
  s.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  s.color = printer.colorMode() == QPrinter::Color ? 1 : 0;
  const QPageSize size = printer.pageLayout().pageSize();
  // The paper by the name the destination's description gives it.
  if (size.isValid()) s.media = utf8(QPageSize::key(size.id()));
  s.output_file = utf8(printer.outputFileName());
  return s;
}

// Returns -1 without an application object, 0 when the user cancels and 1 when accepted; *chosen
// is written only in the last case.
int QtBackend::printer_setup_dialog(const PrinterSetupDialog &d, PrintSettings *chosen) {
  if (!qt_application()) return -1;
  QPrinter printer;
  printer_from_settings(d.settings, &printer);
  // The dialog keeps a pointer to printer and stores the user's choices in it, so printer has to
  // be declared first and outlive the dialog.
  QPrintDialog dialog(&printer, widget(d.owner));
  if (!d.title.empty()) dialog.setWindowTitle(qs(d.title));
  // Selection, page range and current page are switched off because settings_from_printer carries
  // none of them back to the caller.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (dialog.exec() != QDialog::Accepted) return 0;
  *chosen = settings_from_printer(printer);
  return 1;
}

// Returns -1 without an application object, 0 on Cancel, and otherwise the number d.check made of
// the copies text. The dialog lives on the stack and owns its child widgets, so they all go when
// the method returns.
int QtBackend::print_job_dialog(const PrintJobDialog &d) {
  if (!qt_application()) return -1;
  QDialog dialog(widget(d.owner));
  dialog.setWindowTitle(QStringLiteral("New Print Job"));
  auto *layout = new QVBoxLayout(&dialog);
  auto *printer_row = new QFrame(&dialog);
  printer_row->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto *printer_layout = new QHBoxLayout(printer_row);
  printer_layout->addWidget(new QLabel(QStringLiteral("Printer:"), printer_row));
  auto *printer_name = new QLabel(qs(d.printer), printer_row);
  printer_name->setObjectName(QStringLiteral("printer"));
  printer_name->setAlignment(Qt::AlignCenter);
  printer_layout->addWidget(printer_name, 1);
  layout->addWidget(printer_row);
  auto *copies_row = new QFrame(&dialog);
  copies_row->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto *copies_layout = new QHBoxLayout(copies_row);
  copies_layout->addStretch(1);
  copies_layout->addWidget(new QLabel(QStringLiteral("Copies: "), copies_row));
  auto *copies = new QLineEdit(QStringLiteral("1"), copies_row);
  copies->setObjectName(QStringLiteral("copies"));
  // Room for five digits and 8 pixels more. This limits the width of the field, not the length of
  // what can be typed.
  copies->setMaximumWidth(copies->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
  copies_layout->addWidget(copies);
  copies_layout->addStretch(1);
  layout->addWidget(copies_row);
  auto *buttons = new QDialogButtonBox(&dialog);
  QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  layout->addWidget(buttons);
  // Filled by the accepted handler through its reference capture; the dialog's own code only tells
  // whether it closed by OK (1) or not (0).
  int result = 0;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog]() { dialog.done(0); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&]() {
    std::string warning;
    const int n = d.check ? d.check(utf8(copies->text()), &warning) : 0;
    // A negative number refuses the input: the warning is shown and the return skips done(), so
    // the dialog stays open with the typed text for another try. Zero and above close it.
    if (n < 0) {
      QMessageBox::warning(&dialog, QStringLiteral("Print Dialog Error"), qs(warning));
      return;
    }
    result = n;
    dialog.done(1);
  });
  // With the "1" selected, the first digit typed replaces it instead of being added to it.
  copies->selectAll();
  copies->setFocus();
  return dialog.exec() == 1 ? result : 0;
}

// True means that the box was shown, not that a button was matched; *answer is then the name of
// the clicked button, or empty when none of d.buttons was clicked.
bool QtBackend::message_dialog(const MessageDialog &d, std::string *answer) {
  if (!qt_application()) return false;
  JIXL1GraphicWindow *owner = widget(d.owner);
  QMessageBox box(icon_of(d.kind), qs(d.title), qs(d.text), QMessageBox::NoButton, owner);
  // Without this Qt guesses the format, and a text that looks like HTML would be rendered as
  // markup.
  box.setTextFormat(Qt::PlainText);
  // Kept in the order of d.buttons, since the default and escape indexes and the final loop all
  // rely on equal positions in both lists.
  std::vector<QPushButton *> buttons;
  for (const std::string &name : d.buttons) buttons.push_back(box.addButton(qs(name), role_of(name)));
  if (d.default_button >= 0 && d.default_button < static_cast<int>(buttons.size()))
    box.setDefaultButton(buttons[static_cast<std::size_t>(d.default_button)]);
  // Escape and closing the box count as a click on this button. An index out of range, such as -1,
  // leaves the choice to Qt, as it does for the default button above.
  if (d.escape_button >= 0 && d.escape_button < static_cast<int>(buttons.size()))
    box.setEscapeButton(buttons[static_cast<std::size_t>(d.escape_button)]);
  box.exec();
  answer->clear();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) *answer = d.buttons[i];
  return true;
}

// Returns -1 without an application object, 0 when cancelled or nothing was selected, and 1 with
// the paths filled in. *choice is untouched until the dialog has been accepted.
int QtBackend::file_dialog(const FileDialog &d, FileChoice *choice) {
  if (!qt_application()) return -1;
  QFileDialog dialog(widget(d.owner), qs(d.title), qs(d.directory));
  // This option has to be set before the other properties, as it decides which implementation
  // receives them.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (d.mode == FileMode::kDirectory) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dialog.setAcceptMode(d.mode == FileMode::kSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The order matters: multiple wins over the must_exist test, so a multiple selection takes
    // existing files only, whatever must_exist says.
    if (d.multiple)
      dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (d.mode == FileMode::kOpen && d.must_exist)
      dialog.setFileMode(QFileDialog::ExistingFile);
    else
      dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative of ours, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.overwrite_prompt);
    QStringList filters;
    for (const FileFilter &f : d.filters) filters.push_back(name_filter(f));
    dialog.setNameFilters(filters);
    if (d.filter_index >= 0 && d.filter_index < filters.size()) dialog.selectNameFilter(filters[d.filter_index]);
    if (!d.default_suffix.empty()) dialog.setDefaultSuffix(qs(d.default_suffix));
    if (!d.file.empty()) dialog.selectFile(qs(d.file));
  }
  if (dialog.exec() != QDialog::Accepted) return 0;
  choice->paths.clear();
  // cleanPath resolves "." and ".." and doubled separators by text alone: "/a/b/../c" becomes
  // "/a/c".
  for (const QString &f : dialog.selectedFiles()) choice->paths.push_back(utf8(QDir::cleanPath(f)));
  if (d.mode != FileMode::kDirectory) {
    // The list is built again in the same order, so the selected string's position is the index in
    // d.filters. A string not found gives -1, which max turns into 0; of two identical filters the
    // first is reported.
    QStringList filters;
    for (const FileFilter &f : d.filters) filters.push_back(name_filter(f));
    choice->filter_index = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
  }
  return choice->paths.empty() ? 0 : 1;
}

}  // namespace jix::winsys
