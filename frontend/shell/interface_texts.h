// InterfaceTexts: every text of Orvel that differs by language, one slot
// each, filled once at start-up by one of the two installers. Code never
// picks a text by language itself; it reads the slot.
#pragma once
#include <cstddef>
#include <string>

namespace orvel {

inline constexpr size_t kToolbarTipCount = 13;
inline constexpr size_t kColumnTitleCount = 6;

struct InterfaceTexts {
  // Shown everywhere.
  const wchar_t* errorCaption;
  const wchar_t* notEnoughMemory;
  // Start-up.
  const wchar_t* addingConfirmationCaption;
  const wchar_t* notArchiveAddQuestion;
  const wchar_t* noSystemWorkDirectory;
  const wchar_t* cannotCreateWorkDirectory;
  const wchar_t* cannotInitializeWindows;
  // Settings.
  const wchar_t* registryKeyClass;
  // Member list.
  const wchar_t* cannotGetArchiveData;
  const wchar_t* archiveNotFound;
  const wchar_t* notAnArchive;
  const wchar_t* loadingArchives;
  const wchar_t* sortingList;
  const wchar_t* addingToListBox;
  const wchar_t* totalSize;
  const wchar_t* selectedSize;
  const wchar_t* fileCount;
  const wchar_t* selectedCount;
  // Main window.
  const wchar_t* cannotExitWhileRunning;
  const wchar_t* addDroppedFiles;
  const wchar_t* addingConfirmation;
  const wchar_t* settingAfterRestart;
  const wchar_t* setLanguage;
  const wchar_t* useToolbar;
  // Command-line builder.
  const wchar_t* processing;
  const wchar_t* deleteFilesQuestion;
  const wchar_t* deletingConfirmationCaption;
  const wchar_t* cannotCreateWorkFile;
  const wchar_t* cannotExtractFiles;
  const wchar_t* invalidPathQuestion;
  const wchar_t* invalidPathWarning;
  const wchar_t* invalidDirectory;
  const wchar_t* invalidDirectoryWarning;
  // Extracting.
  const wchar_t* archiveDirectoryButton;
  const wchar_t* defaultDirectoryButton;
  const wchar_t* extractDirectoryTitle;
  const wchar_t* extractingDirectory;
  const wchar_t* createDirectoryQuestion;
  const wchar_t* sfxDirectoryTitle;
  const wchar_t* writeProtectedArchive;
  const wchar_t* absolutePathQuestion;
  const wchar_t* changeInvalidPathQuestion;
  // Adding and creating.
  const wchar_t* newArchiveName;
  const wchar_t* allFilesFilter;
  const wchar_t* archiveFilterName;
  const wchar_t* filesSuffix;
  const wchar_t* sfxFilter;
  const wchar_t* previousFilter;
  const wchar_t* specifyAddingFiles;
  const wchar_t* openArchives;
  const wchar_t* specifyArchiveForAdding;
  const wchar_t* convertArchivesQuestion;
  const wchar_t* convertingConfirmation;
  const wchar_t* archiveWillBeDeleted;
  const wchar_t* deleteArchiveFile;
  const wchar_t* savingArchivesTitle;
  const wchar_t* savingArchives;
  const wchar_t* cannotSaveArchives;
  const wchar_t* writeProtectedFile;
  const wchar_t* notEnoughDiskSpace;
  const wchar_t* saveNewArchiveQuestion;
  const wchar_t* savingConfirmation;
  // Viewing and editing.
  const wchar_t* writeBackEditedFile;
  const wchar_t* editedAddQuestion;
  const wchar_t* savingEditedFile;
  const wchar_t* editedDeleteQuestion;
  const wchar_t* deletingConfirmation;
  const wchar_t* cannotExecute;
  const wchar_t* referenceFile;
  const wchar_t* executableMemberQuestion;
  const wchar_t* executableFileWarning;
  const wchar_t* dangerMemberQuestion;
  const wchar_t* dangerFileWarning;
  // Format settings.
  const wchar_t* setOptionTitle;
  const wchar_t* setBgaFile;
  // Library loading.
  const wchar_t* libraryCouldNotLoad;
  const wchar_t* libraryTooOld;
  const wchar_t* libraryCannotUse;
  const wchar_t* libraryRefused;
  // Result dialog titles.
  const wchar_t* listingArchives;
  const wchar_t* addingReport;
  const wchar_t* fileView;
  const wchar_t* extractingReport;
  const wchar_t* processingReport;
  // Version dialog.
  const wchar_t* requiresCommon;
  const wchar_t* archiverDlls;
  // Warnings of the Japanese interface only, and their caption (empty in English).
  const wchar_t* convertAllWarning;
  const wchar_t* skipSharedWarning;
  const wchar_t* moveFilesWarning;
  const wchar_t* sevenZipUtf8Warning;
  const wchar_t* warningCaption;
  // Lists.
  const wchar_t* toolbarTips[kToolbarTipCount];
  const char* toolbarTipsNarrow[kToolbarTipCount];
  const wchar_t* columnTitles[kColumnTitleCount];
  const char* columnTitlesNarrow[kColumnTitleCount];
  // Per-language resource names.
  const wchar_t* mainMenu;
  const wchar_t* getdir;
  const wchar_t* getdir2;
  const wchar_t* makeDirDlg;
  const wchar_t* getadd;
  const wchar_t* getadd2;
  const wchar_t* getaddl;
  const wchar_t* getarcmode;
  const wchar_t* selectSfx;
  const wchar_t* getfilename;
  const wchar_t* getfilename2;
  const wchar_t* setRerated;
  const wchar_t* exeDialog;
  const wchar_t* setDialog;
  const wchar_t* setSwDialog;
  const wchar_t* setLogDialog;
  const wchar_t* setPriority;
  const wchar_t* lzhSet;
  const wchar_t* cabSet;
  const wchar_t* zipSet;
  const wchar_t* sevenZipSet;
  const wchar_t* tarSet;
  const wchar_t* logDialog;
  const wchar_t* verDialog;
  const wchar_t* verDialog2;
};

const InterfaceTexts& texts();
// True after InstallJapaneseTexts.
bool japaneseTexts();
void InstallEnglishTexts();
void InstallJapaneseTexts();

// A text slot filled in: "%s" takes a wide string (as "%ls"), the other
// conversions as printf does.
std::wstring FormatText(const wchar_t* format, ...);

// The two complete sets, for checks of their slots.
const InterfaceTexts& englishTexts();
const InterfaceTexts& japaneseTextSet();

}  // namespace orvel
