#include "gui/main_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/platform/lines.h"
#include "gui/file_filters.h"
#include "gui/file_list_box.h"
#include "gui/rtf_journal.h"

namespace eitool::gui {

namespace {

constexpr const char* kCaption = "Extract\\Insert Tool";
constexpr const char* kOperationComplete = "Operation complete!";
constexpr const char* kProcessStatus = "Process status:";
constexpr const char* kOperationStatus = "Operation status";
constexpr const char* kExtractedAtStart = "Extracted: 0";
#ifdef _WIN32
constexpr const char* kSelectLogInitialFolder = "c:\\work";
#endif

constexpr int kClientWidth = 688;
constexpr int kClientHeight = 464;
constexpr int kToolBarHeight = 26;
constexpr int kToolBarEdge = 2;
constexpr int kToolButtonWidth = 23;
constexpr int kToolButtonHeight = 22;
constexpr int kListHeight = 189;
constexpr int kGroupHeight = 66;

// Paths cross to the core in the system's encoding for file names.
std::string ToCorePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromCorePath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

QString FromCoreMessage(const char* message) { return QString::fromLocal8Bit(message); }

// The tool buttons' pictures come from the icon theme when it has them and
// from the style otherwise; Qt derives the greyed ones of disabled buttons.
QIcon Picture(const QStyle* style, const char* theme_name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(theme_name), style->standardIcon(fallback));
}

QToolButton* MakeToolButton(QWidget* bar, int position, const QIcon& picture, const char* name) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);  // flat until the pointer is over it
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIcon(picture);
  button->setIconSize(QSize(16, 16));
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(kToolBarEdge + position * kToolButtonWidth, kToolBarEdge, kToolButtonWidth,
                      kToolButtonHeight);
  return button;
}

QProgressBar* MakeBar(QWidget* parent, int top, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setGeometry(12, top, 671, 13);
  return bar;
}

}  // namespace

