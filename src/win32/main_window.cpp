#include "win32/main_window.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/form_layout.h"
#include "app/form_texts.h"
#include "win32/control_ids.h"
#include "win32/wide_text.h"

namespace eitool::winui {

namespace {

using app::Command;

constexpr const wchar_t* kWindowClass = L"EitoolMainForm";
// Without WS_CLIPCHILDREN: the group box paints only its frame and caption,
// so the window's own background must be under it.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;
// The icon's resource number in the program's resources (eitool-gui.rc).
constexpr int kIconResource = 1;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED, Windows 8.1 and later

// The layout at 96 DPI, shared with every view; scaled for other densities.
// The group box's controls are children of the window, not of the box.
namespace layout = app::layout;

struct Place {
  int id;
  layout::Box box;
};
constexpr std::array<Place, 9> kPlaces = {{
    {kFileList, layout::kFileList},
    {kJournal, layout::kJournal},
    {kProcessGroup, layout::kProcessGroup},
    {kCurrentMessage, layout::InWindow(layout::kCurrentMessage)},
    {kExtracted, layout::InWindow(layout::kExtracted)},
    {CommandId(Command::kSaveJournal), layout::InWindow(layout::kSaveJournal)},
    {CommandId(Command::kStop), layout::InWindow(layout::kStop)},
    {kProgress, layout::InWindow(layout::kProgress)},
    {kTotal, layout::InWindow(layout::kTotal)},
}};

// The tool bar's buttons in their places, with the standard pictures nearest
// to what they do and their names as tool tips.
enum class Pictures { kStandard, kHistory };
struct ToolButton {
  Command command;
  Pictures pictures;
  int picture;
};
constexpr std::array<ToolButton, 8> kToolButtons = {{
    {Command::kAddFiles, Pictures::kStandard, STD_FILEOPEN},
    {Command::kSaveList, Pictures::kStandard, STD_FILESAVE},
    {Command::kRemoveSelected, Pictures::kStandard, STD_DELETE},
    {Command::kClearList, Pictures::kStandard, STD_FILENEW},
    {Command::kProcess, Pictures::kHistory, HIST_FORWARD},
    {Command::kExit, Pictures::kHistory, HIST_BACK},
    // Check comes after the six buttons whose places the layout has always had.
    {Command::kCheck, Pictures::kStandard, STD_FIND},
    {Command::kPreview, Pictures::kStandard, STD_PRINTPRE},
}};

bool OnToolBar(Command command) {
  return command != Command::kStop && command != Command::kSaveJournal;
}

HMENU AsMenu(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  const HMODULE module = GetModuleHandleW(library);
  if (module == nullptr) return nullptr;
  // Through void (*)(), which matches every function type.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The density of the monitor the window is on; the functions that tell it
// came with Windows 10, so older systems give the system-wide one.
UINT DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  if (const auto get = SystemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow")) {
    const UINT dpi = get(window);
    if (dpi != 0) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

RECT OuterRect(int client_width, int client_height, UINT dpi) {
  RECT rect{0, 0, client_width, client_height};
  using AdjustFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  if (const auto adjust =
          SystemFunction<AdjustFunction>(L"user32.dll", "AdjustWindowRectExForDpi")) {
    if (adjust(&rect, kWindowStyle, FALSE, kWindowExStyle, dpi)) return rect;
  }
  AdjustWindowRectEx(&rect, kWindowStyle, FALSE, kWindowExStyle);
  return rect;
}

// The journal's control: RichEdit 4.1 where it exists, 2.0 otherwise.
const wchar_t* LoadJournalClass() {
  if (LoadLibraryW(L"msftedit.dll") != nullptr) return MSFTEDIT_CLASS;
  if (LoadLibraryW(L"riched20.dll") != nullptr) return RICHEDIT_CLASSW;
  return L"EDIT";
}

// One journal line is one paragraph, whatever it holds.
std::wstring JournalText(const std::string& line) {
  std::wstring text = Wide(line);
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n' || c == L'\0') c = L' ';
  }
  return text;
}

}  // namespace

MainWindow::~MainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
  if (shortcuts_ != nullptr) DestroyAcceleratorTable(shortcuts_);
}

// Every tool bar command's key, as its tool tip names it.
void MainWindow::BuildShortcuts() {
  std::vector<ACCEL> keys;
  for (const ToolButton& button : kToolButtons) {
    const app::texts::Shortcut key = app::texts::ShortcutOf(button.command);
    ACCEL accel{};
    accel.cmd = static_cast<WORD>(CommandId(button.command));
    if (key.control_letter != 0) {
      accel.fVirt = FVIRTKEY | FCONTROL;
      accel.key = static_cast<WORD>(key.control_letter);
    } else if (key.function_key != 0) {
      accel.fVirt = FVIRTKEY;
      accel.key = static_cast<WORD>(VK_F1 + key.function_key - 1);
    } else {
      continue;
    }
    keys.push_back(accel);
  }
  shortcuts_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

bool MainWindow::TranslateShortcut(MSG& message) const {
  if (window_ == nullptr || shortcuts_ == nullptr) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  return TranslateAcceleratorW(window_, shortcuts_, &message) != 0;
}

bool MainWindow::Create(HINSTANCE instance) {
  instance_ = instance;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  journal_class_ = LoadJournalClass();

  WNDCLASSEXW window_class{};
  if (!GetClassInfoExW(instance, kWindowClass, &window_class)) {
    window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = kWindowClass;
    if (RegisterClassExW(&window_class) == 0) return false;
  }
  CreateWindowExW(kWindowExStyle, kWindowClass, Wide(app::texts::kCaption).c_str(), kWindowStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, layout::kClientWidth, layout::kClientHeight,
                  nullptr, nullptr, instance, this);
  return window_ != nullptr;
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ != window) return DefWindowProcW(window, message, w, l);
  return self->OnMessage(message, w, l);
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      dpi_ = DpiOf(window_);
      BuildControls();
      BuildShortcuts();
      PlaceWindow(nullptr);
      ListChanged(false);
      CommandsChanged();
      ExtractedChanged(model_.Extracted());
      ui_.Attach(window_);
      return 0;
    case WindowUiThread::kTasksPosted:
      ui_.RunPosted();
      return 0;
    case WM_COMMAND:
      // Clicks only: the list's and the journal's notifications pass.
      if (HIWORD(w) == BN_CLICKED) OnCommand(LOWORD(w));
      // A key stands for its button: it does nothing while the button is greyed.
      if (HIWORD(w) == 1 && IsCommandId(LOWORD(w)) && model_.Enabled(CommandOf(LOWORD(w)))) {
        OnCommand(LOWORD(w));
      }
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(w));
      return 0;
    case WM_CLOSE:
      // While a modal dialog is up (it disables the window) the model is in
      // the middle of a command: closing waits until the dialog is answered.
      if (!IsWindowEnabled(window_)) return 0;
      if (model_.RequestClose()) DestroyWindow(window_);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CTLCOLORSTATIC: {
      // Labels and the group box on the window's face colour, whatever the theme.
      const HDC dc = reinterpret_cast<HDC>(w);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case kDpiChanged:
      dpi_ = HIWORD(w);
      BuildToolBar();
      LayOut();
      CommandsChanged();
      PlaceWindow(reinterpret_cast<const RECT*>(l));
      return 0;
    case WM_DESTROY:
      // Reports still on their way find no window.
      ui_.Detach();
      return 0;
    case WM_NCDESTROY: {
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      if (on_destroyed_) on_destroyed_();
      return 0;
    }
    default:
      return DefWindowProcW(window_, message, w, l);
  }
}

