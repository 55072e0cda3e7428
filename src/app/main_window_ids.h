#pragma once

// Element ids of the main window: its parts' object names ("element-N"), which tests find
// them by.
namespace cineshelf::main_id {

inline constexpr int kSettingsButton = 1;
inline constexpr int kMinimiseButton = 2;
inline constexpr int kMaximiseButton = 3;
inline constexpr int kCloseButton = 4;
inline constexpr int kBackButton = 5;
inline constexpr int kSearchHost = 6;
inline constexpr int kReloadButton = 7;
inline constexpr int kUnlockButton = 8;
inline constexpr int kAddFolderButton = 12;
inline constexpr int kAddVideoButton = 13;
inline constexpr int kMatchButton = 14;
inline constexpr int kViewOptionsButton = 20;
inline constexpr int kStatusText = 21;
inline constexpr int kSortButton = 22;
inline constexpr int kCleanUpButton = 23;
inline constexpr int kCategoryButton = 24;
inline constexpr int kListingOverlay = 102;
inline constexpr int kFocusSink = 9001;

}  // namespace cineshelf::main_id
