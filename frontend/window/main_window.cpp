// The main window: toolbar, select-all strip, list window and status bar;
// the title shows the open archive ("No File" before one is open). Each
// message goes to one named handler, each command through the command table
// to the handler of its action.
#include "frontend/window/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <array>
#include <initializer_list>
#include <cwchar>
#include <string>
#include <vector>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/version_dialog.h"
#include "frontend/shell/window_placement.h"
#include "frontend/shell/wallpaper.h"
#include "frontend/window/archive_commands.h"
#include "frontend/window/command_table.h"
#include "frontend/window/drop_rule.h"
#include "frontend/window/help_file.h"
#include "frontend/window/list_window.h"
#include "frontend/window/main_layout.h"
#include "frontend/window/member_list.h"
#include "frontend/window/menu_update.h"
#include "frontend/window/recent_menu.h"
#include "frontend/window/recent_menu_win32.h"
#include "frontend/window/select_all_strip.h"
#include "frontend/window/status_view.h"
#include "frontend/window/toolbar.h"
#include "frontend/window/toolbar_buttons.h"
#include "frontend/window/toolbar_tips.h"
#include "frontend/window/window_title.h"

namespace orvel {
namespace {

// Posted by the list so that the member opens outside its notification.
constexpr UINT kOpenMemberMessage = WM_APP + 0x4F;

// One record for the program's single main window. OnCreate fills most of it and OnDestroy clears
// the handles again. A null window means that no main window is there: Relayout, RefreshMenuStates
// and SetArchiveTitle then return at once, so they may be called before creation and after
// destruction.
struct MainWindowState {
  HWND window = nullptr;
  HINSTANCE instance = nullptr;
  HMODULE resources = nullptr;  // bitmaps of the toolbar and the sort arrows
  HACCEL accelerators = nullptr;
  // children.status points at the status member below, so OnDestroy resets the two together.
  MainChildren children;
  StatusBar status;
  CommonToolbar common;
  // Stays empty with own controls or with COMCTL32 below 4.70. The list window is only lent the
  // handle, so it is released in OnDestroy.
  UniqueImageList sortArrows;
  // Windows given a font by WM_SETFONT do not own it, so this object has to outlive their use of
  // it.
  GdiObject<HFONT> listFont;
  bool commonControls = false;  // fixed when the window is made; "UseToolbar" counts from the next run
  // Nesting depth of EnterBusy and LeaveBusy; the window is disabled while it is above zero.
  int busy = 0;
  // Zero until RegisterFileOpenMessage has run; MainWindProc tests for that before it compares.
  UINT fileOpenMessage = 0;
};

// Made on the first call, so setters such as SetWindowResources work before there is a window.
MainWindowState& S() {
  static MainWindowState s;
  return s;
}

// RegisterWindowMessageW gives every process that registers this same string the same number, so
// both sides must spell it alike.
constexpr wchar_t kFileOpenMessageName[] = L"ORVELFILEOPEN";
constexpr wchar_t kSharedBlockName[] = L"OrvelmemFile";

// Without a separate resource module the bitmaps come from the program itself; instance is set in
// OnCreate before the first use there.
HINSTANCE Resources() { return S().resources ? S().resources : S().instance; }
// The outer window with header and list; the list box inside it is what ListBox() returns.
HWND ListWindow() { return S().children.list; }

bool UseCommonControls() { return S().commonControls; }

// major * 100 + minor of COMCTL32, 400 when it does not say.
int CommonControlsVersion() {
  // Laid out as the shell's DLLVERSIONINFO. DllGetVersion checks the size member, so it is filled
  // in before the call.
  struct VersionInfo {
    DWORD size, major, minor, build, platform;
  };
  using GetVersionFn = HRESULT(CALLBACK*)(VersionInfo*);
  HMODULE comctl = systemLibraries().comctl32;
  auto get = comctl ? reinterpret_cast<GetVersionFn>(reinterpret_cast<void (*)()>(GetProcAddress(comctl, "DllGetVersion")))
                    : nullptr;
  VersionInfo v{sizeof(VersionInfo), 0, 0, 0, 0};
  // Early COMCTL32 versions have no DllGetVersion, so a missing export and a failed call both
  // count as 4.00.
  if (!get || FAILED(get(&v))) return 400;
  // Version 4.71 gives 471 and 5.82 gives 582, so versions compare as plain numbers, as OnCreate
  // does with 470.
  return static_cast<int>(v.major * 100 + v.minor);
}

int StripWidthNow() { return settings().largeButton ? 17 : 14; }

// The list font: the stored face over the default GUI font (the Japanese
// interface font in the Japanese interface, so that Japanese names show).
HFONT CreateListFont() {
  const OrvelSettings& s = settings();
  HGDIOBJ base = japaneseTexts() ? static_cast<HGDIOBJ>(InterfaceFont()) : GetStockObject(DEFAULT_GUI_FONT);
  LOGFONTW lf{};
  // GetObjectW returns the number of bytes it stored. Anything but the full size leaves no usable
  // base font, and the description is then built from the settings alone.
  if (GetObjectW(base, sizeof lf, &lf) != sizeof lf) {
    lf = LOGFONTW{};
    lf.lfHeight = s.fontHeight;
    lf.lfWeight = s.fontWeight;
    lf.lfItalic = static_cast<BYTE>(s.fontItalic != 0);
    lf.lfCharSet = DEFAULT_CHARSET;
    // The cleared structure keeps its last element zero, so a name cut at 31 characters still ends
    // properly.
    wcsncpy(lf.lfFaceName, s.fontFaceName, LF_FACESIZE - 1);
  } else if (s.fontFaceName[0]) {
    wcsncpy(lf.lfFaceName, s.fontFaceName, LF_FACESIZE - 1);
    // Height -9, weight 400 and italic 0 count as not chosen and leave the base font's value. With
    // a stored face, height -9 and weight 700, only the face and the weight replace those of the
    // base.
    if (s.fontHeight != -9) lf.lfHeight = s.fontHeight;
    if (s.fontWeight != 400) lf.lfWeight = s.fontWeight;
    if (s.fontItalic != 0) lf.lfItalic = 1;
  }
  // Null on failure; ListFont() then answers with the default GUI font.
  return CreateFontIndirectW(&lf);
}

// Makes the toolbar but does not place it or set its button states: callers follow with Relayout
// and RefreshMenuStates. An existing toolbar has to go through DestroyToolbar first, since the
// handles here are simply overwritten.
void CreateToolbar(HWND window) {
  MainWindowState& st = S();
  const PlatformInfo& p = platformInfo();
  bool large = settings().largeButton != 0;
  ToolbarOptions options{large, p.windowsXpOrLater, p.vistaOrLater, Resources()};
  MainChildren& c = st.children;
  if (UseCommonControls()) {
    st.common = CreateCommonToolbar(window, st.instance, options, CommonControlsVersion());
    c.rebar = st.common.rebar;
    c.toolbar = st.common.toolbar;
    // DestroyToolbar and OnDestroy go by this flag to choose how the toolbar is taken down.
    c.ownToolbar = false;
  } else {
    c.rebar = nullptr;
    c.toolbar = CreateOwnToolbar(window, st.instance, options);
    c.ownToolbar = true;
  }
  // Worked out again with each toolbar, because the height depends on the "LargeButton" setting as
  // well as on the kind of toolbar.
  c.buttonHeight = ToolbarButtonSizeFor(large, UseCommonControls(), p.vistaOrLater).height;
}

void DestroyToolbar() {
  MainChildren& c = S().children;
  if (c.ownToolbar) {
    if (c.toolbar) DestroyWindow(c.toolbar);
  } else {
    DestroyCommonToolbar(S().common);
  }
  // Cleared so that nothing sends messages to a destroyed window before CreateToolbar fills them
  // in again.
  c.toolbar = c.rebar = nullptr;
}

// Copies the view settings into the child record and then places everything. Callers therefore
// change only the setting and call this; writing toolbarShown or statusShown directly would be
// undone here.
void Relayout() {
  if (!S().window) return;
  MainChildren& c = S().children;
  c.toolbarShown = settings().viewToolbar != 0;
  c.statusShown = settings().viewStatusbar != 0;
  c.stripWidth = StripWidthNow();
  LayoutChildren(S().window, c);
}

// LB_GETSELCOUNT answers LB_ERR, which is negative, when it cannot count; that and a missing list
// box both give 0.
int SelectedCount() {
  HWND box = ListBox();
  LRESULT n = box ? SendMessageW(box, LB_GETSELCOUNT, 0, 0) : 0;
  return n > 0 ? static_cast<int>(n) : 0;
}

// --- Command handlers, one per action.

void OnExitCommand(HWND window, const CommandEntry&) { PostMessageW(window, WM_CLOSE, 0, 0); }

void OnCloseCommand(HWND window, const CommandEntry&) {
  // A refusal ends the command before anything has changed.
  if (!LeaveShownArchive(window)) return;
  CloseArchiveList(false);
  memberList().archivePath.clear();
  memberList().noMembers = true;
  // The path and flags are settled first, because the menu states are computed from memberList().
  RefreshStatusTotals();
  RefreshMenuStates();
}

void OnRecentCommand(HWND window, const CommandEntry& entry) {
  const RecentList& list = recentLists().archives;
  // The command id holds the position: kRecentFirst + 2 means entry 2. An id below kRecentFirst
  // would wrap to a huge index and fail the range test.
  size_t index = entry.id - kRecentFirst;
  // LeaveShownArchive stands last so that a stale or empty entry does not make the shown archive
  // go.
  if (index >= list.size() || list[index].empty() || !LeaveShownArchive(window)) return;
  // Copied because list refers to the live recent list, and the path should not depend on it while
  // the archive opens.
  std::wstring path = list[index];
  // The path recorded in memberList() goes into the recent list, not the entry that was clicked,
  // and only after a successful opening.
  if (OpenArchiveList(path.c_str(), kOpenInteractive)) AddArchiveToRecentList(memberList().archivePath);
}

void OnSelectAllCommand(HWND, const CommandEntry&) {
  if (ListWindow()) ToggleSelectAll(ListWindow());
}

// Sort menu and buttons: the key choices run the key's toggle, reverse and
// ignore-path flip their flags; the list is sorted again after a change.
void OnSortCommand(HWND, const CommandEntry& entry) {
  if (IsBusy()) return;
  OrvelSettings& s = settings();
  // A working copy; the settings are written only when the command really changed something.
  SortOrder order = CurrentSortOrder();
  bool changed;
  // The entry is recognised by the pointer to the settings member it stands for, not by its
  // command id.
  if (entry.setting == &MenuSettings::reverseSort) {
    order.reverse = !order.reverse;
    changed = true;
  } else if (entry.setting == &MenuSettings::ignorePathSort) {
    order.ignorePath = !order.ignorePath;
    changed = true;
  } else if (entry.argument == kSortNone) {
    changed = DontSortCommand(&order);
  } else if (entry.action == CommandAction::kSortButton && order.key == entry.argument) {
    order.key = kSortNone;  // a pressed button's toggle lets it up
    changed = true;
  } else {
    // Reached by the menu's key choices and by a button whose key is not the current one. The
    // return value says whether the order changed.
    changed = SortByCommand(entry.argument, &order);
  }
  if (!changed) return;
  // Stored before the refresh, since RefreshMenuStates draws the header's sort marks from these
  // settings.
  s.sort = order.key;
  s.reverseSort = order.reverse;
  s.ignorePathSort = order.ignorePath;
  SortMemberList();
  RefreshMenuStates();
}

void OnWallPaperCommand(HWND window, const CommandEntry&) {
  // With no archive open the selection stays empty and the call is still made.
  WallpaperSelection selection;
  if (memberList().archiveOpen) {
    selection.archivePath = memberList().archivePath;
    selection.selectedMembers = SelectedMembers();
  }
  // Disables the main window for the duration, so no second command can start from it by mouse or
  // keyboard.
  EnterBusy();
  SetWallpaperFromList(window, selection);
  LeaveBusy();
  // Focus goes back only after LeaveBusy, when the main window is enabled again.
  if (HWND box = ListBox()) SetFocus(box);
}

void OnVersionCommand(HWND window, const CommandEntry&) {
  ShowVersionDialog(window);
  if (HWND box = ListBox()) SetFocus(box);
}

// The compiled help goes through the HTML help library, looked up when first used.
using HtmlHelpFn = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
// Command numbers of the HTML Help API, spelled out here because the library is bound at run time.
constexpr UINT kHhDisplayTopic = 0x0000, kHhTpHelpWmHelp = 0x0011, kHhCloseAll = 0x0012;

// The lookup runs once and its result is kept, a failed one too, so a missing library is not
// searched for again. The library stays loaded because the pointer is used for the rest of the
// run.
HtmlHelpFn HtmlHelpFunction() {
  static HtmlHelpFn fn = [] {
    HMODULE library = LoadLibraryW(L"hhctrl.ocx");
    return library ? reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpW")))
                   : nullptr;
  }();
  return fn;
}

// Asked anew at each use, so a change of "UseHtmlHelp" takes effect with the next help call.
bool CompiledHelpInUse() { return UsesCompiledHelp(HtmlHelpSupportOf(platformInfo()), settings().useHtmlHelp != 0); }

std::wstring HelpFileInUse(bool compiled) {
  wchar_t program[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return HelpFilePath(program, compiled);
}

// When compiled help is chosen but the library or its entry point cannot be found, the command
// does nothing.
void OnHelpCommand(HWND window, const CommandEntry&) {
  const bool compiled = CompiledHelpInUse();
  const std::wstring file = HelpFileInUse(compiled);
  if (!compiled) {
    WinHelpW(window, file.c_str(), HELP_FINDER, 0);
  } else if (HtmlHelpFn help = HtmlHelpFunction()) {
    help(window, file.c_str(), kHhDisplayTopic, 0);
  }
}

// After a slot was probed again the shown archive's driver is chosen anew
// (the probe unloads the libraries when it was the slot shown).
void ReselectShownDriver(int shown) {
  // shown is the slot noted before the probe, negative when there was none. A driver that is still
  // set was not touched by the probe and is kept.
  if (shown >= 0 && !driverState().currentDriver) SelectDriver(shown);
  RefreshMenuStates();
}

// A setting that changes which library serves a slot or how it is driven.
void ReprobeSlots(std::initializer_list<int> slots) {
  // Read before the loop, because probing can drop the current driver and its slot with it.
  const int shown = driverState().currentSlot;
  for (int slot : slots) ReprobeSlot(slot);
  ReselectShownDriver(shown);
}

void OnIgnoreLibraryCommand(HWND, const CommandEntry& entry) {
  // Noted before the toggle for the same reason as in ReprobeSlots.
  const int shown = driverState().currentSlot;
  if (ToggleIgnoreSetting(entry.id)) ReselectShownDriver(shown);
}

void OnUse7ZipForZipCommand(HWND, const CommandEntry& entry) {
  // The setting is flipped first, so that the probe already sees the new value.
  ToggleCommandSetting(entry, settings());
  ReprobeSlots({kSlotZip});
}

void OnUse7ZipUtf8Command(HWND window, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  // Shown only when the toggle has just turned the setting on. It merely informs: the setting
  // stays and the slots are probed whatever the user does.
  if (settings().use7ZipUtf8 && japaneseTexts())
    MessageBoxW(window, texts().sevenZipUtf8Warning, texts().warningCaption, MB_OK | MB_ICONEXCLAMATION);
  // Both slots are probed, since the 7-Zip library can serve ZIP as well.
  ReprobeSlots({kSlot7z, kSlotZip});
}

void OnUseUnlhaUtf8Command(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  ReprobeSlots({kSlotLzh});
}

// Turning it on in the Japanese interface asks first; No leaves it off.
void OnShareSkipCommand(HWND window, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  // The setting already holds its new value here. Going from 0 to 1 asks, and any answer but Yes
  // puts it back to 0; going from 1 to 0 fails the first test and asks nothing.
  if (settings().shareErrorFileSkip && japaneseTexts() &&
      MessageBoxW(window, texts().skipSharedWarning, texts().warningCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    settings().shareErrorFileSkip = 0;
  RefreshMenuStates();
}

void OnToggleCommand(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  RefreshMenuStates();
}

// "to Add files' directory" and "to DeskTop": turning one on turns the other off.
void OnNewArchivePlaceCommand(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  OrvelSettings& s = settings();
  if (entry.setting == &MenuSettings::createToDesktop) {
    // Only the lowest bit stands for "to Add files' directory"; the others are kept, so 0x03
    // becomes 0x02.
    if (s.createToDesktop) s.viewArcDirMode &= ~0x01;
  } else if (s.viewArcDirMode & 0x01) {
    // Runs only if the toggle has set the bit. Turning it off leaves createToDesktop alone, so
    // both choices can be off together.
    s.createToDesktop = 0;
  }
  RefreshMenuStates();
}

void OnViewToggleCommand(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  Relayout();
  RefreshMenuStates();
}

void OnInstanceModeCommand(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  // After the toggle, so that the new value is what gets stored.
  SaveInstanceMode();
  RefreshMenuStates();
}

void OnLargeButtonCommand(HWND window, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  // The button size is an option given at creation, so a change needs a new toolbar. The order
  // matters: destroy, create, place, and last the states, which a fresh toolbar does not have yet.
  DestroyToolbar();
  CreateToolbar(window);
  Relayout();
  RefreshMenuStates();
}

void OnNoHistoryCommand(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  RefreshMenuStates();
  // The recent entries depend on "NoArcHistory", which RebuildRecentMenu reads from the settings
  // just changed.
  RebuildRecentMenu();
}

// Settings that count from the next run: stored, and the restart notice.
void OnRestartSettingCommand(HWND window, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  RefreshMenuStates();
  // Two actions are bound to this handler, so whatever is not the language is the toolbar setting.
  const wchar_t* caption = entry.action == CommandAction::kLanguage ? texts().setLanguage : texts().useToolbar;
  MessageBoxW(window, texts().settingAfterRestart, caption, MB_OK | MB_ICONINFORMATION);
}

// The type for new archives; with no archive shown it is also the current one.
void OnSelectTypeCommand(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  // With an archive open the test stops before SelectDriver, so the driver in use is not exchanged
  // under it. The type is taken over only when its driver could be selected.
  if (!memberList().archiveOpen && SelectDriver(entry.argument)) memberList().archiveType = entry.argument;
  RefreshMenuStates();
}

void OnViewDirectoryCommand(HWND, const CommandEntry& entry) {
  ToggleCommandSetting(entry, settings());
  // The lines already listed were built with the old setting, so the archive is listed again.
  if (memberList().archiveOpen) ReloadArchiveList();
  RefreshMenuStates();
}

void OnFolderFilterCommand(HWND, const CommandEntry&) {
  // Takes the same route as a click on header column 6.
  if (memberList().archiveOpen) HeaderSortClick(6);
}

// A list font chosen by the user: the list, its header and the status bar
// take it, and it is stored at the end of the run.
void OnSelectFontCommand(HWND window, const CommandEntry&) {
  LOGFONTW lf{};
  // The font in use is the dialog's starting choice, by way of CF_INITTOLOGFONTSTRUCT.
  GetObjectW(ListFont(), sizeof lf, &lf);
  CHOOSEFONTW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = window;
  request.lpLogFont = &lf;
  request.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  BOOL chosen = ChooseFontW(&request);
  if (chosen) {
    // If the dialog is cancelled or the font cannot be made, both the old font and the stored
    // settings stay as they were.
    if (HFONT font = CreateFontIndirectW(&lf)) {
      MainWindowState& st = S();
      GdiObject<HFONT> old(st.listFont.release());  // deleted once the windows have the new one
      // release() has already emptied listFont, so this deletes nothing; the former font lives in
      // old until the end of the block.
      st.listFont.reset(font);
      if (ListWindow()) SetListFont(ListWindow(), font);
      if (st.status.bar) SendMessageW(st.status.bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      OrvelSettings& s = settings();
      wcsncpy(s.fontFaceName, lf.lfFaceName, kFontFaceChars - 1);
      // wcsncpy writes no terminator when the name fills the space, so the last element is set by
      // hand.
      s.fontFaceName[kFontFaceChars - 1] = 0;
      s.fontHeight = lf.lfHeight;
      s.fontWeight = lf.lfWeight;
      s.fontItalic = lf.lfItalic;
      // The height of the status bar and the list can depend on the font, so the children are
      // placed again.
      Relayout();
      RefreshStatusTotals();
    }
  }
  if (HWND box = ListBox()) SetFocus(box);
}

// The handlers there are; an action without one is grayed in menu and toolbar.
std::array<CommandHandler, static_cast<size_t>(CommandAction::kActionCount)> MakeHandlers() {
  // The braces make every entry null, so an action not set below counts as having no handler.
  std::array<CommandHandler, static_cast<size_t>(CommandAction::kActionCount)> h{};
  auto set = [&](CommandAction a, CommandHandler f) { h[static_cast<size_t>(a)] = f; };
  set(CommandAction::kExit, OnExitCommand);
  set(CommandAction::kClose, OnCloseCommand);
  set(CommandAction::kRecent, OnRecentCommand);
  set(CommandAction::kSelectAll, OnSelectAllCommand);
  set(CommandAction::kSortMenu, OnSortCommand);
  set(CommandAction::kSortButton, OnSortCommand);
  set(CommandAction::kWallPaper, OnWallPaperCommand);
  set(CommandAction::kVersion, OnVersionCommand);
  set(CommandAction::kPlainToggle, OnToggleCommand);
  set(CommandAction::kMakeDirFlag, OnToggleCommand);
  set(CommandAction::kMeltDirMode, OnToggleCommand);
  set(CommandAction::kDialogType, OnToggleCommand);
  set(CommandAction::kAbsolutePath, OnToggleCommand);
  set(CommandAction::kDummyOpenMode, OnToggleCommand);
  set(CommandAction::kNewArchivePlace, OnNewArchivePlaceCommand);
  set(CommandAction::kMembersName, OnToggleCommand);
  set(CommandAction::kInstanceMode, OnInstanceModeCommand);
  set(CommandAction::kViewToolbar, OnViewToggleCommand);
  set(CommandAction::kViewStatusbar, OnViewToggleCommand);
  set(CommandAction::kLargeButton, OnLargeButtonCommand);
  set(CommandAction::kNoHistory, OnNoHistoryCommand);
  set(CommandAction::kLanguage, OnRestartSettingCommand);
  set(CommandAction::kCommonControls, OnRestartSettingCommand);
  set(CommandAction::kSelectType, OnSelectTypeCommand);
  set(CommandAction::kFolderFilter, OnFolderFilterCommand);
  set(CommandAction::kSelectFont, OnSelectFontCommand);
  set(CommandAction::kViewDirectory, OnViewDirectoryCommand);
  set(CommandAction::kHelp, OnHelpCommand);
  set(CommandAction::kIgnoreLibrary, OnIgnoreLibraryCommand);
  set(CommandAction::kUse7ZipForZip, OnUse7ZipForZipCommand);
  set(CommandAction::kUse7ZipUtf8, OnUse7ZipUtf8Command);
  set(CommandAction::kUseUnlhaUtf8, OnUseUnlhaUtf8Command);
  set(CommandAction::kShareSkip, OnShareSkipCommand);
  return h;
}

// Returned by reference: SetCommandHandler replaces entries in this one table, and OnCommand and
// MissingActions see the change at once.
std::array<CommandHandler, static_cast<size_t>(CommandAction::kActionCount)>& Handlers() {
  static auto handlers = MakeHandlers();
  return handlers;
}

// Bit i stands for action number i: if only action 5 has no handler, the result is 0x20. The
// number of actions must not pass 64, the width of the mask.
uint64_t MissingActions() {
  uint64_t missing = 0;
  for (size_t i = 0; i < Handlers().size(); ++i)
    if (!Handlers()[i]) missing |= uint64_t{1} << i;
  return missing;
}

// Gathers everything the menu rules look at into one value, read afresh on each call, so no caller
// has to report what it changed.
MenuStateInput CurrentStateInput() {
  const MemberList& l = memberList();
  const DriverState& d = driverState();
  const PlatformInfo& p = platformInfo();
  MenuStateInput in;
  in.archiveOpen = l.archiveOpen;
  // A closed archive, the explicit flag and a count of zero all mean that there is nothing to act
  // on.
  in.noMembers = !l.archiveOpen || l.noMembers || l.memberCount == 0;
  in.readOnly = l.readOnly;
  in.selectedCount = SelectedCount();
  // With no slot chosen the menu is worked out as if for LZH, so the field never carries a
  // negative number.
  in.slot = d.currentSlot >= 0 ? d.currentSlot : kMenuSlotLzh;
  in.tarArchiveType = d.tarArchiveType;
  in.driver = AbilitiesOf(d.currentDriver);
  in.writer = AbilitiesOf(d.currentWriter);
  in.anyFormatWritable = DefaultCreateSlot(-1) >= 0;
  // Bounded by the menu's type items and by the driver array, whichever is shorter. Slots 0 and 2
  // able to create give the mask 0x5.
  for (int slot = 0; slot < kMenuSlotTypeItems && slot < kSlotCount; ++slot)
    if (d.writerDrivers[slot] && d.writerDrivers[slot]->canCreate) in.creatableSlots |= 1u << slot;
  in.win32s = p.win32s;
  in.newShell = p.newShell;
  in.htmlHelp = HtmlHelpSupportOf(p);
  in.missingActions = MissingActions();
  return in;
}

// --- Message handlers.

void SetHooks() {
  // The list window reports through these callbacks and does not call the program's logic itself.
  // The functions capture nothing and find the windows when they run, so they need no renewal if a
  // window changes.
  ListWindowHooks hooks;
  hooks.headerClick = [](int column) {
    HeaderSortClick(column);
    RefreshMenuStates();
  };
  hooks.selectionChanged = [] {
    UpdateSelectionTotals();
    RefreshMenuStates();
  };
  hooks.pagingKey = [](UINT key) {
    HWND box = ListBox();
    int caret = box ? static_cast<int>(SendMessageW(box, LB_GETCARETINDEX, 0, 0)) : 0;
    return ListPageKey(key, GetKeyState(VK_CONTROL) < 0, caret);
  };
  // wParam carries the edit flag, which MainWindProc hands on to the open-member handler; viewing
  // below sends FALSE.
  hooks.openSelection = [] { PostMessageW(MainWindow(), kOpenMemberMessage, settings().causeEdit != 0, 0); };
  hooks.viewSelection = [] { PostMessageW(MainWindow(), kOpenMemberMessage, FALSE, 0); };
  // Sent as a menu command, so it takes the usual way through OnCommand and the command table.
  hooks.askProgram = [] { PostMessageW(MainWindow(), WM_COMMAND, 207, 0); };
  SetListWindowHooks(hooks);
}

// Builds the children in the order of their needs: state and font first, then toolbar, status bar
// and strip, then the list, and placing and refreshing last. Moving Relayout or RefreshMenuStates
// up would have them work on children that do not exist yet.
LRESULT OnCreate(HWND window, const CREATESTRUCTW& cs) {
  MainWindowState& st = S();
  // Stored at once, because CreateWindowExW has not returned yet and the functions called below
  // reach the window through S().
  st.window = window;
  st.instance = cs.hInstance;
  // Needs both a usable library and the user's setting. It is kept in the state so that toggling
  // "UseToolbar" cannot mix the two kinds of control within one run.
  st.commonControls = systemLibraries().commonControls && settings().useToolbar != 0;
  const PlatformInfo& p = platformInfo();
  // Before the status bar and the list, which both receive this font.
  st.listFont.reset(CreateListFont());
  CreateToolbar(window);
  st.status = CreateStatusBar(window, st.instance, UseCommonControls(), p.newShell, ListFont());
  MainChildren& c = st.children;
  c.status = &st.status;
  c.stripWidth = StripWidthNow();
  // The height of 10 is provisional, as is the list's place below; Relayout gives the real sizes.
  c.strip = CreateSelectAllStrip(window, st.instance, 0, 0, c.stripWidth, 10);
  if (UseCommonControls() && CommonControlsVersion() >= 470) st.sortArrows.reset(LoadSortArrows(Resources()));
  // Installed before the list is made, so that no notice from it can arrive without a receiver.
  SetHooks();
  ListWindowOptions options;
  options.commonHeader = UseCommonControls();
  options.newShell = p.newShell;
  options.stripWidth = c.stripWidth;
  options.font = ListFont();
  options.sortArrows = st.sortArrows;
  options.titles = texts().columnTitles;
  RECT place{c.stripWidth, 0, c.stripWidth + 10, 10};
  c.list = CreateListWindow(window, st.instance, place, options);
  // Returning -1 from WM_CREATE makes Windows destroy the window and CreateWindowExW return null.
  // The status bar is not required: the functions that show progress and totals test for it.
  if (!c.list || !c.strip || !c.toolbar) return -1;
  // The toolbar stays above the list.
  SetWindowPos(c.rebar ? c.rebar : c.toolbar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Relayout();
  RefreshStatusTotals();
  RefreshMenuStates();
  RebuildRecentMenu();
  return 0;
}

LRESULT OnSize(HWND window, WPARAM kind) {
  // Minimising leaves the children as they are; restoring brings another WM_SIZE. The comparison
  // also keeps out sizes that arrive after OnDestroy has cleared the state.
  if (kind != SIZE_MINIMIZED && window == S().window) Relayout();
  return 0;
}

// Menu items, accelerators and toolbar buttons all come through here and differ only in the high
// word of wParam, which the lookup ignores.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  // The picture plug-in's reload has no menu item and no table row.
  if (LOWORD(wParam) == kCommandReloadPicturePlugin) {
    RequestPicturePluginReload();
    return 0;
  }
  const CommandEntry* entry = FindCommand(LOWORD(wParam));
  if (!entry) return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
  // Only entries with this flag are dropped while busy; the others still reach their handlers.
  if ((entry->flags & kBusyIgnored) && IsBusy()) return 0;
  CommandHandler handler = Handlers()[static_cast<size_t>(entry->action)];
  // A known command without a handler is swallowed and does not go to DefWindowProcW.
  if (handler) handler(window, *entry);
  return 0;
}

// Files dropped onto the window: added to the archive shown (or a new one),
// or the one dropped archive opened.
LRESULT OnDropFiles(HWND window, HDROP drop) {
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::wstring> paths;
  for (UINT i = 0; i < count; ++i) {
    UINT len = DragQueryFileW(drop, i, nullptr, 0);
    // The length does not count the terminator: a path of 10 characters needs room for 11 and is
    // cut back to 10 after the copy.
    std::wstring path(len + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), len + 1);
    path.resize(len);
    paths.push_back(path);
  }
  // Releases the drop handle. All names are copied by now, and doing it here covers every return
  // below.
  DragFinish(drop);
  if (paths.empty() || paths[0].empty() || IsBusy()) return 0;
  const std::wstring& first = paths[0];
  DWORD attributes = GetFileAttributesW(first.c_str());
  const ArchiverDriver* writer = driverState().currentWriter;
  int guess = GuessArchiveType(first.c_str());
  DropFacts facts;
  facts.minimized = IsIconic(window) != 0;
  facts.writerCanCreate = writer && writer->canCreate;
  facts.archiveReadOnly = memberList().archiveOpen && memberList().readOnly;
  // A path whose attributes cannot be read counts as not being a directory.
  facts.firstIsDirectory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  facts.shift = GetKeyState(VK_SHIFT) < 0;
  facts.ctrl = GetKeyState(VK_CONTROL) < 0;
  facts.count = static_cast<int>(count);
  // A guess at or beyond kSlotCount names no driver slot and kSlotIsh is left out on purpose, so
  // neither counts as an archive here.
  facts.firstHasArchiveExtension = guess < kSlotCount && guess != kSlotIsh;
  DropChoice choice = ChooseDropAction(facts);
  if (choice == DropChoice::kAsk) {
    int answer = MessageBoxW(window, texts().addDroppedFiles, texts().addingConfirmation,
                             MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
    if (answer == IDCANCEL) return 0;
    choice = answer == IDYES ? DropChoice::kAdd : DropChoice::kOpen;
  }
  if (choice == DropChoice::kAdd) {
    AddPathsToShownArchive(window, paths, true);
    return 0;
  }
  // Opening takes exactly one file, no directory and no Shift. LeaveShownArchive comes last, so
  // that a drop which cannot be opened leaves the shown archive in place.
  if (count != 1 || facts.firstIsDirectory || facts.shift || !LeaveShownArchive(window)) return 0;
  if (OpenArchiveList(first.c_str(), kOpenInteractive)) {
    SetShownArchiveNew(false);
    AddArchiveToRecentList(memberList().archivePath);
  }
  return 0;
}

LRESULT OnNotify(HWND window, LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  TooltipTexts tips{texts().toolbarTips, texts().toolbarTipsNarrow};
  // Requests for tooltip text are answered first; only what is left is looked at as a hot-item
  // change.
  if (AnswerToolbarTooltip(lParam, tips)) return 0;
  if (hdr->code == TBN_HOTITEMCHANGE) {
    const auto* hot = reinterpret_cast<const NMTBHOTITEM*>(lParam);
    std::wstring help;
    // When the pointer leaves the toolbar, or the item has no tip, help stays empty and the empty
    // text is passed on to the status bar.
    if (!(hot->dwFlags & HICF_LEAVING) && hot->idNew > 0) {
      int index = TooltipIndex(static_cast<unsigned>(hot->idNew));
      if (index >= 0) help = texts().toolbarTips[index];
    }
    ShowStatusHelp(S().status, help);
    return 0;
  }
  return DefWindowProcW(window, WM_NOTIFY, 0, lParam);
}

LRESULT OnDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.CtlID == kSelectAllStripId) DrawSelectAllStrip(item);
  return TRUE;
}

LRESULT OnSysColorChange(HWND window) {
  PicturePluginColorsChanged();
  // The same sequence as after a change of button size: the new toolbar has to be placed and given
  // its states again.
  DestroyToolbar();
  CreateToolbar(window);
  Relayout();
  RefreshMenuStates();
  return 0;
}

// A new display size: the placement stored for the new work area.
LRESULT OnDisplayChange(HWND window) {
  WindowPlacementValues p = ReadWindowPlacement(CurrentWorkArea(platformInfo().newShell), kPlacementDefaults);
  MoveWindow(window, p.left, p.top, p.width, p.height, TRUE);
  return 0;
}

LRESULT OnClose(HWND window) {
  // The running work is tested first, so LeaveShownArchive is not called while a listing or
  // another operation is under way.
  if (memberList().listingBusy || S().busy || !LeaveShownArchive(window)) {
    MessageBoxW(window, texts().cannotExitWhileRunning, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 0;
  }
  DestroyWindow(window);
  return 0;
}

// Set from outside through the functions further down, so this module does not depend on the ones
// that supply them. Each is tested for null before its call.
void (*g_endProgram)() = nullptr;
void (*g_activated)(HWND) = nullptr;
void (*g_openMember)(HWND, bool) = nullptr;

LRESULT OnDestroy(HWND window) {
  if (memberList().listingBusy) {
    MessageBoxW(window, texts().cannotExitWhileRunning, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 0;
  }
  // Runs first, while the state, the fonts and the child windows are still there to be read.
  if (g_endProgram) g_endProgram();
  MainWindowState& st = S();
  // Windows destroys the own toolbar along with its parent; the common one goes through the
  // function matching its creation.
  if (!st.children.ownToolbar) DestroyCommonToolbar(st.common);
  st.sortArrows.reset();
  st.listFont.reset();
  // From here on the functions that test S().window do nothing, and messages still arriving find
  // no state to work on.
  st.window = nullptr;
  st.children = MainChildren{};
  st.status = StatusBar{};
  PostQuitMessage(0);
  return 0;
}

// A later start handed over its archive through the shared block.
LRESULT OnFileOpen(HWND window, LPARAM directMode) {
  if (IsIconic(window)) OpenIcon(window);
  SetForegroundWindow(window);
  // The sender has to keep the block alive until this point, since a mapping disappears with its
  // last handle.
  UniqueHandle block(OpenFileMappingW(FILE_MAP_READ, FALSE, kSharedBlockName));
  if (!block) return 0;
  std::wstring path;
  // The 1024 bytes hold 512 wide characters, and the length search stops there even if the text
  // has no terminator.
  if (UniqueView mapped{MapViewOfFile(block, FILE_MAP_READ, 0, 0, 1024)}) {
    auto* view = static_cast<const wchar_t*>(mapped.get());
    path.assign(view, wcsnlen(view, 512));
  }
  // The path is copied, so the block is given back before opening, which may take long or ask the
  // user.
  block.reset();
  if (path.empty() || !LeaveShownArchive(window)) return 0;
  if (OpenArchiveList(path.c_str(), kOpenInteractive)) {
    SetShownArchiveNew(false);
    AddArchiveToRecentList(memberList().archivePath);
    // Posted, so the command runs only after this message has been dealt with.
    if (directMode) PostMessageW(window, WM_COMMAND, 203, 0);
  }
  return 0;
}

LRESULT OnQueryEndSession(HWND window) {
  if (memberList().listingBusy || S().busy) {
    // One of the two conditions holds here, so OnClose gets no further than its message; FALSE
    // then refuses the end of the session.
    OnClose(window);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Each list line carries the other columns in its first kNameColumn characters and the member name
// after them. A line no longer than that has no name and is left out.
std::vector<std::wstring> SelectedMembers() {
  std::vector<std::wstring> members;
  for (const std::wstring& line : SelectedListLines())
    if (line.size() > kNameColumn) members.push_back(line.substr(kNameColumn));
  return members;
}

void SetEndProgramHandler(void (*handler)()) { g_endProgram = handler; }
void SetActivationHandler(void (*handler)(HWND)) { g_activated = handler; }
void SetOpenMemberHandler(void (*handler)(HWND, bool)) { g_openMember = handler; }

// On 32-bit x86, Windows promises callbacks only 4-byte stack alignment, while GCC code may count
// on 16. The attribute realigns the stack on entry; without it, aligned SSE accesses further down
// could fault.
extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK MainWindProc(HWND window, UINT message,
                                                                                  WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_SIZE:
      return OnSize(window, wParam);
    case WM_SETFOCUS:
      // The frame has no use for the keyboard itself and passes the focus on to the list box.
      if (HWND box = ListBox()) SetFocus(box);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) RefreshStatusTotals();
      else if (g_activated) g_activated(window);
      return 0;
    case WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case WM_NOTIFY:
      return OnNotify(window, lParam);
    case WM_DRAWITEM:
      return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_DROPFILES:
      return OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
    case WM_SYSCOLORCHANGE:
      return OnSysColorChange(window);
    case WM_DISPLAYCHANGE:
      return OnDisplayChange(window);
    case WM_CLOSE:
      return OnClose(window);
    case WM_QUERYENDSESSION:
      return OnQueryEndSession(window);
    case WM_DESTROY:
      return OnDestroy(window);
    case kOpenMemberMessage:
      // Tested again on arrival, because work may have begun after the message was posted.
      if (g_openMember && !IsBusy()) g_openMember(window, wParam != 0);
      return 0;
    default:
      // The number is only known at run time, so it cannot be a case label. The zero test keeps
      // WM_NULL from matching while nothing is registered.
      if (message != 0 && message == S().fileOpenMessage) return OnFileOpen(window, lParam);
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterMainWindowClass(HINSTANCE instance, const wchar_t* menuName) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindProc;
  wc.hInstance = instance;
  wc.hIcon = MainWindowClassIcon(instance);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Without the menu resource the class simply has no menu, and the code that uses GetMenu goes on
  // from there.
  wc.lpszMenuName = FindResourceW(instance, menuName, RT_MENU) ? menuName : nullptr;
  wc.lpszClassName = kMainWindowClass;
  if (systemLibraries().commonControls) InitCommonControls();
  // Stops at the first failure, so true means that the main, list and control classes are all
  // registered.
  return RegisterClassExW(&wc) != 0 && RegisterListWindowClass(instance) && RegisterOwnControlClasses(instance);
}

// WM_CREATE is handled inside this call, so the children exist and MainWindow() answers when it
// returns. The result is null when OnCreate gives up.
HWND CreateMainWindow(HINSTANCE instance, int x, int y, int width, int height) {
  return CreateWindowExW(WS_EX_ACCEPTFILES, kMainWindowClass, kNoFileTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                         width, height, nullptr, nullptr, instance, nullptr);
}

// May be called before the window exists; the refresh then does nothing. With a window, the
// action's menu item and button change state at once.
void SetCommandHandler(CommandAction action, CommandHandler handler) {
  Handlers()[static_cast<size_t>(action)] = handler;
  RefreshMenuStates();
}

// Has to come before CreateMainWindow for the first toolbar and the sort arrows to be loaded from
// this module.
void SetWindowResources(HMODULE resources) { S().resources = resources; }
void SetMainAccelerators(HACCEL accelerators) { S().accelerators = accelerators; }

HWND MainWindow() { return S().window; }
HWND ListBox() { return ListWindow() ? ListBoxOf(ListWindow()) : nullptr; }
// The fallback is a stock object, which belongs to the system, so callers must not delete what
// they get here.
HFONT ListFont() { return S().listFont ? S().listFont.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HFONT InterfaceFont() {
  // Made at the first use and kept for the whole run. A failed attempt leaves it null and is
  // repeated at the next call.
  static HFONT japanese = nullptr;
  if (!japaneseTexts()) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // The negative height asks for characters 12 units high, not for a cell of that height.
  if (!japanese)
    japanese = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS UI Gothic");
  return japanese ? japanese : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void SetArchiveTitle(const wchar_t* archivePath) {
  if (!S().window) return;
  std::wstring path;
  if (archivePath) {
    wchar_t full[1024];
    DWORD n = GetFullPathNameW(archivePath, 1024, full, nullptr);
    // Zero means failure, and 1024 or more is the size that would have been needed; both fall back
    // to the path as given.
    path = n > 0 && n < 1024 ? full : archivePath;
  }
  const ArchiverDriver* d = driverState().currentDriver;
  std::wstring format = d && d->formatName ? d->formatName : L"";
  // wchar_t and char16_t are both 16 bits wide on Windows, so the text is carried over unit by
  // unit, and the cast in the next line rests on the same fact.
  std::u16string title = WindowTitle(std::u16string(path.begin(), path.end()), std::u16string(format.begin(), format.end()));
  SetWindowTextW(S().window, reinterpret_cast<const wchar_t*>(title.c_str()));
}

void AddArchiveToRecentList(const std::wstring& path) {
  // Cut to leave room for a terminator within kRecentEntryChars. SameArchiveName decides which
  // entries count as the same archive.
  AddRecentArchive(recentLists().archives, path.substr(0, kRecentEntryChars - 1), SameArchiveName);
  RebuildRecentMenu();
}

void RebuildRecentMenu() {
  HMENU menu = S().window ? GetMenu(S().window) : nullptr;
  // The File menu is found by its position, so it has to stay the first in the bar.
  if (HMENU file = menu ? GetSubMenu(menu, 0) : nullptr) {
    RebuildFileMenu(file, recentLists().archives, settings().noArcHistory != 0);
    DrawMenuBar(S().window);
  }
}

void CauseForeground() {
  if (S().window && settings().causeForeground) SetForegroundWindow(S().window);
}

// True means that the message was an accelerator and is used up; the caller must not dispatch it
// as well.
bool TranslateMainMessage(MSG& msg) {
  return S().accelerators && S().window && TranslateAcceleratorW(S().window, S().accelerators, &msg);
}

// Handles what is waiting and returns without blocking, which lets a long operation keep the
// windows alive.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessageW has taken WM_QUIT out of the queue. It is posted again with its exit code, or
      // the outer message loop would never end.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (TranslateMainMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void SetStatusMessage(const wchar_t* text) { SetStatusMode(S().status, StatusMode::kMessage, text); }

void SetStatusProgress(int percent) {
  StatusBar& status = S().status;
  if (!status.bar) return;
  // The first call switches the bar to progress and keeps a shown message as its text. Calls that
  // follow, say 41 after 40, skip this and only move the position.
  if (status.mode != StatusMode::kProgressShown && status.mode != StatusMode::kProgressPosition)
    SetStatusMode(status, StatusMode::kProgressShown, status.mode == StatusMode::kMessage ? status.part0 : L"");
  SetStatusMode(status, StatusMode::kProgressPosition, L"", percent);
}

void HideStatusProgress() {
  if (S().status.bar) SetStatusMode(S().status, StatusMode::kProgressHidden);
}

void SetStatusTotals(const wchar_t* left, const wchar_t* right) {
  if (S().status.bar) ShowStatusTotals(S().status, left, right);
}

// Calls may nest. After two EnterBusy the depth is 2, the first LeaveBusy leaves the window
// disabled, and the second enables it.
void EnterBusy() {
  if (S().busy++ == 0 && S().window) EnableWindow(S().window, FALSE);
}

void LeaveBusy() {
  // The first test keeps a surplus call from taking the depth below zero, which would upset the
  // next EnterBusy.
  if (S().busy > 0 && --S().busy == 0 && S().window) EnableWindow(S().window, TRUE);
}

bool IsBusy() { return S().busy > 0; }

// pairs alternates control ids and help ids and ends with zeros, the form that both help systems
// expect for WM_HELP.
void ShowContextHelp(HWND control, const DWORD* pairs) {
  const bool compiled = CompiledHelpInUse();
  const std::wstring file = HelpFileInUse(compiled);
  const auto data = reinterpret_cast<DWORD_PTR>(pairs);
  if (!compiled) {
    WinHelpW(control, file.c_str(), HELP_WM_HELP, data);
  } else if (HtmlHelpFn help = HtmlHelpFunction()) {
    help(control, file.c_str(), kHhTpHelpWmHelp, data);
  }
}

void CloseHelp() {
  // Goes by the same test as the functions that open help, so the request reaches the system now
  // in use.
  if (!CompiledHelpInUse()) {
    WinHelpW(S().window, nullptr, HELP_QUIT, 0);
  } else if (HtmlHelpFn help = HtmlHelpFunction()) {
    help(nullptr, nullptr, kHhCloseAll, 0);
  }
}

// The one place that brings menu, toolbar, strip, sort marks and list behaviour into line with the
// current state. Handlers change settings or state first and call this last.
void RefreshMenuStates() {
  MainWindowState& st = S();
  if (!st.window) return;
  MenuStates states = ComputeMenuStates(CurrentStateInput(), MenuSettingsFrom(settings()));
  UpdateMenuState(GetMenu(st.window), st.children.toolbar, st.children.strip, states);
  if (ListWindow()) {
    const OrvelSettings& s = settings();
    ShowSortMarks(ListWindow(), s.sort, s.reverseSort != 0);
    SetListBehaviour(ListWindow(), {s.multiSelectMode != 0, s.moveSel != 0, s.rightButtonClick != 0,
                                    memberList().archiveOpen, platformInfo().newShell});
  }
  // Windows does not redraw a changed menu bar by itself.
  DrawMenuBar(st.window);
}

void ShowArchiveList() {
  if (!S().window) return;
  SetActiveWindow(S().window);
  if (HWND box = ListBox()) {
    SetFocus(box);
    PostMessageW(box, LB_SETCURSEL, 0, 0);
  }
}

UINT FileOpenMessage() { return S().fileOpenMessage; }
// If registration fails the number stays 0, and MainWindProc then ignores the hand-over.
void RegisterFileOpenMessage() { S().fileOpenMessage = RegisterWindowMessageW(kFileOpenMessageName); }

}  // namespace orvel