int MainWindow::Scaled(int length) const { return MulDiv(length, static_cast<int>(dpi_), 96); }

void MainWindow::BuildControls() {
  const auto child = [this](DWORD ex_style, const wchar_t* kind, const wchar_t* text, DWORD style,
                            int id) {
    return CreateWindowExW(ex_style, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                           AsMenu(id), instance_, nullptr);
  };
  BuildToolBar();
  child(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
        WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY |
            LBS_HASSTRINGS,
        kFileList);
  const HWND journal =
      child(WS_EX_CLIENTEDGE, journal_class_, L"",
            WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_DISABLENOSCROLL, kJournal);
  // A long run's journal outgrows the control's default limit of 32 767 characters.
  SendMessageW(journal, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  child(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kCurrentMessage);
  child(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kExtracted);
  child(0, L"BUTTON", Wide(app::texts::kSaveJournal).c_str(), WS_TABSTOP | BS_PUSHBUTTON,
        CommandId(Command::kSaveJournal));
  child(0, L"BUTTON", Wide(app::texts::kStop).c_str(), WS_TABSTOP | BS_PUSHBUTTON,
        CommandId(Command::kStop));
  for (const int bar : {kProgress, kTotal}) {
    const HWND progress = child(0, PROGRESS_CLASSW, nullptr, PBS_SMOOTH, bar);
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
  }
  // Made last, so lowest: it never paints over the controls it frames.
  child(0, L"BUTTON", Wide(app::texts::kProcessGroup).c_str(), BS_GROUPBOX | WS_CLIPSIBLINGS,
        kProcessGroup);
  LayOut();
}

void MainWindow::BuildToolBar() {
  if (const HWND old = Control(kToolBar)) DestroyWindow(old);
  const HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                       CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                   0, 0, 0, 0, window_, AsMenu(kToolBar), instance_, nullptr);
  if (bar == nullptr) return;
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // The large pictures from one and a half times the usual density on.
  const bool large = dpi_ >= 144;
  const int picture_size = large ? 24 : 16;
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(picture_size, picture_size));
  const HINSTANCE common_controls = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(-1));
  TBADDBITMAP standard{common_controls,
                       static_cast<UINT_PTR>(large ? IDB_STD_LARGE_COLOR : IDB_STD_SMALL_COLOR)};
  TBADDBITMAP history{common_controls,
                      static_cast<UINT_PTR>(large ? IDB_HIST_LARGE_COLOR : IDB_HIST_SMALL_COLOR)};
  const auto standard_first =
      static_cast<int>(SendMessageW(bar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard)));
  const auto history_first =
      static_cast<int>(SendMessageW(bar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&history)));
  // The tool tips live as long as the window: the bar may keep pointers to them.
  static const std::array<std::wstring, kToolButtons.size()> tips = [] {
    std::array<std::wstring, kToolButtons.size()> wide;
    for (std::size_t i = 0; i < kToolButtons.size(); ++i) {
      wide[i] = Wide(app::texts::ToolTip(kToolButtons[i].command));
    }
    return wide;
  }();
  std::vector<TBBUTTON> buttons;
  for (std::size_t i = 0; i < kToolButtons.size(); ++i) {
    const ToolButton& button = kToolButtons[i];
    TBBUTTON added{};
    added.iBitmap =
        (button.pictures == Pictures::kStandard ? standard_first : history_first) + button.picture;
    added.idCommand = CommandId(button.command);
    added.fsState = TBSTATE_ENABLED;
    added.fsStyle = BTNS_BUTTON;
    added.iString = reinterpret_cast<INT_PTR>(tips[i].c_str());
    buttons.push_back(added);
  }
  SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  // With no text rows the buttons' strings become their tool tips.
  SendMessageW(bar, TB_SETMAXTEXTROWS, 0, 0);
  SendMessageW(bar, TB_SETBUTTONSIZE, 0,
               MAKELPARAM(Scaled(layout::kToolButtonWidth), Scaled(layout::kToolButtonHeight)));
  SetWindowPos(bar, HWND_TOP, Scaled(layout::kToolBarEdge), Scaled(layout::kToolBarEdge),
               Scaled(layout::kClientWidth - 2 * layout::kToolBarEdge),
               Scaled(layout::kToolButtonHeight), SWP_NOACTIVATE);
}

