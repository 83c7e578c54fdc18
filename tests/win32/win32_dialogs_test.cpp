// The system's dialogs as the window shows them, answered by a helper thread
// that finds them on screen and works their controls: titles, filters, the
// entry picked, default extensions and the folder chooser's new folders.

#include "win32/win32_dialogs.h"

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>
#include <ole2.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/file_kinds.h"
#include "core/platform/native_path.h"
#include "support/test_support.h"
#include "win32/wide_text.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

// One dialog to answer: which window it is, and what to do with it.
struct Answer {
  std::wstring title;
  std::function<bool(HWND dialog)> is_it;
  std::function<void(HWND dialog)> act;
};

// Answers the dialogs the calling thread shows, one after the other, from a
// thread of its own (the caller's thread is inside the dialog's loop).
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::vector<Answer> answers)
      : owner_thread_(GetCurrentThreadId()),
        answers_(std::move(answers)),
        worker_([this] { Run(); }) {}
  ~DialogAnswerer() {
    stop_ = true;
    worker_.join();
  }
  int Answered() const { return answered_.load(); }

 private:
  struct Search {
    const Answer* answer;
    HWND found;
  };

  HWND Find(const Answer& answer) const {
    Search search{&answer, nullptr};
    EnumThreadWindows(
        owner_thread_,
        [](HWND window, LPARAM data) {
          auto& s = *reinterpret_cast<Search*>(data);
          wchar_t title[128] = {};
          GetWindowTextW(window, title, 128);
          if (s.answer->title != title || !IsWindowVisible(window) || !IsWindowEnabled(window))
            return TRUE;
          if (s.answer->is_it && !s.answer->is_it(window)) return TRUE;
          s.found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  void Run() {
    for (const Answer& answer : answers_) {
      HWND dialog = nullptr;
      while (!stop_ && (dialog = Find(answer)) == nullptr) Sleep(50);
      if (stop_) return;
      Sleep(300);  // let it finish coming up
      answer.act(dialog);
      ++answered_;
    }
  }

  const DWORD owner_thread_;
  const std::vector<Answer> answers_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread worker_;
};

// Posted, not sent: the button's handler may show a box the helper answers next.
void Press(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

HWND FirstChild(HWND dialog, const wchar_t* kind) {
  struct Search {
    const wchar_t* kind;
    HWND found;
  } search{kind, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) {
        auto& s = *reinterpret_cast<Search*>(data);
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (lstrcmpiW(name, s.kind) != 0) return TRUE;
        s.found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The file name box of a common file dialog, whichever control it is.
void TypeFileName(HWND dialog, const std::wstring& text) {
  SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(text.c_str()));
}

bool IsFolderChooser(HWND dialog) { return FirstChild(dialog, L"SysTreeView32") != nullptr; }
bool IsQuestion(HWND dialog) { return GetDlgItem(dialog, IDYES) != nullptr; }

const wchar_t* kChooserTitle = L"Select working folder";

TEST(Win32DialogsTest, OpenPicksSeveralFilesUnderTheChosenEntry) {
  test::TempDir dir;
  const std::string a = dir.Write("M.OFS", "a");
  const std::string b = dir.Write("Меню.OFS", "b");
  winui::Win32Dialogs dialogs;
  DialogAnswerer answerer({{L"Select file...", nullptr, [](HWND dialog) {
                              const HWND types = GetDlgItem(dialog, cmb1);
                              SendMessageW(types, CB_SETCURSEL, 1, 0);
                              // What the list tells when the user picks an entry.
                              for (const WORD told : {CBN_SELCHANGE, CBN_SELENDOK}) {
                                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, told),
                                             reinterpret_cast<LPARAM>(types));
                              }
                              TypeFileName(dialog, L"\"M.OFS\" \"Меню.OFS\"");
                              Press(dialog, IDOK);
                            }}});
  const app::OpenFilesRequest request{"Select file...", app::OpenDialogTypes(), 1, dir.Path()};
  const std::optional<app::PickedFiles> picked = dialogs.OpenFiles(request);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->filter_entry, 2);
  std::vector<std::string> files = picked->files;
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {a, b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
}

TEST(Win32DialogsTest, SaveAddsTheDefaultExtensionAndCancelGivesNothing) {
  test::TempDir dir;
  winui::Win32Dialogs dialogs;
  const app::SaveFileRequest request{"Select target...", app::SaveJournalTypes(), "txt",
                                     dir.Path()};
  {
    DialogAnswerer answerer({{L"Select target...", nullptr, [](HWND dialog) {
                                TypeFileName(dialog, L"journal");
                                Press(dialog, IDOK);
                              }}});
    EXPECT_EQ(dialogs.SaveFile(request), std::optional<std::string>(dir / "journal.txt"));
  }
  {
    DialogAnswerer answerer(
        {{L"Select target...", nullptr, [](HWND dialog) { Press(dialog, IDCANCEL); }}});
    EXPECT_EQ(dialogs.SaveFile(request), std::nullopt);
  }
}

// The folder chooser, started in an existing folder "work".
class FolderChooserTest : public ::testing::Test {
 protected:
  FolderChooserTest() { fs::create_directories(ToNativePath(start)); }

  // The chooser's new-style dialog needs OLE on its thread, as in the program.
  struct Ole {
    Ole() { OleInitialize(nullptr); }
    ~Ole() { OleUninitialize(); }
  } ole;
  test::TempDir dir;
  const std::string start = dir / "work";
  winui::Win32Dialogs dialogs;
};

TEST_F(FolderChooserTest, TheFolderChooserCreatesATypedFolderOnceTheUserAgrees) {
  const auto type_and_ok = [](const std::wstring& text) {
    return [text](HWND chooser) {
      SetWindowTextW(FirstChild(chooser, L"Edit"), text.c_str());
      Press(chooser, IDOK);
    };
  };
  // The whole path: a name alone would depend on how far the tree has got
  // in selecting the start folder.
  const std::string typed = start + "\\new\\Папка";
  {
    // Refused first: the chooser stays; then agreed.
    DialogAnswerer answerer({
        {kChooserTitle, IsFolderChooser, type_and_ok(winui::Wide(typed))},
        {kChooserTitle, IsQuestion, [](HWND box) { Press(box, IDNO); }},
        {kChooserTitle, IsFolderChooser, type_and_ok(winui::Wide(typed))},
        {kChooserTitle, IsQuestion, [](HWND box) { Press(box, IDYES); }},
    });
    EXPECT_EQ(dialogs.ChooseFolder({winui::Utf8(kChooserTitle), start, true}),
              std::optional<std::string>(typed));
    EXPECT_EQ(answerer.Answered(), 4);
    EXPECT_TRUE(fs::is_directory(ToNativePath(typed)));
  }
  {
    DialogAnswerer answerer(
        {{kChooserTitle, IsFolderChooser, [](HWND chooser) { Press(chooser, IDCANCEL); }}});
    EXPECT_EQ(dialogs.ChooseFolder({winui::Utf8(kChooserTitle), start, true}), std::nullopt);
  }
}

// A check's chooser: a typed folder that does not exist is taken as it is,
// without a question, and not created.
TEST_F(FolderChooserTest, TheFolderChooserOfACheckTakesAMissingFolderWithoutCreatingIt) {
  const std::string typed = start + "\\not yet";
  DialogAnswerer answerer({{L"Check against", IsFolderChooser, [&typed](HWND chooser) {
                              SetWindowTextW(FirstChild(chooser, L"Edit"),
                                             winui::Wide(typed).c_str());
                              Press(chooser, IDOK);
                            }}});
  EXPECT_EQ(dialogs.ChooseFolder({"Check against", start, false}),
            std::optional<std::string>(typed));
  EXPECT_EQ(answerer.Answered(), 1);
  EXPECT_FALSE(fs::exists(ToNativePath(typed)));
}

TEST(Win32DialogsTest, AQuestionGivesTheAnswerOfItsYesAndNoButtons) {
  winui::Win32Dialogs dialogs;
  for (const int button : {IDYES, IDNO}) {
    DialogAnswerer answerer(
        {{L"Extract\\Insert Tool", IsQuestion, [button](HWND box) { Press(box, button); }}});
    EXPECT_EQ(dialogs.Question("Replace them?"), button == IDYES);
    EXPECT_EQ(answerer.Answered(), 1);
  }
}

}  // namespace
}  // namespace eitool
