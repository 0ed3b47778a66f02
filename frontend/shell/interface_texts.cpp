// The English and Japanese text sets. Both fill every slot, with the same
// placeholders in the same order; the four warnings of the Japanese
// interface are empty in English.
#include "frontend/shell/interface_texts.h"

#include <cstdarg>
#include <cwchar>

namespace orvel {
namespace {

constexpr InterfaceTexts kEnglish{
    .errorCaption = L"Orvel Error Report",
    .notEnoughMemory = L"Not enough memory.",
    .addingConfirmationCaption = L"Orvel Adding comfirmation",
    .notArchiveAddQuestion = L"\"%s\" is not archives.\r\nadd the file?",
    .noSystemWorkDirectory = L"Could not get system work directory.",
    .cannotCreateWorkDirectory = L"Could not create work directory.",
    .cannotInitializeWindows = L"Could not initialize windows.",
    .registryKeyClass = L"(standard)",
    .cannotGetArchiveData = L"Could not get data in archives.",
    .archiveNotFound = L"[%s]\r\nNot found archives.",
    .notAnArchive = L"[%s]\r\nThis file is not archives.",
    .loadingArchives = L"Loading archives...",
    .sortingList = L"Sorting list...",
    .addingToListBox = L"Adding to LISTBOX",
    .totalSize = L"file size  %s (%s) bytes",
    .selectedSize = L"select size  %s bytes",
    .fileCount = L"%d files",
    .selectedCount = L"select %d files",
    .cannotExitWhileRunning = L"archiver dll is running,\r\nso can not exit program.",
    .addDroppedFiles = L"Add drag&droped files?",
    .addingConfirmation = L"Adding confirmation",
    .settingAfterRestart = L"This setting will be put to use\r\nafter you restart Orvel.",
    .setLanguage = L"Set Language",
    .useToolbar = L"Use Toolbar",
    .processing = L"Processing...",
    .deleteFilesQuestion = L"Delete files?",
    .deletingConfirmationCaption = L"Deleting comfirmation",
    .cannotCreateWorkFile = L"Could not create work file.",
    .cannotExtractFiles = L"Could not extract files.",
    .invalidPathQuestion =
        L"This archive contains member(s) that has invalid path.\r\nDo you proceed with extracting?",
    .invalidPathWarning = L"Invalid path warning",
    .invalidDirectory = L"The specified directory is invalid.",
    .invalidDirectoryWarning = L"Invalid directory warning",
    .archiveDirectoryButton = L"Archive's Directory(&U)",
    .defaultDirectoryButton = L"Default Directory(&U)",
    .extractDirectoryTitle = L"Orvel Specify extracting directory",
    .extractingDirectory = L"extracting directory",
    .createDirectoryQuestion = L"  [%s]\r\nWrong directory.\r\nCreate directory?",
    .sfxDirectoryTitle = L"SFX Specify directory",
    .writeProtectedArchive = L"Can not process write protected archives.",
    .absolutePathQuestion =
        L"The Member(s) that has absolute path is contained the archive.\r\nAssume relative path?",
    .changeInvalidPathQuestion = L"[%s]\r\nInvalid path.  Change it?",
    .newArchiveName = L"NEWARC",
    .allFilesFilter = L"All files (*.*)|*.*|",
    .archiveFilterName = L"ARC",
    .filesSuffix = L" Files",
    .sfxFilter = L"SFX (*.exe)|*.exe;",
    .previousFilter = L"Previous|%s|",
    .specifyAddingFiles = L"Specify adding files",
    .openArchives = L"Open archives",
    .specifyArchiveForAdding = L"Specify archives for adding files.",
    .convertArchivesQuestion = L"Convert archives?",
    .convertingConfirmation = L"Converting Confirmation",
    .archiveWillBeDeleted = L"[%s]\r\nThe archive file will be deleted.  Proceed?",
    .deleteArchiveFile = L"Delete Archive file",
    .savingArchivesTitle = L"Saving archives.",
    .savingArchives = L"Saving archives...",
    .cannotSaveArchives = L"Could not save archives.\r\n  [%s]",
    .writeProtectedFile = L"Found write protected file.",
    .notEnoughDiskSpace = L"Not enough disk space.",
    .saveNewArchiveQuestion = L"Do not save new archives.\r\nSave archives?",
    .savingConfirmation = L"Saving confirmation",
    .writeBackEditedFile = L"Write back edited file...",
    .editedAddQuestion = L"[%s]\nThis file is updated.Add the file?",
    .savingEditedFile = L"saving edited file",
    .editedDeleteQuestion = L"[%s]\nThis file is updated.Delete the file?",
    .deletingConfirmation = L"Deleting confirmation",
    .cannotExecute = L"Could not execute.",
    .referenceFile = L"Reference file",
    .executableMemberQuestion = L"[%s]\r\nThe Member is a executable file.  Proceed?",
    .executableFileWarning = L"Executable file warning",
    .dangerMemberQuestion = L"[%s]\r\nThe Member is a danger file.  Proceed?",
    .dangerFileWarning = L"Danger file warning",
    .setOptionTitle = L"Set option (%s)",
    .setBgaFile = L"Set BgaFile",
    .libraryCouldNotLoad = L"\"%s\" This DLL could not load.\r\n   Error Code [%lu]",
    .libraryTooOld = L"\"%s Ver %d.%02d\" This DLL can not use.\nRequired Ver. %d.%02d.",
    .libraryCannotUse = L"\"%s\" This DLL can not use.",
    .libraryRefused = L"\"%s Ver. %d.%02d.%d.%d\"\nThis DLL was refused to use.",
    .listingArchives = L"Listing archives",
    .addingReport = L"Adding report",
    .fileView = L"File view",
    .extractingReport = L"Extracting report",
    .processingReport = L"Processing report",
    .requiresCommon = L"Orvel requires Common",
    .archiverDlls = L"Archiver DLLs",
    .convertAllWarning = L"",
    .skipSharedWarning = L"",
    .moveFilesWarning = L"",
    .sevenZipUtf8Warning = L"",
    .warningCaption = L"",
    .toolbarTips = {L"Create new archives.", L"Open archives.", L"Save archives.", L"View file.", L"Edit file.",
                    L"Extract files.", L"Add files.", L"Delete files.", L"Exit", L"Sort by name", L"Sort by extend",
                    L"Sort by time stamp", L"Select all"},
    .toolbarTipsNarrow = {"Create new archives.", "Open archives.", "Save archives.", "View file.", "Edit file.",
                          "Extract files.", "Add files.", "Delete files.", "Exit", "Sort by name", "Sort by extend",
                          "Sort by time stamp", "Select all"},
    .columnTitles = {L"Filename", L"Size", L"DateTime", L"ratio", L"method", L"Pathname"},
    .columnTitlesNarrow = {"Filename", "Size", "DateTime", "ratio", "method", "Pathname"},
    .mainMenu = L"MainMenu_E",
    .getdir = L"getdir_E",
    .getdir2 = L"getdir2_E",
    .makeDirDlg = L"MakeDirDlg_E",
    .getadd = L"getadd_E",
    .getadd2 = L"getadd2_E",
    .getaddl = L"getaddl_E",
    .getarcmode = L"getarcmode_E",
    .selectSfx = L"SelectSFX_E",
    .getfilename = L"getfilename_E",
    .getfilename2 = L"getfilename2_E",
    .setRerated = L"SetRerated_E",
    .exeDialog = L"ExeDialog_E",
    .setDialog = L"SetDialog_E",
    .setSwDialog = L"SetSWDialog_E",
    .setLogDialog = L"SetLogDialog_E",
    .setPriority = L"SetPriority_E",
    .lzhSet = L"LZHSet_E",
    .cabSet = L"CABSet_E",
    .zipSet = L"ZIPSet_E",
    .sevenZipSet = L"SevenZIPSet_E",
    .tarSet = L"TARSet_E",
    .logDialog = L"LogDialog_E",
    .verDialog = L"VerDialog_E",
    .verDialog2 = L"VerDialog2_E",
};

// The narrow Japanese copies are in the Japanese code page (932).
constexpr InterfaceTexts kJapanese{
    .errorCaption = L"Orvel エラー報告",
    .notEnoughMemory = L"メモリが足りません。",
    .addingConfirmationCaption = L"Orvel 追加の確認",
    .notArchiveAddQuestion = L"\"%s\" は書庫ではありません。\r\nこのファイルを書庫に追加しますか？",
    .noSystemWorkDirectory = L"システムの作業フォルダが見つかりません。",
    .cannotCreateWorkDirectory = L"作業フォルダを作成できません。",
    .cannotInitializeWindows = L"ウィンドウを初期化できません。",
    .registryKeyClass = L"(標準)",
    .cannotGetArchiveData = L"書庫の内容を取得できません。",
    .archiveNotFound = L"[%s]\r\n書庫が見つかりません。",
    .notAnArchive = L"[%s]\r\nこのファイルは書庫ではありません。",
    .loadingArchives = L"書庫を読み込んでいます...",
    .sortingList = L"一覧を並べ替えています...",
    .addingToListBox = L"一覧に追加しています",
    .totalSize = L"合計サイズ  %s (%s) バイト",
    .selectedSize = L"選択サイズ  %s バイト",
    .fileCount = L"%d ファイル",
    .selectedCount = L"%d ファイルを選択",
    .cannotExitWhileRunning = L"書庫ライブラリが動作中のため、\r\n終了できません。",
    .addDroppedFiles = L"ドロップされたファイルを追加しますか？",
    .addingConfirmation = L"追加の確認",
    .settingAfterRestart = L"この設定は Orvel を\r\n再起動した後に有効になります。",
    .setLanguage = L"言語の設定",
    .useToolbar = L"ツールバーの使用",
    .processing = L"処理中...",
    .deleteFilesQuestion = L"ファイルを削除しますか？",
    .deletingConfirmationCaption = L"削除の確認",
    .cannotCreateWorkFile = L"作業ファイルを作成できません。",
    .cannotExtractFiles = L"ファイルを解凍できません。",
    .invalidPathQuestion = L"この書庫には不正なパスの格納ファイルがあります。\r\n解凍を続けますか？",
    .invalidPathWarning = L"不正なパスの警告",
    .invalidDirectory = L"指定されたフォルダは不正です。",
    .invalidDirectoryWarning = L"不正なフォルダの警告",
    .archiveDirectoryButton = L"書庫のフォルダ(&U)",
    .defaultDirectoryButton = L"既定のフォルダ(&U)",
    .extractDirectoryTitle = L"Orvel 解凍先の指定",
    .extractingDirectory = L"解凍先フォルダ",
    .createDirectoryQuestion = L"  [%s]\r\nフォルダがありません。\r\n作成しますか？",
    .sfxDirectoryTitle = L"自己解凍書庫の作成先の指定",
    .writeProtectedArchive = L"書き込み禁止の書庫は処理できません。",
    .absolutePathQuestion = L"絶対パスの格納ファイルが書庫にあります。\r\n相対パスとして扱いますか？",
    .changeInvalidPathQuestion = L"[%s]\r\n不正なパスです。変更しますか？",
    .newArchiveName = L"新しい書庫",
    .allFilesFilter = L"すべてのファイル (*.*)|*.*|",
    .archiveFilterName = L"書庫",
    .filesSuffix = L" ファイル",
    .sfxFilter = L"自己解凍書庫 (*.exe)|*.exe;",
    .previousFilter = L"前回の指定|%s|",
    .specifyAddingFiles = L"追加するファイルの指定",
    .openArchives = L"書庫を開く",
    .specifyArchiveForAdding = L"ファイルを追加する書庫の指定",
    .convertArchivesQuestion = L"書庫を変換しますか？",
    .convertingConfirmation = L"変換の確認",
    .archiveWillBeDeleted = L"[%s]\r\n書庫ファイルを削除します。よろしいですか？",
    .deleteArchiveFile = L"書庫ファイルの削除",
    .savingArchivesTitle = L"書庫の保存",
    .savingArchives = L"書庫を保存しています...",
    .cannotSaveArchives = L"書庫を保存できません。\r\n  [%s]",
    .writeProtectedFile = L"書き込み禁止のファイルがあります。",
    .notEnoughDiskSpace = L"ディスクの空きが足りません。",
    .saveNewArchiveQuestion = L"新しい書庫が保存されていません。\r\n保存しますか？",
    .savingConfirmation = L"保存の確認",
    .writeBackEditedFile = L"編集したファイルを書き戻しています...",
    .editedAddQuestion = L"[%s]\nこのファイルは更新されました。書庫に追加しますか？",
    .savingEditedFile = L"編集したファイルの保存",
    .editedDeleteQuestion = L"[%s]\nこのファイルは更新されました。削除しますか？",
    .deletingConfirmation = L"削除の確認",
    .cannotExecute = L"実行できません。",
    .referenceFile = L"参照するファイル",
    .executableMemberQuestion = L"[%s]\r\nこの格納ファイルは実行ファイルです。続けますか？",
    .executableFileWarning = L"実行ファイルの警告",
    .dangerMemberQuestion = L"[%s]\r\nこの格納ファイルは危険なファイルです。続けますか？",
    .dangerFileWarning = L"危険なファイルの警告",
    .setOptionTitle = L"オプションの設定 (%s)",
    .setBgaFile = L"BGA ファイルの設定",
    .libraryCouldNotLoad = L"\"%s\" このライブラリを読み込めません。\r\n   エラーコード [%lu]",
    .libraryTooOld = L"\"%s Ver %d.%02d\" このライブラリは使えません。\n必要なバージョン %d.%02d.",
    .libraryCannotUse = L"\"%s\" このライブラリは使えません。",
    .libraryRefused = L"\"%s Ver. %d.%02d.%d.%d\"\nこのライブラリの使用を見合わせました。",
    .listingArchives = L"書庫の一覧",
    .addingReport = L"追加の報告",
    .fileView = L"ファイルの表示",
    .extractingReport = L"解凍の報告",
    .processingReport = L"処理の報告",
    .requiresCommon = L"Orvel には共通の",
    .archiverDlls = L"書庫ライブラリが必要です",
    .convertAllWarning = L"この設定で作った自己解凍書庫 (WinSFX32 の種類を除く) から取り出したファイルは、"
                         L"MS-DOS で削除できないことがあります。\r\n有効にしますか？",
    .skipSharedWarning = L"この設定では、追加の時に開けないファイルはエラーにならずに飛ばされるため、"
                         L"書庫に入らないファイルが出ることがあります。\r\n有効にしますか？",
    .moveFilesWarning = L"指定したファイルは、格納されたかどうかにかかわらずすべて削除されます。\r\n"
                        L"有効にしますか？",
    .sevenZipUtf8Warning = L"UTF-8 モードではレスポンスファイルを使わないため、"
                           L"一度に扱えるファイルの数に限りがあります。",
    .warningCaption = L"確認",
    .toolbarTips = {L"新しい書庫を作ります。", L"書庫を開きます。", L"書庫を保存します。", L"ファイルを表示します。",
                    L"ファイルを編集します。", L"ファイルを解凍します。", L"ファイルを追加します。",
                    L"ファイルを削除します。", L"終了", L"名前順", L"拡張子順", L"日時順", L"すべて選択"},
    .toolbarTipsNarrow = {"\x90\x56\x82\xb5\x82\xa2\x8f\x91\x8c\xc9\x82\xf0\x8d\xec\x82\xe8\x82\xdc\x82\xb7\x81\x42", "\x8f\x91\x8c\xc9\x82\xf0\x8a\x4a\x82\xab\x82\xdc\x82\xb7\x81\x42", "\x8f\x91\x8c\xc9\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb7\x81\x42", "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\x81\x42", "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x95\xd2\x8f\x57\x82\xb5\x82\xdc\x82\xb7\x81\x42", "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x89\xf0\x93\x80\x82\xb5\x82\xdc\x82\xb7\x81\x42", "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x92\xc7\x89\xc1\x82\xb5\x82\xdc\x82\xb7\x81\x42", "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xb5\x82\xdc\x82\xb7\x81\x42", "\x8f\x49\x97\xb9", "\x96\xbc\x91\x4f\x8f\x87", "\x8a\x67\x92\xa3\x8e\x71\x8f\x87", "\x93\xfa\x8e\x9e\x8f\x87", "\x82\xb7\x82\xd7\x82\xc4\x91\x49\x91\xf0"},
    .columnTitles = {L"ファイル名", L"サイズ", L"日時", L"ratio", L"方式", L"パス名"},
    .columnTitlesNarrow = {"\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc", "\x83\x54\x83\x43\x83\x59", "\x93\xfa\x8e\x9e", "ratio", "\x95\xfb\x8e\xae", "\x83\x70\x83\x58\x96\xbc"},
    .mainMenu = L"MainMenu_J",
    .getdir = L"getdir_J",
    .getdir2 = L"getdir2_J",
    .makeDirDlg = L"MakeDirDlg_J",
    .getadd = L"getadd_J",
    .getadd2 = L"getadd2_J",
    .getaddl = L"getaddl_J",
    .getarcmode = L"getarcmode_J",
    .selectSfx = L"SelectSFX_J",
    .getfilename = L"getfilename_J",
    .getfilename2 = L"getfilename2_J",
    .setRerated = L"SetRerated_J",
    .exeDialog = L"ExeDialog_J",
    .setDialog = L"SetDialog_J",
    .setSwDialog = L"SetSWDialog_J",
    .setLogDialog = L"SetLogDialog_J",
    .setPriority = L"SetPriority_J",
    .lzhSet = L"LZHSet_J",
    .cabSet = L"CABSet_J",
    .zipSet = L"ZIPSet_J",
    .sevenZipSet = L"SevenZIPSet_J",
    .tarSet = L"TARSet_J",
    .logDialog = L"LogDialog_J",
    .verDialog = L"VerDialog_J",
    .verDialog2 = L"VerDialog2_J",
};

// The pointer and the flag describe one choice and have to agree. Both install functions therefore
// assign the whole structure and don't touch one field alone; a new way of switching should do the
// same, or texts and character set would belong to different languages.
struct TextState {
  // Points to one of the two constants, which last as long as the program, so nothing is owned or
  // freed here. Starting on English means texts() has a valid target even before an install
  // function has run.
  const InterfaceTexts* current = &kEnglish;
  // Kept beside the pointer for code that must act on the language itself and not just show a
  // text, such as the choice of a font's character set.
  bool japanese = false;
};

// A local static is built on first use, so the texts can be asked for from another file's static
// initializers whatever the order in which those run. Reading and switching take no lock, so a
// switch must not run while another thread asks for texts.
TextState& state() {
  static TextState s;
  return s;
}

}  // namespace

// The reference leads straight to the constant set and not to the state. One kept across a
// language switch stays valid but still shows the former language, so ask again after a switch
// instead of storing it.
const InterfaceTexts& texts() { return *state().current; }
// PrepareDialogFont reads this to give the fixed-pitch font the Shift-JIS character set. That font
// isn't rebuilt by an install function, so after a switch PrepareDialogFont has to run again for
// the new character set to apply.
bool japaneseTexts() { return state().japanese; }
// Changes just what later calls of texts() return; strings already copied into windows or menus
// stay as they are until their owners set them again. Calling it twice does no harm.
void InstallEnglishTexts() { state() = {&kEnglish, false}; }
// The same switch for the other set. The flag is written out here and not derived from the
// pointer, so the two values in the braces must be changed together.
void InstallJapaneseTexts() { state() = {&kJapanese, true}; }
// Works in two steps: it rewrites the format so that "%s" means a wide string, then prints into a
// buffer that grows until the result fits. The arguments must match the placeholders in number,
// order and type, as nothing checks them: a string is passed as const wchar_t*, so a std::wstring
// needs c_str(). For libraryTooOld, the values 1 and 5 for "%d.%02d" give "1.05". An empty result
// can mean failure as well as an empty text.
std::wstring FormatText(const wchar_t* format, ...) {
  std::wstring wide;
  // Copies the format character by character and stops at each percent sign to look at its
  // conversion. Flags, width and precision are copied as they stand, so "%02d" comes out
  // unchanged. The test of p[1] before the search in that inner loop is needed because wcschr also
  // finds the terminating zero; without it the scan would run past the end of a format that stops
  // after a percent sign.
  for (const wchar_t* p = format; *p; ++p) {
    wide += *p;
    if (*p != L'%') continue;
    // Both characters of "%%" are taken at once. Otherwise the second one would be seen as the
    // start of a new conversion, and in "100%%s" the letter after it would wrongly get a length
    // mark.
    if (p[1] == L'%') {
      wide += *++p;
      continue;
    }
    while (p[1] && std::wcschr(L"0123456789.-+ #", p[1])) wide += *++p;
    // In the standard wide printf functions a plain "%s" means a narrow string, while the
    // Microsoft runtime takes it as wide; "%ls" is wide in both. So "[%s]" becomes "[%ls]" and
    // "%-8s" becomes "%-8ls". A conversion that already has a length, such as "%lu" or "%ls",
    // doesn't show an s at this point and is left alone.
    if (p[1] == L's') wide += L'l';
  }
  // Enough for typical messages in one try: 255 characters and the terminator. Longer ones, such
  // as those with a long path, go round the loop again.
  std::wstring out(256, L'\0');
  for (;;) {
    va_list args;
    // The list is started afresh for each try, because vswprintf uses it up; a second try with the
    // same list would read beyond the arguments. Each start is paired with its own va_end before
    // the result is looked at.
    va_start(args, format);
    int n = std::vswprintf(out.data(), out.size(), wide.c_str(), args);
    va_end(args);
    // The count leaves out the terminator, so the resize cuts the buffer to exactly the printed
    // text. A message of 255 characters fits the first buffer; one of 256 has no room for the
    // terminator and needs the next size.
    if (n >= 0) {
      out.resize(static_cast<size_t>(n));
      return out;
    }
    // A negative result doesn't tell a short buffer from a conversion that can't succeed, so both
    // lead to a larger buffer and this limit ends the second case. The sizes run 256, 1024, 4096
    // and so on; 1048576 isn't above the limit, so one last try is made with 4194304 characters
    // before the empty string is returned.
    if (out.size() > 1 << 20) return std::wstring();
    out.resize(out.size() * 4);
  }
}

// Gives the English set whatever is installed, for code that needs a given language or both sets
// side by side. It neither reads nor changes the state.
const InterfaceTexts& englishTexts() { return kEnglish; }
// The counterpart for Japanese. Unlike japaneseTexts(), which tells whether that language is in
// use, this returns the set itself and says nothing about the current choice.
const InterfaceTexts& japaneseTextSet() { return kJapanese; }

}  // namespace orvel