void MainWindow::LayOut() {
  if (font_ != nullptr) DeleteObject(font_);
  font_ = CreateFontW(-Scaled(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"MS Shell Dlg 2");
  for (const Place& place : kPlaces) {
    const HWND control = Control(place.id);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // Edges are scaled, not lengths, so that neighbours still meet.
    const layout::Box& box = place.box;
    int width = Scaled(box.x + box.width) - Scaled(box.x);
    if (place.id == kExtracted) {
      // A font wider than the one the layout was made for must not cut it off.
      const HDC dc = GetDC(control);
      const HGDIOBJ old = SelectObject(dc, font_);
      SIZE size{};
      const std::wstring at_start = Wide(app::texts::ExtractedCount(99999));
      GetTextExtentPoint32W(dc, at_start.c_str(), static_cast<int>(at_start.size()), &size);
      SelectObject(dc, old);
      ReleaseDC(control, dc);
      width = std::max(width, static_cast<int>(size.cx));
    }
    MoveWindow(control, Scaled(box.x), Scaled(box.y), width,
               Scaled(box.y + box.height) - Scaled(box.y), FALSE);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void MainWindow::PlaceWindow(const RECT* suggested) {
  const RECT outer = OuterRect(Scaled(layout::kClientWidth), Scaled(layout::kClientHeight), dpi_);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  int left = 0;
  int top = 0;
  if (suggested != nullptr) {
    left = suggested->left;
    top = suggested->top;
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    left = work.left + std::max(0L, (work.right - work.left - width) / 2);
    top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
  }
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  // The tool bar's band has an etched edge all round.
  RECT band{0, 0, Scaled(layout::kClientWidth), Scaled(layout::kToolBarHeight)};
  DrawEdge(dc, &band, EDGE_ETCHED, BF_RECT);
  EndPaint(window_, &paint);
}

// --- Commands -----------------------------------------------------------------

void MainWindow::OnCommand(int id) {
  switch (id) {
    case CommandId(Command::kAddFiles):
      model_.AddFiles();
      break;
    case CommandId(Command::kSaveList):
      model_.SaveList();
      break;
    case CommandId(Command::kRemoveSelected): {
      const HWND list = Control(kFileList);
      const auto count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
      std::vector<int> selected(count > 0 ? static_cast<std::size_t>(count) : 0);
      if (!selected.empty()) {
        SendMessageW(list, LB_GETSELITEMS, selected.size(),
                     reinterpret_cast<LPARAM>(selected.data()));
      }
      model_.RemoveSelected(std::vector<std::size_t>(selected.begin(), selected.end()));
      break;
    }
    case CommandId(Command::kClearList):
      model_.ClearList();
      break;
    case CommandId(Command::kProcess):
      model_.Process();
      break;
    case CommandId(Command::kCheck):
      model_.Check();
      break;
    case CommandId(Command::kPreview):
      model_.Preview();
      break;
    case CommandId(Command::kExit):
      // As the close box does: the model may hold the window until a run ends.
      SendMessageW(window_, WM_CLOSE, 0, 0);
      break;
    case CommandId(Command::kStop):
      model_.StopRun();
      break;
    case CommandId(Command::kSaveJournal):
      model_.SaveJournal();
      break;
    default:
      break;
  }
}

void MainWindow::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(copied);
    paths.push_back(Utf8(path));
  }
  DragFinish(drop);
  // A drop can be on its way when a run starts, or arrive while a modal
  // dialog of another command is up.
  if (model_.DropsAllowed() && IsWindowEnabled(window_)) model_.AddDropped(paths);
}

// --- What the model tells -----------------------------------------------------

void MainWindow::ListChanged(bool focus_last) {
  const HWND list = Control(kFileList);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const HDC dc = GetDC(list);
  const HGDIOBJ old = SelectObject(dc, font_);
  LONG widest = 0;
  for (const std::string& entry : model_.Entries()) {
    const std::wstring text = Wide(entry);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max(widest, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // Long paths scroll sideways instead of being cut off.
  SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + Scaled(8)), 0);
  const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (focus_last && count > 0)
    SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(count - 1), FALSE);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void MainWindow::CommandsChanged() {
  const HWND bar = Control(kToolBar);
  for (std::size_t i = 0; i < app::kCommandCount; ++i) {
    const auto command = static_cast<Command>(i);
    const bool enabled = model_.Enabled(command);
    if (OnToolBar(command)) {
      SendMessageW(bar, TB_ENABLEBUTTON, static_cast<WPARAM>(CommandId(command)),
                   MAKELPARAM(enabled, 0));
      continue;
    }
    const HWND button = Control(CommandId(command));
    // Keys must keep working when the focused button goes grey.
    if (!enabled && GetFocus() == button) SetFocus(Control(kFileList));
    EnableWindow(button, enabled);
  }
  DragAcceptFiles(window_, model_.DropsAllowed());
}

// The journal box can be edited, as on Linux: Save journal writes what it
// shows, one line a paragraph.
std::optional<std::vector<std::string>> MainWindow::JournalAsShown() const {
  const HWND journal = GetDlgItem(window_, kJournal);
  std::wstring text(static_cast<std::size_t>(std::max(GetWindowTextLengthW(journal), 0)) + 1,
                    L'\0');
  text.resize(static_cast<std::size_t>(
      std::max(GetWindowTextW(journal, text.data(), static_cast<int>(text.size())), 0)));
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::wstring line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') {
      line += text[i];
      continue;
    }
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    lines.push_back(Utf8(line));
    line.clear();
  }
  lines.push_back(Utf8(line));
  return lines;
}

