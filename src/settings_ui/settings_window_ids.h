#pragma once

// Element ids of the settings window: its parts' object names ("element-N"), which tests find
// them by.
namespace cineshelf::settings_id {

inline constexpr int kCloseButton = 1;
inline constexpr int kVersionText = 33;
inline constexpr int kSaveButton = 98;
inline constexpr int kDefaultsButton = 99;

// Navigation buttons and the pages they show, in order.
inline constexpr int kLibraryButton = 100;
inline constexpr int kPosterButton = 200;
inline constexpr int kPlayButton = 300;
inline constexpr int kNetworkButton = 400;
inline constexpr int kSecurityButton = 900;
inline constexpr int kAboutButton = 110;
inline constexpr int kLibraryPage = 1001;
inline constexpr int kPosterPage = 1002;
inline constexpr int kPlayPage = 1003;
inline constexpr int kNetworkPage = 1004;
inline constexpr int kSecurityPage = 1009;
inline constexpr int kAboutPage = 1010;

// Library page: the three filter fields and the library folders.
inline constexpr int kFormatEdit = 101;
inline constexpr int kNoFoldersEdit = 102;
inline constexpr int kNoTextEdit = 103;
inline constexpr int kFolderList = 104;
inline constexpr int kAddFolderButton = 105;
inline constexpr int kRemoveFolderButton = 106;
inline constexpr int kRemoveAllFoldersButton = 107;
// Films removed from the library: how many, and the button that brings them back.
inline constexpr int kRemovedFilmsText = 108;
inline constexpr int kRestoreRemovedButton = 109;
// Whether the window follows the library folders on disk.
inline constexpr int kWatchLibraryCheck = 112;
// Whether samples, extras and trash folders are left out of the library.
inline constexpr int kSkipExtrasCheck = 113;

// The list of removed films (opened by kRestoreRemovedButton).
inline constexpr int kRemovedFilmsList = 120;
inline constexpr int kRestoreSelectedButton = 121;
inline constexpr int kRestoreAllButton = 122;
inline constexpr int kRemovedFilmsClose = 123;
inline constexpr int kRemovedFilmsStatus = 124;

// Poster wall page.
inline constexpr int kRadiusSlider = 204;
inline constexpr int kColumnSpaceSlider = 205;
inline constexpr int kRowSpaceSlider = 206;
inline constexpr int kAlignLeft = 207;
inline constexpr int kAlignCentre = 208;
inline constexpr int kAlignRight = 209;
inline constexpr int kSubtitleFullDate = 210;
inline constexpr int kSubtitleYear = 211;
inline constexpr int kSubtitleNone = 212;

// Playback page.
inline constexpr int kPlayerEdit = 301;
inline constexpr int kPickPlayerButton = 302;
inline constexpr int kClearPlayerButton = 303;

// Network page: the language of titles and plots from the movie database.
inline constexpr int kLanguageBox = 401;
inline constexpr int kTmdbKeyEdit = 402;
inline constexpr int kTmdbApiHostEdit = 403;
inline constexpr int kTmdbImageHostEdit = 404;
inline constexpr int kTestConnectionButton = 405;
inline constexpr int kTestConnectionResult = 406;

// Security page.
inline constexpr int kPasswordHeading = 901;
inline constexpr int kPasswordEdit = 902;
inline constexpr int kPasswordRepeatEdit = 903;
inline constexpr int kCurrentPasswordEdit = 904;  // shown while a password is stored
inline constexpr int kClearPasswordButton = 905;  // likewise; checked, the save removes it

}  // namespace cineshelf::settings_id
