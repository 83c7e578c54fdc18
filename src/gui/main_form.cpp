#include "gui/main_form.h"

#include <QCloseEvent>
#include <QDir>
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
#include <utility>
#include <vector>

#include "app/form_layout.h"
#include "gui/file_list_box.h"

namespace eitool::gui {

namespace {

constexpr const char* kCaption = "Extract\\Insert Tool";
constexpr const char* kExtractedAtStart = "Extracted: 0";

namespace layout = app::layout;

void Place(QWidget* widget, const layout::Box& box) {
  widget->setGeometry(box.x, box.y, box.width, box.height);
}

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
  Place(button, layout::ToolButton(position));
  return button;
}

QProgressBar* MakeBar(QWidget* parent, const layout::Box& box, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  Place(bar, box);
  return bar;
}

}  // namespace

void QtUiThread::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(window_, std::move(task), Qt::QueuedConnection);
}

TMainForm::TMainForm(app::Dialogs& dialogs, app::RunWorker::Runner runner, QWidget* parent)
    : QWidget(parent),
      ui_(this),
      model_(dialogs, ui_,
             // The Qt window is the Linux one: no drive folder to open first.
             app::FormSettings{QDir::toNativeSeparators(QDir::currentPath()).toStdString(), {}},
             std::move(runner)) {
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
  CommandsChanged();
  model_.SetView(this);

  setFixedSize(layout::kClientWidth, layout::kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

// The model stops and joins a run still in progress; until then it must not
// tell a window that is half gone.
TMainForm::~TMainForm() { model_.SetView(nullptr); }

void TMainForm::BuildLayout() {
  ToolBar1 = new QFrame(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setFrameStyle(QFrame::Box | QFrame::Sunken);  // an etched edge all round
  Place(ToolBar1, layout::kToolBar);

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

  LogList = new FileListBox(this);
  LogList->setObjectName("LogList");
  Place(LogList, layout::kLogList);

  Results = new QTextEdit(this);
  Results->setObjectName("Results");
  Results->setAcceptRichText(true);
  Results->setLineWrapMode(QTextEdit::WidgetWidth);
  Results->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Place(Results, layout::kResults);

  GroupBox1 = new QGroupBox(QStringLiteral(" Process "), this);
  GroupBox1->setObjectName("GroupBox1");
  // The caption sits on the frame's top line, so the controls placed from
  // y = 10 down are inside the frame whatever the style's own title height.
  GroupBox1->setStyleSheet(
      "QGroupBox#GroupBox1 { border: 1px solid palette(mid); margin-top: 6px; }"
      "QGroupBox#GroupBox1::title { subcontrol-origin: margin; subcontrol-position: top left;"
      " left: 7px; top: 0px; padding: 0px; }");
  Place(GroupBox1, layout::kGroupBox);

  CurrentMessage = new QLabel(GroupBox1);
  CurrentMessage->setObjectName("CurrentMessage");
  CurrentMessage->move(layout::kCurrentMessage.x, layout::kCurrentMessage.y);
  CurrentMessage->adjustSize();

  Extracted = new QLabel(QString::fromLatin1(kExtractedAtStart), GroupBox1);
  Extracted->setObjectName("Extracted");
  Place(Extracted, layout::kExtracted);
  // A font wider than the one the layout was made for must not cut it off.
  Extracted->resize(std::max(layout::kExtracted.width, Extracted->sizeHint().width()),
                    layout::kExtracted.height);

  SaveLog = new QPushButton(QStringLiteral("Save results"), GroupBox1);
  SaveLog->setObjectName("SaveLog");
  Place(SaveLog, layout::kSaveLog);

  Stop = new QPushButton(QStringLiteral("Stop"), GroupBox1);
  Stop->setObjectName("Stop");
  Place(Stop, layout::kStop);

  Progress = MakeBar(GroupBox1, layout::kProgress, "Progress");
  Total = MakeBar(GroupBox1, layout::kTotal, "Total");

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

void TMainForm::JournalLineAdded(const std::string& line) {
  QScrollBar* scroll = Results->verticalScrollBar();
  const bool showing_end = scroll->value() >= scroll->maximum();
  QTextCursor cursor(Results->document());
  cursor.movePosition(QTextCursor::End);
  // Inserted as plain text in the default format: a line is never markup.
  if (ResultsLineCount() > 0) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  cursor.insertText(QString::fromStdString(line), QTextCharFormat());
  if (showing_end) scroll->setValue(scroll->maximum());
}

// The journal box can be edited: Save results writes what it shows.
std::optional<std::vector<std::string>> TMainForm::JournalAsShown() const {
  std::vector<std::string> lines;
  for (const QString& line : ResultsLines()) lines.push_back(line.toStdString());
  return lines;
}

void TMainForm::JournalCleared() { Results->clear(); }

void TMainForm::StatusChanged(const std::string& text) {
  CurrentMessage->setText(QString::fromStdString(text));
  CurrentMessage->adjustSize();
}

void TMainForm::ProgressChanged(int position) { Progress->setValue(position); }

void TMainForm::TotalChanged(int position) { Total->setValue(position); }

void TMainForm::ExtractedCleared() { Extracted->clear(); }

void TMainForm::FocusJournal() { Results->setFocus(); }

// --- The list and the commands --------------------------------------------------

void TMainForm::ListChanged(bool focus_last) {
  LogList->clear();
  for (const std::string& entry : model_.Entries()) LogList->addItem(QString::fromStdString(entry));
  // The last entry takes the focus mark without being selected.
  if (focus_last) LogList->setCurrentRow(LogList->count() - 1, QItemSelectionModel::NoUpdate);
}

void TMainForm::CommandsChanged() {
  using app::Command;
  const std::pair<QWidget*, Command> controls[] = {
      {BAddLog, Command::AddLog},   {BSaveList, Command::SaveList}, {BRemLog, Command::RemLog},
      {BClearAll, Command::ClearAll}, {BProcess, Command::Process},   {BCheck, Command::Check},
      {BExit, Command::Exit},       {Stop, Command::Stop},          {SaveLog, Command::SaveLog},
  };
  for (const auto& [control, command] : controls) control->setEnabled(model_.Enabled(command));
  LogList->SetDropsAllowed(model_.DropsAllowed());
}

void TMainForm::BRemLogClick() {
  std::vector<std::size_t> selected;
  for (int i = 0; i < LogList->count(); ++i) {
    if (LogList->item(i)->isSelected()) selected.push_back(static_cast<std::size_t>(i));
  }
  model_.RemoveSelected(selected);
}

void TMainForm::AddDroppedFiles(const QStringList& paths) {
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(QDir::toNativeSeparators(path).toStdString());
  model_.AddDropped(files);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!model_.RequestClose()) {
    event->ignore();  // the model closes the window once the run has ended
    return;
  }
  event->accept();
  emit Closed();
}

}  // namespace eitool::gui