void MainWindow::JournalCleared() {
  SetWindowTextW(Control(kJournal), L"");
  journal_lines_ = 0;
}

void MainWindow::JournalLineAdded(const std::string& line) {
  const HWND journal = Control(kJournal);
  std::wstring text = JournalText(line);
  if (journal_lines_ > 0) text.insert(0, L"\r");
  ++journal_lines_;
  // The view follows new lines only while it shows the end; a reader who
  // scrolled up or selected text keeps the place.
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  const bool showing_end = !GetScrollInfo(journal, SB_VERT, &scroll) || scroll.nPage == 0 ||
                           scroll.nPos + static_cast<int>(scroll.nPage) >= scroll.nMax;
  CHARRANGE kept{};
  SendMessageW(journal, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  const auto first_visible = SendMessageW(journal, EM_GETFIRSTVISIBLELINE, 0, 0);
  GETTEXTLENGTHEX length_of{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const auto end = static_cast<LONG>(
      SendMessageW(journal, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length_of), 0));
  CHARRANGE at_end{end, end};
  SendMessageW(journal, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at_end));
  SendMessageW(journal, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  if (showing_end) {
    SendMessageW(journal, WM_VSCROLL, SB_BOTTOM, 0);
    return;
  }
  SendMessageW(journal, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  const auto now_visible = SendMessageW(journal, EM_GETFIRSTVISIBLELINE, 0, 0);
  SendMessageW(journal, EM_LINESCROLL, 0, first_visible - now_visible);
}

void MainWindow::StatusChanged(const std::string& text) {
  SetWindowTextW(Control(kCurrentMessage), Wide(text).c_str());
}

void MainWindow::ProgressChanged(int position) {
  SendMessageW(Control(kProgress), PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, 100)),
               0);
}

void MainWindow::TotalChanged(int position) {
  SendMessageW(Control(kTotal), PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, 100)), 0);
}

void MainWindow::ExtractedChanged(const std::string& text) {
  const HWND label = Control(kExtracted);
  SetWindowTextW(label, Wide(text).c_str());
  ShowWindow(label, text.empty() ? SW_HIDE : SW_SHOWNA);
}

void MainWindow::FocusJournal() { SetFocus(Control(kJournal)); }

void MainWindow::CloseWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

}  // namespace eitool::winui
