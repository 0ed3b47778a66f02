// MemberList: the one archive the window shows, its member chain and the
// listing through the current archiver driver.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/window/member_line.h"

namespace orvel {

// Open modes.
enum OpenMode : int { kOpenInteractive = 0, kOpenReload = 1, kOpenQuiet = 2 };
// Why an open failed.
enum OpenResult : int { kOpenOk = 0, kOpenNotFound = 1, kOpenNotArchive = 2, kOpenListingFailed = 3 };

struct MemberList {
  MemberChain chain;
  uint32_t memberCount = 0;
  uint64_t totalSize = 0;
  uint32_t pageStart = 0;
  uint32_t pageCount = 0;
  uint64_t largestSize = 0;
  uint16_t widestName = 0;
  bool multiTopLevel = false;
  Text topLevelReference;
  uint32_t pathFlags = 0;
  bool listedByQuery = false;
  bool noMembers = false;
  std::wstring filter = L"*.*";
  bool filterActive = false;
  uint64_t archiveSize = 0;
  std::wstring archivePath;
  bool archiveOpen = false;
  bool readOnly = false;
  int archiveType = -1;
  int openResult = kOpenOk;
  bool listingBusy = false;
  uint64_t selectedSize = 0;
  bool directMode = false;  // a direct run: nothing is listed or shown
};
MemberList& memberList();

inline constexpr uint16_t kNameColumnMinimum = 100;

// Registers the listing routines in the driver records' routine table.
void RegisterListingRoutines();

bool OpenArchiveList(const wchar_t* path, int mode);
bool CloseArchiveList(bool keepWatches);
bool ReloadArchiveList();

// The formatListing routines and the prescan.
bool ListArchiveMembers(const wchar_t* path);
bool ListUnzipArchive(const wchar_t* path);
bool ListArchiveByText(const wchar_t* path);
bool ListIshFile(const wchar_t* path);
bool PrescanArchive(const wchar_t* path);

void SortMemberList();
void FillListPage();
// Paging keys of the list box: true when the key changed the page.
bool ListPageKey(UINT key, bool control, int caret);
void HeaderSortClick(int column);
bool SetListFilter(const wchar_t* folder);
// The selected lines of the page in list order.
std::vector<std::wstring> SelectedListLines();
void UpdateSelectionTotals();
// The status bar's normal text from the totals.
void RefreshStatusTotals();

// The current sort order from the settings.
SortOrder CurrentSortOrder();

}  // namespace orvel
