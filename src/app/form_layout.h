#pragma once

// The window's layout at 96 DPI, in client coordinates: one description for
// every view, which scales it for other densities where its toolkit must.
namespace eitool::app::layout {

struct Box {
  int x, y, width, height;
};

inline constexpr int kClientWidth = 688;
inline constexpr int kClientHeight = 464;
inline constexpr int kToolBarHeight = 26;
inline constexpr int kToolBarEdge = 2;  ///< the buttons' distance from the bar's edges
inline constexpr int kToolButtonWidth = 23;
inline constexpr int kToolButtonHeight = 22;
inline constexpr int kListHeight = 189;
inline constexpr int kGroupHeight = 66;
inline constexpr int kGroupTop = kClientHeight - kGroupHeight;
inline constexpr int kJournalTop = kToolBarHeight + kListHeight;

inline constexpr Box kToolBar{0, 0, kClientWidth, kToolBarHeight};
inline constexpr Box kFileList{0, kToolBarHeight, kClientWidth, kListHeight};
inline constexpr Box kJournal{0, kJournalTop, kClientWidth, kGroupTop - kJournalTop};
inline constexpr Box kProcessGroup{0, kGroupTop, kClientWidth, kGroupHeight};

// Inside the Process group, from its top left corner.
inline constexpr Box kCurrentMessage{12, 16, 318, 13};
inline constexpr Box kExtracted{334, 14, 57, 13};
inline constexpr Box kSaveJournal{506, 10, 105, 19};
inline constexpr Box kStop{612, 10, 71, 19};
inline constexpr Box kProgress{12, 32, 671, 13};
inline constexpr Box kTotal{12, 48, 671, 13};

/// A box of the Process group in the window's client coordinates.
constexpr Box InWindow(const Box& in_group) {
  return {in_group.x, kGroupTop + in_group.y, in_group.width, in_group.height};
}

/// The tool bar button at `position` (from 0), in the bar's coordinates.
constexpr Box ToolButton(int position) {
  return {kToolBarEdge + position * kToolButtonWidth, kToolBarEdge, kToolButtonWidth,
          kToolButtonHeight};
}

}  // namespace eitool::app::layout