TMainForm::TMainForm(Dialogs& dialogs, RunThread::Runner runner, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      current_folder_(QDir::toNativeSeparators(QDir::currentPath())),
      work_dir_(current_folder_),
      run_thread_(std::move(runner), stop_request_) {
  // The open dialog's default extension "*" stands for any extension, which
  // is what Qt's dialog does when it is given none.
  SelectLog = {"Select file...", SelectLogFilter(), 1, {}};
  SaveLST = {"Select file...", kSaveListFilter, "lst", {}};
  SaveRes = {"Select target...", kSaveResultsFilter, "txt", {}};

  setObjectName("MainForm");
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);

  BuildLayout();
  ConnectRun();

  setFixedSize(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TMainForm::~TMainForm() {
  // The worker reports to this window; it must end before the window does.
  if (run_thread_.Active()) {
    stop_request_.store(true);
    run_thread_.Join();
  }
}

void TMainForm::BuildLayout() {
  ToolBar1 = new QFrame(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setFrameStyle(QFrame::Box | QFrame::Sunken);  // an etched edge all round
  ToolBar1->setGeometry(0, 0, kClientWidth, kToolBarHeight);

  const QStyle* look = style();
  // Picture index order: Add, Save list, Remove, Process, Exit, Clear.
  const std::array<QIcon, 6> pictures = {
      Picture(look, "document-open", QStyle::SP_DialogOpenButton),
      Picture(look, "document-save", QStyle::SP_DialogSaveButton),
      Picture(look, "list-remove", QStyle::SP_TrashIcon),
      Picture(look, "media-playback-start", QStyle::SP_MediaPlay),
      Picture(look, "application-exit", QStyle::SP_DialogCloseButton),
      Picture(look, "edit-clear", QStyle::SP_DialogResetButton),
  };
  BAddLog = MakeToolButton(ToolBar1, 0, pictures[0], "BAddLog");
  BSaveList = MakeToolButton(ToolBar1, 1, pictures[1], "BSaveList");
  BRemLog = MakeToolButton(ToolBar1, 2, pictures[2], "BRemLog");
  BClearAll = MakeToolButton(ToolBar1, 3, pictures[5], "BClearAll");
  BProcess = MakeToolButton(ToolBar1, 4, pictures[3], "BProcess");
  BExit = MakeToolButton(ToolBar1, 5, pictures[4], "BExit");
  // Check comes after the six buttons whose places the layout has always had.
  BCheck = MakeToolButton(ToolBar1, 6,
                          Picture(look, "dialog-ok-apply", QStyle::SP_DialogApplyButton), "BCheck");
  BSaveList->setEnabled(false);
  BRemLog->setEnabled(false);
  BClearAll->setEnabled(false);
  SetProcessEnabled(false);

  LogList = new FileListBox(this);
  LogList->setObjectName("LogList");
  LogList->setGeometry(0, kToolBarHeight, kClientWidth, kListHeight);

  Results = new QTextEdit(this);
  Results->setObjectName("Results");
  Results->setAcceptRichText(true);
  Results->setLineWrapMode(QTextEdit::WidgetWidth);
  Results->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int results_top = kToolBarHeight + kListHeight;
  Results->setGeometry(0, results_top, kClientWidth,
                       kClientHeight - kGroupHeight - results_top);

  GroupBox1 = new QGroupBox(QStringLiteral(" Process "), this);
  GroupBox1->setObjectName("GroupBox1");
  // The caption sits on the frame's top line, so the controls placed from
  // y = 10 down are inside the frame whatever the style's own title height.
  GroupBox1->setStyleSheet(
      "QGroupBox#GroupBox1 { border: 1px solid palette(mid); margin-top: 6px; }"
      "QGroupBox#GroupBox1::title { subcontrol-origin: margin; subcontrol-position: top left;"
      " left: 7px; top: 0px; padding: 0px; }");
  GroupBox1->setGeometry(0, kClientHeight - kGroupHeight, kClientWidth, kGroupHeight);

  CurrentMessage = new QLabel(GroupBox1);
  CurrentMessage->setObjectName("CurrentMessage");
  CurrentMessage->move(12, 16);
  CurrentMessage->adjustSize();

  Extracted = new QLabel(QString::fromLatin1(kExtractedAtStart), GroupBox1);
  Extracted->setObjectName("Extracted");
  Extracted->setGeometry(334, 14, 57, 13);
  // A font wider than the one the layout was made for must not cut it off.
  Extracted->resize(std::max(57, Extracted->sizeHint().width()), 13);

  SaveLog = new QPushButton(QStringLiteral("Save results"), GroupBox1);
  SaveLog->setObjectName("SaveLog");
  SaveLog->setGeometry(506, 10, 105, 19);
  SaveLog->setEnabled(false);

  Stop = new QPushButton(QStringLiteral("Stop"), GroupBox1);
  Stop->setObjectName("Stop");
  Stop->setGeometry(612, 10, 71, 19);
  Stop->setEnabled(false);

  Progress = MakeBar(GroupBox1, 32, "Progress");
  Total = MakeBar(GroupBox1, 48, "Total");

  connect(BAddLog, &QToolButton::clicked, this, &TMainForm::BAddLogClick);
  connect(BSaveList, &QToolButton::clicked, this, &TMainForm::BSaveListClick);
  connect(BRemLog, &QToolButton::clicked, this, &TMainForm::BRemLogClick);
  connect(BClearAll, &QToolButton::clicked, this, &TMainForm::BClearAllClick);
  connect(BProcess, &QToolButton::clicked, this, &TMainForm::BProcessClick);
  connect(BCheck, &QToolButton::clicked, this, &TMainForm::BCheckClick);
  connect(BExit, &QToolButton::clicked, this, &TMainForm::BExitClick);
  connect(Stop, &QPushButton::clicked, this, &TMainForm::StopClick);
  connect(SaveLog, &QPushButton::clicked, this, &TMainForm::SaveLogClick);
  // Queued, so that the drag has ended before any message box appears.
  connect(LogList, &FileListBox::FilesDropped, this, &TMainForm::AddDroppedFiles,
          Qt::QueuedConnection);
}

void TMainForm::ConnectRun() {
  const auto queued = Qt::QueuedConnection;
  connect(&run_thread_, &RunThread::ResultsCleared, Results, &QTextEdit::clear, queued);
  connect(&run_thread_, &RunThread::StatusChanged, this, &TMainForm::ShowStatus, queued);
  connect(&run_thread_, &RunThread::ProgressChanged, Progress, &QProgressBar::setValue, queued);
  connect(&run_thread_, &RunThread::TotalChanged, Total, &QProgressBar::setValue, queued);
  connect(&run_thread_, &RunThread::ResultAdded, this, &TMainForm::AppendResult, queued);
  connect(&run_thread_, &RunThread::FileStarted, this, &TMainForm::OnFileStarted, queued);
  connect(&run_thread_, &RunThread::FileFinished, this, &TMainForm::OnFileFinished, queued);
  connect(&run_thread_, &RunThread::ExtractedCleared, Extracted, &QLabel::clear, queued);
  connect(&run_thread_, &RunThread::Completed, this, &TMainForm::OnRunCompleted, queued);
  connect(&run_thread_, &RunThread::Failed, this, &TMainForm::OnRunFailed, queued);
}

// --- The journal ------------------------------------------------------------

int TMainForm::ResultsLineCount() const {
  const QTextDocument* document = Results->document();
  return document->isEmpty() ? 0 : document->blockCount();
}

QStringList TMainForm::ResultsLines() const {
  QStringList lines;
  if (ResultsLineCount() == 0) return lines;
  for (QTextBlock block = Results->document()->begin(); block.isValid(); block = block.next()) {
    lines << block.text();
  }
  return lines;
}

void TMainForm::AppendResult(const QString& line) {
  QScrollBar* scroll = Results->verticalScrollBar();
  const bool showing_end = scroll->value() >= scroll->maximum();
  QTextCursor cursor(Results->document());
  cursor.movePosition(QTextCursor::End);
  // Inserted as plain text in the default format: a line is never markup.
  if (ResultsLineCount() > 0) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  cursor.insertText(line, QTextCharFormat());
  if (showing_end) scroll->setValue(scroll->maximum());
}

// --- File list commands -----------------------------------------------------

void TMainForm::EnableListCommandsWhenFilled() {
  if (LogList->count() == 0) return;
  BClearAll->setEnabled(true);
  BRemLog->setEnabled(true);
  SetProcessEnabled(true);
  BSaveList->setEnabled(true);
}

void TMainForm::MoveCurrentFolderTo(const QString& file) {
  current_folder_ = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
  folder_moved_by_dialog_ = true;
}

QString TMainForm::SelectLogFolder() const {
#ifdef _WIN32
  if (!folder_moved_by_dialog_ && QFileInfo(kSelectLogInitialFolder).isDir()) {
    return kSelectLogInitialFolder;
  }
#endif
  return current_folder_;
}

void TMainForm::ShowError(const QString& message) { dialogs_.Error(this, message); }

bool TMainForm::AddPicked(int filter_entry, const QStringList& files) {
  const RunMode mode = OpenDialogEntries()[static_cast<std::size_t>(filter_entry) - 1].Mode;
  if (mode != ProcessMode) LogList->clear();
  ProcessMode = mode;
  SelectLog.filter_entry = filter_entry;
  if (mode != RunMode::pmListRun) {
    LogList->addItems(files);
    return true;
  }
  // Several list files picked at once: only the first is read.
  Lines lines;
  try {
    lines = LoadLines(ToCorePath(files.first()));
  } catch (const std::exception& error) {
    ShowError(FromCoreMessage(error.what()));
    return false;
  }
  LogList->clear();
  for (const std::string& line : lines) LogList->addItem(FromCorePath(line));
  return true;
}

void TMainForm::BAddLogClick() {
  BRemLog->setEnabled(false);
  SetProcessEnabled(false);
  BSaveList->setEnabled(false);
  OpenFilesRequest request = SelectLog;
  request.folder = SelectLogFolder();
  const std::optional<PickedFiles> picked = dialogs_.OpenFiles(this, request);
  if (picked && !picked->files.isEmpty() && picked->filter_entry >= 1 &&
      picked->filter_entry <= static_cast<int>(OpenDialogEntries().size())) {
    MoveCurrentFolderTo(picked->files.first());
    if (!AddPicked(picked->filter_entry, picked->files)) return;
  }
  EnableListCommandsWhenFilled();
}

void TMainForm::AddDroppedFiles(const QStringList& paths) {
  if (Running()) return;
  const std::variant<int, RefusedDrop> kind = FilterEntryOfDrop(paths);
  if (const auto* refused = std::get_if<RefusedDrop>(&kind)) {
    dialogs_.Warning(this, refused->message);
    return;
  }
  BRemLog->setEnabled(false);
  SetProcessEnabled(false);
  BSaveList->setEnabled(false);
  if (!AddPicked(std::get<int>(kind), paths)) return;
  EnableListCommandsWhenFilled();
}

void TMainForm::BRemLogClick() {
  for (int i = LogList->count() - 1; i >= 0; --i) {
    if (LogList->item(i)->isSelected()) delete LogList->takeItem(i);
  }
  if (LogList->count() > 0) {
    // The last entry takes the focus mark without being selected.
    LogList->setCurrentRow(LogList->count() - 1, QItemSelectionModel::NoUpdate);
    return;
  }
  BClearAll->setEnabled(false);
  BRemLog->setEnabled(false);
  SetProcessEnabled(false);
  BSaveList->setEnabled(false);
}

void TMainForm::BClearAllClick() {
  LogList->clear();
  BClearAll->setEnabled(false);
  BRemLog->setEnabled(false);
  BSaveList->setEnabled(false);
  SetProcessEnabled(false);
}

void TMainForm::BSaveListClick() {
  SaveFileRequest request = SaveLST;
  request.folder = current_folder_;
  const std::optional<QString> path = dialogs_.SaveFile(this, request);
  if (!path) return;
  MoveCurrentFolderTo(*path);
  Lines lines;
  for (const QString& entry : LogList->Entries()) lines.push_back(ToCorePath(entry));
  try {
    SaveLines(ToCorePath(*path), lines);
  } catch (const std::exception& error) {
    ShowError(FromCoreMessage(error.what()));
  }
}

void TMainForm::SaveLogClick() {
  SaveFileRequest request = SaveRes;
  request.folder = current_folder_;
  const std::optional<QString> path = dialogs_.SaveFile(this, request);
  if (!path) return;
  MoveCurrentFolderTo(*path);
  try {
    SaveJournalRtf(ToCorePath(*path), ResultsLines());
  } catch (const std::exception& error) {
    ShowError(FromCoreMessage(error.what()));
    return;
  }
  dialogs_.Information(this, QFileInfo(*path).fileName(), kOperationStatus);
  SaveLog->setEnabled(false);
}

void TMainForm::StopClick() {
  stop_request_.store(true);
  Stop->setEnabled(false);
}

void TMainForm::BExitClick() { close(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (Running()) {
    // The run ends at its next stopping point; the window closes then.
    close_requested_ = true;
    StopClick();
    ShowStatus("Stopping: the window closes when the file in hand is done.");
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

// --- The run ----------------------------------------------------------------

void TMainForm::SetProcessEnabled(bool enabled) {
  BProcess->setEnabled(enabled);
  // Only project logs can be checked: a check replays them writing nothing.
  BCheck->setEnabled(enabled &&
                     (ProcessMode == RunMode::pmLogRun || ProcessMode == RunMode::pmListRun));
}

void TMainForm::BProcessClick() { StartRun(false); }

void TMainForm::BCheckClick() { StartRun(true); }

void TMainForm::StartRun(bool check_only) {
  if (LogList->count() == 0 || Running()) return;
  Results->clear();
  work_dir_ = current_folder_;
  const std::optional<QString> folder = dialogs_.ChooseFolder(this, work_dir_);
  if (!folder) {
    dialogs_.Information(this, kOperationComplete, kProcessStatus);
    emit RunFinished();
    return;
  }
  work_dir_ = QDir::toNativeSeparators(QDir::cleanPath(*folder));
  current_folder_ = work_dir_;

  const DialogEntry& entry =
      OpenDialogEntries()[static_cast<std::size_t>(SelectLog.filter_entry) - 1];
  RunRequest request;
  for (const QString& file : LogList->Entries()) request.Files.push_back(ToCorePath(file));
  request.Mode = entry.Mode;
  request.Format = entry.Format;
  request.Options = entry.Options;
  request.WorkDir = ToCorePath(work_dir_);
  request.CheckOnly = check_only;
  HoldCommandsForRun();
  run_thread_.Start(std::move(request));
}

void TMainForm::HoldCommandsForRun() {
  held_commands_ = {BAddLog->isEnabled(), BSaveList->isEnabled(), BRemLog->isEnabled(),
                    BClearAll->isEnabled(), BProcess->isEnabled()};
  for (QToolButton* button : {BAddLog, BSaveList, BRemLog, BClearAll}) {
    button->setEnabled(false);
  }
  SetProcessEnabled(false);
  LogList->SetDropsAllowed(false);
}

void TMainForm::ReleaseCommandsAfterRun() {
  BAddLog->setEnabled(held_commands_[0]);
  BSaveList->setEnabled(held_commands_[1]);
  BRemLog->setEnabled(held_commands_[2]);
  BClearAll->setEnabled(held_commands_[3]);
  SetProcessEnabled(held_commands_[4]);
  LogList->SetDropsAllowed(true);
}

void TMainForm::ShowStatus(const QString& text) {
  CurrentMessage->setText(text);
  CurrentMessage->adjustSize();
}

void TMainForm::OnFileStarted() {
  Results->setFocus();
  SaveLog->setEnabled(false);
  if (close_requested_) {
    stop_request_.store(true);  // a run that began after the close still stops
    return;
  }
  Stop->setEnabled(true);
}

void TMainForm::OnFileFinished() {
  Stop->setEnabled(false);
  if (ResultsLineCount() > 0) SaveLog->setEnabled(true);
}

void TMainForm::EndRun() {
  run_thread_.Join();
  ReleaseCommandsAfterRun();
}

void TMainForm::OnRunCompleted() {
  EndRun();
  if (!close_requested_) dialogs_.Information(this, kOperationComplete, kProcessStatus);
  emit RunFinished();
  if (close_requested_) close();
}

void TMainForm::OnRunFailed(const QString& message) {
  EndRun();
  ShowError(message);
  emit RunFinished();
  if (close_requested_) close();
}

}  // namespace eitool::gui
