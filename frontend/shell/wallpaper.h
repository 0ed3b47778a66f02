// The wallpaper command: the first selected picture member of the open
// archive becomes the desktop wallpaper; with nothing selected the wallpaper
// is removed.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace orvel {

inline constexpr int kCommandWallpaper = 231;

// What the member list hands over: the open archive (its driver current) and
// the member paths of the selected lines in list order; none selected: empty.
struct WallpaperSelection {
  std::wstring archivePath;
  std::vector<std::wstring> selectedMembers;
};

// The picture folder with a trailing '\': the user's pictures, else the
// Windows directory.
std::wstring WallpaperTargetFolder();
// The extraction command of one member into the target folder.
std::wstring QuickExtractCommand(const wchar_t* archivePath, const std::wstring& target, const std::wstring& member);
// True when the wallpaper was changed (or removed).
bool SetWallpaperFromList(HWND owner, const WallpaperSelection& selection);

}  // namespace orvel
