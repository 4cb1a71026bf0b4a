// The common dialogs of the Qt back end: a message box with the buttons
// asked for, and Qt's own file dialog (never the desktop's, so filters,
// indexes and tests behave alike everywhere).
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {
namespace {

QString qs(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string utf8(const QString &s) {
  const QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QMessageBox::Icon icon_of(DialogKind kind) {
  switch (kind) {
    case DialogKind::kError: return QMessageBox::Critical;
    case DialogKind::kQuestion: return QMessageBox::Question;
    case DialogKind::kInformation: return QMessageBox::Information;
    case DialogKind::kWarning: break;
  }
  return QMessageBox::Warning;
}

QMessageBox::ButtonRole role_of(const std::string &name) {
  if (name == "Yes") return QMessageBox::YesRole;
  if (name == "No") return QMessageBox::NoRole;
  if (name == "Cancel") return QMessageBox::RejectRole;
  return QMessageBox::AcceptRole;
}

// "Name (a;b)" for a filter: Qt's name filters take the patterns in
// brackets, separated by spaces.
QString name_filter(const FileFilter &f) {
  QString patterns = qs(f.pattern);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return qs(f.name) + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

}  // namespace

bool QtBackend::message_dialog(const MessageDialog &d, std::string *answer) {
  if (!qt_application()) return false;
  JIXL1GraphicWindow *owner = widget(d.owner);
  QMessageBox box(icon_of(d.kind), qs(d.title), qs(d.text), QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton *> buttons;
  for (const std::string &name : d.buttons) buttons.push_back(box.addButton(qs(name), role_of(name)));
  if (d.default_button >= 0 && d.default_button < static_cast<int>(buttons.size()))
    box.setDefaultButton(buttons[static_cast<std::size_t>(d.default_button)]);
  if (d.escape_button >= 0 && d.escape_button < static_cast<int>(buttons.size()))
    box.setEscapeButton(buttons[static_cast<std::size_t>(d.escape_button)]);
  box.exec();
  answer->clear();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) *answer = d.buttons[i];
  return true;
}

int QtBackend::file_dialog(const FileDialog &d, FileChoice *choice) {
  if (!qt_application()) return -1;
  QFileDialog dialog(widget(d.owner), qs(d.title), qs(d.directory));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (d.mode == FileMode::kDirectory) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dialog.setAcceptMode(d.mode == FileMode::kSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (d.multiple) dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (d.mode == FileMode::kOpen && d.must_exist) dialog.setFileMode(QFileDialog::ExistingFile);
    else dialog.setFileMode(QFileDialog::AnyFile);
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
  for (const QString &f : dialog.selectedFiles()) choice->paths.push_back(utf8(QDir::cleanPath(f)));
  if (d.mode != FileMode::kDirectory) {
    QStringList filters;
    for (const FileFilter &f : d.filters) filters.push_back(name_filter(f));
    choice->filter_index = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
  }
  return choice->paths.empty() ? 0 : 1;
}

}  // namespace jix::winsys
