#include "gui/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "app/form_layout.h"
#include "app/form_texts.h"
#include "gui/file_list_box.h"

namespace eitool::gui {

namespace {

namespace layout = app::layout;

QString QtText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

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
  // Tab reaches it and Space presses it; a click leaves the focus where it was.
  button->setFocusPolicy(Qt::TabFocus);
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

MainWindow::MainWindow(app::Dialogs& dialogs, app::RunWorker::Runner runner, QWidget* parent)
    : QWidget(parent),
      ui_(this),
      model_(dialogs, ui_,
             // The Qt window is the Linux one: no drive folder to open first.
             app::FormSettings{QDir::toNativeSeparators(QDir::currentPath()).toStdString(), {}},
             std::move(runner)) {
  setObjectName("MainForm");
  setWindowTitle(QtText(app::texts::kCaption));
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
MainWindow::~MainWindow() { model_.SetView(nullptr); }

void MainWindow::BuildLayout() {
  BuildToolBar();

  list_ = new FileListBox(this);
  list_->setObjectName("FileList");
  Place(list_, layout::kFileList);

  journal_ = new QTextEdit(this);
  journal_->setObjectName("Journal");
  journal_->setAcceptRichText(true);
  journal_->setLineWrapMode(QTextEdit::WidgetWidth);
  journal_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  journal_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Place(journal_, layout::kJournal);

  BuildProcessGroup();
  ConnectCommands();
}

void MainWindow::BuildToolBar() {
  using app::Command;
  tool_bar_ = new QFrame(this);
  tool_bar_->setObjectName("ToolBar");
  tool_bar_->setFrameStyle(QFrame::Box | QFrame::Sunken);  // an etched edge all round
  Place(tool_bar_, layout::kToolBar);

  const QStyle* look = style();
  struct ToolButtonPlace {
    Command command;
    const char* name;
    const char* theme_picture;
    QStyle::StandardPixmap fallback;
  };
  // In bar order; Check comes after the six buttons whose places the layout
  // has always had.
  const ToolButtonPlace tool_buttons[] = {
      {Command::kAddFiles, "AddFiles", "document-open", QStyle::SP_DialogOpenButton},
      {Command::kSaveList, "SaveList", "document-save", QStyle::SP_DialogSaveButton},
      {Command::kRemoveSelected, "RemoveSelected", "list-remove", QStyle::SP_TrashIcon},
      {Command::kClearList, "ClearList", "edit-clear", QStyle::SP_DialogResetButton},
      {Command::kProcess, "Process", "media-playback-start", QStyle::SP_MediaPlay},
      {Command::kExit, "Exit", "application-exit", QStyle::SP_DialogCloseButton},
      {Command::kCheck, "Check", "dialog-ok-apply", QStyle::SP_DialogApplyButton},
      {Command::kPreview, "Preview", "document-print-preview", QStyle::SP_FileDialogContentsView},
  };
  int position = 0;
  for (const ToolButtonPlace& place : tool_buttons) {
    QToolButton* button =
        MakeToolButton(tool_bar_, position++, Picture(look, place.theme_picture, place.fallback),
                       place.name);
    button->setToolTip(QtText(app::texts::ToolTip(place.command)));
    buttons_[static_cast<std::size_t>(place.command)] = button;
  }
}

void MainWindow::BuildProcessGroup() {
  process_group_ = new QGroupBox(QtText(app::texts::kProcessGroup), this);
  process_group_->setObjectName("ProcessGroup");
  // The caption sits on the frame's top line, so the controls placed from
  // y = 10 down are inside the frame whatever the style's own title height.
  process_group_->setStyleSheet(
      "QGroupBox#ProcessGroup { border: 1px solid palette(mid); margin-top: 6px; }"
      "QGroupBox#ProcessGroup::title { subcontrol-origin: margin; subcontrol-position: top left;"
      " left: 7px; top: 0px; padding: 0px; }");
  Place(process_group_, layout::kProcessGroup);

  status_ = new QLabel(process_group_);
  status_->setObjectName("CurrentMessage");
  status_->move(layout::kCurrentMessage.x, layout::kCurrentMessage.y);
  status_->adjustSize();

  extracted_ = new QLabel(process_group_);
  extracted_->setObjectName("Extracted");
  Place(extracted_, layout::kExtracted);
  ExtractedChanged(model_.Extracted());

  auto* save_journal = new QPushButton(QtText(app::texts::kSaveJournal), process_group_);
  save_journal->setObjectName("SaveJournal");
  Place(save_journal, layout::kSaveJournal);
  buttons_[static_cast<std::size_t>(app::Command::kSaveJournal)] = save_journal;

  auto* stop = new QPushButton(QtText(app::texts::kStop), process_group_);
  stop->setObjectName("Stop");
  Place(stop, layout::kStop);
  buttons_[static_cast<std::size_t>(app::Command::kStop)] = stop;

  progress_ = MakeBar(process_group_, layout::kProgress, "Progress");
  total_ = MakeBar(process_group_, layout::kTotal, "Total");
}

void MainWindow::ConnectCommands() {
  using app::Command;
  const std::pair<Command, std::function<void()>> actions[] = {
      {Command::kAddFiles, [this] { model_.AddFiles(); }},
      {Command::kSaveList, [this] { model_.SaveList(); }},
      {Command::kRemoveSelected, [this] { RemoveSelected(); }},
      {Command::kClearList, [this] { model_.ClearList(); }},
      {Command::kProcess, [this] { model_.Process(); }},
      {Command::kCheck, [this] { model_.Check(); }},
      {Command::kPreview, [this] { model_.Preview(); }},
      {Command::kExit, [this] { close(); }},
      {Command::kStop, [this] { model_.StopRun(); }},
      {Command::kSaveJournal, [this] { model_.SaveJournal(); }},
  };
  for (const auto& [command, action] : actions) {
    connect(Button(command), &QAbstractButton::clicked, this, action);
    // The key stands for the button: it does nothing while the button is greyed.
    const std::string key = app::texts::ShortcutText(app::texts::ShortcutOf(command));
    if (key.empty()) continue;
    auto* shortcut = new QShortcut(QKeySequence(QtText(key)), this);
    connect(shortcut, &QShortcut::activated, this, [this, command = command, action = action] {
      if (Button(command)->isEnabled()) action();
    });
  }
  // Queued, so that the drag has ended before any message box appears.
  connect(list_, &FileListBox::FilesDropped, this, &MainWindow::AddDroppedFiles,
          Qt::QueuedConnection);
}

QAbstractButton* MainWindow::Button(app::Command command) const {
  return buttons_[static_cast<std::size_t>(command)];
}

// --- The journal ------------------------------------------------------------

int MainWindow::JournalLineCount() const {
  const QTextDocument* document = journal_->document();
  return document->isEmpty() ? 0 : document->blockCount();
}

QStringList MainWindow::JournalShown() const {
  QStringList lines;
  if (JournalLineCount() == 0) return lines;
  for (QTextBlock block = journal_->document()->begin(); block.isValid(); block = block.next()) {
    lines << block.text();
  }
  return lines;
}

void MainWindow::JournalLineAdded(const std::string& line) {
  QScrollBar* scroll = journal_->verticalScrollBar();
  const bool showing_end = scroll->value() >= scroll->maximum();
  QTextCursor cursor(journal_->document());
  cursor.movePosition(QTextCursor::End);
  // Inserted as plain text in the default format: a line is never markup.
  if (JournalLineCount() > 0) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  cursor.insertText(QString::fromStdString(line), QTextCharFormat());
  if (showing_end) scroll->setValue(scroll->maximum());
}

// The journal box can be edited: Save results writes what it shows.
std::optional<std::vector<std::string>> MainWindow::JournalAsShown() const {
  std::vector<std::string> lines;
  for (const QString& line : JournalShown()) lines.push_back(line.toStdString());
  return lines;
}

void MainWindow::JournalCleared() { journal_->clear(); }

void MainWindow::StatusChanged(const std::string& text) {
  status_->setText(QString::fromStdString(text));
  status_->adjustSize();
}

void MainWindow::ProgressChanged(int position) { progress_->setValue(position); }

void MainWindow::TotalChanged(int position) { total_->setValue(position); }

void MainWindow::ExtractedChanged(const std::string& text) {
  extracted_->setText(QtText(text));
  extracted_->setVisible(!text.empty());
  // A font wider than the one the layout was made for must not cut it off.
  extracted_->resize(std::max(layout::kExtracted.width, extracted_->sizeHint().width()),
                     layout::kExtracted.height);
}

void MainWindow::FocusJournal() { journal_->setFocus(); }

// --- The list and the commands --------------------------------------------------

void MainWindow::ListChanged(bool focus_last) {
  list_->clear();
  for (const std::string& entry : model_.Entries()) list_->addItem(QString::fromStdString(entry));
  // The last entry takes the focus mark without being selected.
  if (focus_last) list_->setCurrentRow(list_->count() - 1, QItemSelectionModel::NoUpdate);
}

void MainWindow::CommandsChanged() {
  using app::Command;
  for (std::size_t i = 0; i < app::kCommandCount; ++i) {
    buttons_[i]->setEnabled(model_.Enabled(static_cast<Command>(i)));
  }
  list_->SetDropsAllowed(model_.DropsAllowed());
}

void MainWindow::RemoveSelected() {
  std::vector<std::size_t> selected;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected()) selected.push_back(static_cast<std::size_t>(i));
  }
  model_.RemoveSelected(selected);
}

void MainWindow::AddDroppedFiles(const QStringList& paths) {
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(QDir::toNativeSeparators(path).toStdString());
  model_.AddDropped(files);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!model_.RequestClose()) {
    event->ignore();  // the model closes the window once the run has ended
    return;
  }
  event->accept();
  emit Closed();
}

}  // namespace eitool::gui
