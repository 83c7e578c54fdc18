#include "gui/qt_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "app/form_texts.h"
#include "app/working_folder.h"
#include "gui/file_filters.h"

namespace eitool::gui {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

QString CaptionFor(QWidget* parent) {
  if (parent != nullptr && !parent->window()->windowTitle().isEmpty()) {
    return parent->window()->windowTitle();
  }
  return FromUtf8(std::string(app::texts::kCaption));
}

// Qt's own directory mode refuses a folder that does not exist; this one
// offers to create it, as the working folder is often a new one (or, for a
// check, takes it as it is).
class FolderChooser : public QFileDialog {
 public:
  FolderChooser(QWidget* parent, const app::FolderRequest& request)
      : QFileDialog(parent, FromUtf8(request.title), FromUtf8(request.start)),
        create_missing_(request.create_missing) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    // Only the widget-based dialog lets accept() decide about missing folders.
    setOption(QFileDialog::DontUseNativeDialog);
  }

  QString Chosen() const { return chosen_; }

  void accept() override {
    const QStringList picked = selectedFiles();
    if (picked.isEmpty()) return;
    const QString path = QDir::cleanPath(picked.first());
    const app::FolderAnswer answer = app::AcceptChosenFolder(
        QDir::toNativeSeparators(path).toStdString(),
        [this](const std::string& question) {
          return QMessageBox::question(this, windowTitle(), FromUtf8(question),
                                       QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::Yes) == QMessageBox::Yes;
        },
        [this](const std::string& problem) {
          QMessageBox::critical(this, windowTitle(), FromUtf8(problem));
        },
        create_missing_);
    if (answer == app::FolderAnswer::kStay) return;
    chosen_ = path;
    // QFileDialog::accept() would refuse a folder it did not see created.
    QDialog::accept();  // NOLINT(bugprone-parent-virtual-call): skipping it is the point
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    KeepChooseUsable();
  }

 private:
  // Qt disables its Choose button while the typed folder does not exist; here
  // such a folder is a request to create it (or to check against it), so the
  // button stays usable.
  void KeepChooseUsable() {
    if (choose_kept_usable_) return;
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (name == nullptr || buttons == nullptr) return;
    choose_kept_usable_ = true;
    connect(name, &QLineEdit::textChanged, this, [name, buttons] {
      QPushButton* choose = buttons->button(QDialogButtonBox::Open);
      if (choose != nullptr && !name->text().trimmed().isEmpty()) choose->setEnabled(true);
    });
  }

  bool create_missing_;
  QString chosen_;
  bool choose_kept_usable_ = false;
};

}  // namespace

std::optional<app::PickedFiles> QtDialogs::OpenFiles(const app::OpenFilesRequest& request) {
  QFileDialog dialog(parent_, FromUtf8(request.title), FromUtf8(request.folder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The entries read as their texts alone; the patterns stay out of sight.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = QtNameFilters(request.types);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(request.filter_entry - 1));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  app::PickedFiles picked;
  for (const QString& file : dialog.selectedFiles()) {
    picked.files.push_back(QDir::toNativeSeparators(file).toStdString());
  }
  if (picked.files.empty()) return std::nullopt;
  const int entry = FilterEntryNumber(request.types, dialog.selectedNameFilter());
  picked.filter_entry = entry > 0 ? entry : request.filter_entry;
  return picked;
}

std::optional<std::string> QtDialogs::SaveFile(const app::SaveFileRequest& request) {
  QFileDialog dialog(parent_, FromUtf8(request.title), FromUtf8(request.folder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(QtNameFilters(request.types));
  dialog.setDefaultSuffix(FromUtf8(request.default_suffix));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(files.first()).toStdString();
}

std::optional<std::string> QtDialogs::ChooseFolder(const app::FolderRequest& request) {
  FolderChooser chooser(parent_, request);
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  return QDir::toNativeSeparators(chooser.Chosen()).toStdString();
}

void QtDialogs::Information(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Information, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok,
                  parent_);
  box.exec();
}

void QtDialogs::Error(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, CaptionFor(parent_), FromUtf8(message), QMessageBox::Ok,
                  parent_);
  box.exec();
}

void QtDialogs::Warning(const std::string& message) {
  QMessageBox box(QMessageBox::Warning, CaptionFor(parent_), FromUtf8(message), QMessageBox::Ok,
                  parent_);
  box.exec();
}

bool QtDialogs::Question(const std::string& text) {
  QMessageBox box(QMessageBox::Question, CaptionFor(parent_), FromUtf8(text),
                  QMessageBox::Yes | QMessageBox::No, parent_);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace eitool::gui
