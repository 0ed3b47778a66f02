/*
 * Runs a child window that pairs a column header with an owner-drawn list box and keeps its state
 * in a ListRecord attached to the window. ListMainWindProc creates and lays out both children,
 * paints the rows and passes header and selection events to the hooks. The list box is subclassed:
 * MyListBoxWindProc sees its messages first, finds the record through the parent, and either
 * consumes a key or button or hands it to the original procedure. A left press can become a drag,
 * which goes to the dragOut hook or to the drag loop here. Row height and column widths come from
 * Measure and must be pushed to the children afterwards.
 */
#include "frontend/window/list_window.h"

#include <commctrl.h>

#include <algorithm>

#include "frontend/window/drag_out.h"
#include "frontend/window/list_keys.h"
#include "frontend/window/list_line.h"
#include "frontend/window/own_header.h"
#include "frontend/window/sort_marks.h"
#include "frontend/base/win_handles.h"

namespace orvel {
namespace {

// State of one list window, attached at WM_NCCREATE and deleted at WM_NCDESTROY. The handles stay
// null until OnCreate has run. The font is borrowed: nothing here deletes it, so it has to outlive
// its use by the window.
struct ListRecord {
  HWND header = nullptr;
  HWND listBox = nullptr;
  HFONT font = nullptr;
  int stripWidth = 14;
  int rowHeight = 16;
  int padding = 8;  // P, the width of '8' in the list font
  ColumnFigures figures;
  // DrawRow paints the cells from these widths while the header holds its own copy. After Measure
  // changes them, ApplyColumnWidths must bring the header into line, or titles and cells drift
  // apart.
  ColumnWidths widths{};
  bool filterActive = false;
  bool toLower = false;
  bool commonHeader = false;
  bool sortArrows = false;
  ListBehaviour behaviour;
  // The list box's procedure from before subclassing. Messages not handled here end up in it, and
  // AddListLine calls it directly.
  WNDPROC listBoxProc = nullptr;
};

// One set of hooks serves every list window of the process. Each pointer may be null, so callers
// test it before the call.
ListWindowHooks& Hooks() {
  static ListWindowHooks hooks;
  return hooks;
}

ListRecord* Record(HWND window) { return WindowRecord<ListRecord>(window); }

// On Windows wchar_t and char16_t are both 16-bit UTF-16 units, which is what lets the text pass
// by a cast instead of a conversion. The pointer is valid only while the string lives unchanged.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
int Length(const std::u16string& s) { return static_cast<int>(s.size()); }

// Measures text with whatever font is selected in the borrowed DC, so the list font has to be
// selected before a metric is asked for.
class DcFontMetrics : public FontMetrics {
 public:
  explicit DcFontMetrics(HDC dc) : dc_(dc) {}
  int TextWidth(std::u16string_view text) const override { return Extent(text).cx; }
  int TextHeight(std::u16string_view text) const override { return Extent(text).cy; }

 private:
  SIZE Extent(std::u16string_view text) const {
    SIZE size{};
    GetTextExtentPoint32W(dc_, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &size);
    return size;
  }
  HDC dc_;
};

HFONT FontOf(const ListRecord& r) {
  return r.font ? r.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Adds the strip beside the list back to this window's own width: a client width of 586 with a
// strip of 14 gives 600.
int MainClientWidth(HWND window, const ListRecord& r) {
  RECT rc;
  GetClientRect(window, &rc);
  return rc.right + r.stripWidth;
}

void ApplyColumnWidths(ListRecord& r) {
  for (int i = 0; i < kColumnCount; ++i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = r.widths[i];
    SendMessageW(r.header, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

// Row height and all column widths, in the list font.
void Measure(HWND window, ListRecord& r) {
  WindowDc dc(window);
  SelectedObject font(dc.get(), FontOf(r));
  DcFontMetrics metrics(dc.get());
  r.rowHeight = RowHeight(metrics);
  r.padding = metrics.TextWidth(u"8");
  r.widths = ComputeColumnWidths(metrics, r.figures, MainClientWidth(window, r), r.stripWidth);
}

// The list box redraws its scroll bar at once when its page changes and again
// with the frame after the move; with the box marked hidden during the move
// the bar is drawn only once, by the repaint that follows.
void MoveListBox(HWND box, int x, int y, int width, int height) {
  RECT now;
  GetWindowRect(box, &now);
  // Mapping from the null window turns screen coordinates into the parent's, with the RECT passed
  // as its two corner points. Only then can it be compared with the wanted place.
  MapWindowPoints(nullptr, GetParent(box), reinterpret_cast<POINT*>(&now), 2);
  if (now.left == x && now.top == y && now.right - now.left == width && now.bottom - now.top == height) return;
  bool shown = IsWindowVisible(box) != 0;
  // DefWindowProcW is called directly so that just the window's visible style is cleared and the
  // list box's own redraw state stays untouched.
  if (shown) DefWindowProcW(box, WM_SETREDRAW, FALSE, 0);
  MoveWindow(box, x, y, width, height, !shown);
  // A box that was not visible must stop here, because the WM_SETREDRAW TRUE below would set its
  // visible style.
  if (!shown) return;
  DefWindowProcW(box, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// Stacks the header over the list box. With rows of 16 in a client area 200 high, the header takes
// 18 and the box 182; when the area is lower than the header, the box gets height 0 instead of a
// negative one.
void Layout(HWND window, ListRecord& r) {
  RECT rc;
  GetClientRect(window, &rc);
  int headerHeight = r.rowHeight + 2;
  MoveWindow(r.header, 0, 0, rc.right, headerHeight, TRUE);
  MoveListBox(r.listBox, 0, headerHeight, rc.right, std::max<int>(rc.bottom - headerHeight, 0));
}

HWND CreateHeader(HWND window, HINSTANCE instance, bool common) {
  HWND header = nullptr;
  if (common)
    header = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 0, 0, window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHeaderId)), instance, nullptr);
  // Reached when the own header was asked for and also when the common one could not be created.
  // Callers therefore can't tell from the option which header they got; OnCreate looks at the
  // class name.
  if (!header)
    header = CreateWindowExW(0, kOwnHeaderClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHeaderId)), instance, nullptr);
  return header;
}

// Needs the widths from Measure and the final titles. The items go in by ascending index, so
// header item i matches widths[i].
void InsertColumns(ListRecord& r) {
  for (int i = 0; i < kColumnCount; ++i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = r.widths[i];
    item.pszText = const_cast<wchar_t*>(Wide(r.figures.titles[i]));
    item.fmt = HDF_STRING | HDF_BITMAP_ON_RIGHT | HDF_LEFT;
    SendMessageW(r.header, HDM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

std::u16string ReadLine(HWND box, UINT index) {
  LRESULT length = SendMessageW(box, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return {};
  // LB_GETTEXT also writes a terminating zero, which the length leaves out, hence the extra unit.
  // The resize below removes it again and caps the line at kMaxPaintedLine.
  std::u16string line(static_cast<size_t>(length) + 1, u'\0');
  SendMessageW(box, LB_GETTEXT, index, reinterpret_cast<LPARAM>(line.data()));
  line.resize(std::min<size_t>(static_cast<size_t>(length), kMaxPaintedLine));
  return line;
}

// A list box sends no LBN_SELCHANGE for selections made by message, so code that changes them
// calls this. It reaches the selectionChanged hook through OnCommand, just like a change made by
// the user.
void NotifySelectionChange(HWND box) {
  SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(kListBoxId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

void ToggleLine(HWND box, int line) {
  // LB_GETSEL is positive for a selected line, 0 for an unselected one and negative on error;
  // comparing with 0 keeps an error from counting as selected.
  BOOL selected = SendMessageW(box, LB_GETSEL, line, 0) > 0;
  SendMessageW(box, LB_SETSEL, !selected, line);
  NotifySelectionChange(box);
}

bool Held(int key) { return GetKeyState(key) < 0; }

ListKey KeyOf(WPARAM vk) {
  switch (vk) {
    case VK_PRIOR: return ListKey::kPageUp;
    case VK_NEXT: return ListKey::kPageDown;
    case VK_HOME: return ListKey::kHome;
    case VK_END: return ListKey::kEnd;
    case VK_UP: return ListKey::kUp;
    case VK_DOWN: return ListKey::kDown;
    default: return ListKey::kOther;
  }
}

// Counts whole rows only: a box 200 high with rows of 16 shows 12. A row height of zero gives 1
// and avoids the division.
int VisibleRows(HWND box, const ListRecord& r) {
  RECT rc;
  GetClientRect(box, &rc);
  return r.rowHeight > 0 ? rc.bottom / r.rowHeight : 1;
}

int LineCount(HWND box) { return static_cast<int>(SendMessageW(box, LB_GETCOUNT, 0, 0)); }
int Caret(HWND box) { return static_cast<int>(SendMessageW(box, LB_GETCARETINDEX, 0, 0)); }

// True when the key was handled here.
bool OnListKeyDown(HWND box, ListRecord& r, WPARAM vk) {
  // The paging hook is asked before anything else, so a key that turns the page never moves the
  // caret as well.
  if (Hooks().pagingKey && Hooks().pagingKey(static_cast<UINT>(vk))) return true;
  // With Shift held the key stays with the list box, which can then extend its selection as usual.
  if (!r.behaviour.multiSelectMode || Held(VK_SHIFT)) return false;
  int caret = MultiSelectCaret(KeyOf(vk), Caret(box), LineCount(box), VisibleRows(box, r));
  if (caret < 0) return false;
  // LB_SETCARETINDEX leaves the selection alone, and FALSE scrolls until the line is fully
  // visible.
  SendMessageW(box, LB_SETCARETINDEX, caret, FALSE);
  return true;
}

// Enter is consumed even without a hook. Space toggles the caret line in multi-select mode and is
// otherwise left to the list box, as it is for an empty list.
bool OnListChar(HWND box, ListRecord& r, WPARAM ch) {
  if (ch == VK_RETURN) {
    if (Hooks().viewSelection) Hooks().viewSelection();
    return true;
  }
  if (ch != L' ' || !r.behaviour.multiSelectMode || LineCount(box) <= 0) return false;
  int caret = Caret(box);
  ToggleLine(box, caret);
  bool modified = Held(VK_SHIFT) || Held(VK_CONTROL);
  // Shift or Ctrl keeps the caret in place. So does the last line: with 10 lines and the caret at
  // 9, 10 < 10 fails.
  if (!modified && r.behaviour.moveSel && caret + 1 < LineCount(box))
    SendMessageW(box, LB_SETCARETINDEX, caret + 1, FALSE);
  return true;
}

// Depending on rightButtonClick, a right press either asks for a program or toggles the line under
// the pointer. Toggling needs an open archive and a point that lies on a line.
void OnListRightButton(HWND box, ListRecord& r, LPARAM lParam) {
  if (!r.behaviour.rightButtonClick) {
    if (Hooks().askProgram) Hooks().askProgram();
    return;
  }
  if (!r.behaviour.archiveOpen) return;
  int top = static_cast<int>(SendMessageW(box, LB_GETTOPINDEX, 0, 0));
  int line = LineAtPoint(top, static_cast<short>(HIWORD(lParam)), r.rowHeight, LineCount(box));
  if (line < 0) return;
  ToggleLine(box, line);
  SendMessageW(box, LB_SETCARETINDEX, line, FALSE);
}

std::vector<std::u16string> SelectedLines(HWND box) {
  std::vector<std::u16string> lines;
  int n = LineCount(box);
  for (int i = 0; i < n; ++i)
    if (SendMessageW(box, LB_GETSEL, i, 0) > 0) lines.push_back(ReadLine(box, static_cast<UINT>(i)));
  return lines;
}

// True when the button was released before the pointer left the drag square.
bool ReleasedBeforeDrag(HWND box, POINT start) {
  SetCapture(box);
  for (;;) {
    if (GetCapture() != box) return true;  // the press was taken away
    MSG msg;
    if (!PeekMessageW(&msg, box, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      // Sleeps until new input arrives instead of spinning on an empty queue.
      WaitMessage();
      continue;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message != WM_MOUSEMOVE) continue;
    // A move without the left button means the release was not seen here; it ends the press as a
    // release would.
    if (!(msg.wParam & MK_LBUTTON)) break;
    if (DragStarted(start.x, start.y, static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)))) {
      // The capture is given up before returning, because the drag that follows sets its own.
      ReleaseCapture();
      return false;
    }
  }
  if (GetCapture() == box) ReleaseCapture();
  return true;
}

// Collects the facts from the window under the point outwards. The two handles receive the
// innermost window of each kind and stay null when there is none. GetParent yields the owner of a
// popup window, so the walk can go on past a top-level window.
std::vector<DropWindowFacts> FactsUnder(POINT screen, HWND* accepting, HWND* tree) {
  std::vector<DropWindowFacts> chain;
  *accepting = *tree = nullptr;
  for (HWND w = WindowFromPoint(screen); w; w = GetParent(w)) {
    wchar_t cls[32] = L"";
    GetClassNameW(w, cls, 32);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // The initialisers follow the field order of DropWindowFacts, and swapping either side would
    // mix up the flags.
    DropWindowFacts f{(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0, lstrcmpW(cls, L"WFS_Tree") == 0,
                      pid == GetCurrentProcessId()};
    if (f.acceptsFiles && !*accepting) *accepting = w;
    if (f.fileManagerTree && !*tree) *tree = w;
    chain.push_back(f);
  }
  return chain;
}

HCURSOR DragCursorHandle(HWND box, DragCursor kind) {
  auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(box, GWLP_HINSTANCE));
  // Indexed by the value of DragCursor, so the names must keep the order of its enumerators. If
  // the resource can't be loaded, a standard system cursor stands in.
  const wchar_t* names[] = {L"DRPFIL_SINGLE", L"DRPFIL_MULTIPLE", L"DRPFIL_NOTALLOWED"};
  HCURSOR own = LoadCursorW(instance, names[static_cast<int>(kind)]);
  return own ? own : LoadCursorW(nullptr, kind == DragCursor::kNotAllowed ? IDC_NO : IDC_ARROW);
}

// Hands the block to a window that accepts dropped files, as a drop at pt.
void PostDropFiles(HWND target, const std::vector<uint8_t>& block, POINT screen) {
  POINT client = screen;
  ScreenToClient(target, &client);
  LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  // The drop point depends on the target, so it is written into a copy and the caller's block
  // stays as it was. It is in client coordinates when the hit test says client area, otherwise in
  // screen coordinates with the non-client flag set.
  std::vector<uint8_t> moved = block;
  bool inClient = hit == HTCLIENT;
  SetDropPoint(moved, inClient ? client.x : screen.x, inClient ? client.y : screen.y, !inClient);
  // WM_DROPFILES passes a global memory handle, so the bytes have to move out of the vector. Until
  // the post succeeds the block belongs to this function.
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, moved.size()));
  if (!memory) return;
  std::copy(moved.begin(), moved.end(), static_cast<uint8_t*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  // The receiver frees the block once the message is posted.
  if (PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(memory.get()), 0)) memory.release();
}

void DropAt(POINT screen, const std::vector<uint8_t>& block) {
  HWND accepting, tree;
  std::vector<DropWindowFacts> chain = FactsUnder(screen, &accepting, &tree);
  // Tested before the target is classified, so that a drop on a window of this program extracts
  // nothing.
  if (IsOwnDropTarget(chain)) return;
  switch (ClassifyDropTarget(chain)) {
    case DropTargetKind::kAcceptsFiles:
      // The members are extracted first, since the paths in the block must exist when the target
      // reads them. If extraction fails, nothing is posted.
      if (Hooks().extractToWorkDirectory && Hooks().extractToWorkDirectory()) PostDropFiles(accepting, block, screen);
      break;
    case DropTargetKind::kFileManagerTree: {
      wchar_t folder[MAX_PATH] = L"";
      // The tree window's title is taken as the destination folder; an empty title means nothing
      // is extracted.
      GetWindowTextW(tree, folder, MAX_PATH);
      if (Hooks().extractToFolder && folder[0]) Hooks().extractToFolder(folder);
      break;
    }
    case DropTargetKind::kNone:
      break;
  }
}

// The own drag loop: the pointer shows whether the window under it takes
// files; Escape or a lost capture cancels.
void RunOwnDragLoop(HWND box, const std::vector<uint8_t>& block, int selected) {
  // The capture brings mouse messages to the box even while the pointer is over other windows.
  // Positions can then be negative, which is why the words below are read as signed shorts.
  SetCapture(box);
  for (;;) {
    if (GetCapture() != box) return;
    MSG msg;
    // Key presses for the box are taken out of the queue ahead of the mouse messages. Escape
    // cancels and other keys are dropped, so they can't move the caret or change the selection
    // during the drag.
    if (PeekMessageW(&msg, box, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
      if (msg.wParam == VK_ESCAPE) break;
      continue;
    }
    if (!PeekMessageW(&msg, box, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    POINT pt{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    ClientToScreen(box, &pt);
    if (msg.message == WM_MOUSEMOVE) {
      HWND accepting, tree;
      SetCursor(DragCursorHandle(box, DragCursorFor(ClassifyDropTarget(FactsUnder(pt, &accepting, &tree)), selected)));
    } else if (msg.message == WM_LBUTTONUP) {
      // The capture ends before the drop, which may run a whole extraction.
      ReleaseCapture();
      DropAt(pt, block);
      return;
    }
  }
  ReleaseCapture();
}

// A press on a line may start dragging the selection out.
bool OnListLeftButton(HWND box, ListRecord& r, WPARAM wParam, LPARAM lParam) {
  if (!Hooks().workDirectory || !(Hooks().dragOut || Hooks().extractToWorkDirectory)) return false;
  POINT start{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  int top = static_cast<int>(SendMessageW(box, LB_GETTOPINDEX, 0, 0));
  int line = LineAtPoint(top, start.y, r.rowHeight, LineCount(box));
  if (line < 0) return false;
  // An unselected line goes through the list box first, so Shift and Ctrl work as usual and the
  // drag takes the resulting selection. If the release is already queued, it is forwarded too and
  // no drag starts.
  if (SendMessageW(box, LB_GETSEL, line, 0) <= 0) {
    CallWindowProcW(r.listBoxProc, box, WM_LBUTTONDOWN, wParam, lParam);
    MSG msg;
    if (PeekMessageW(&msg, box, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE)) {
      CallWindowProcW(r.listBoxProc, box, WM_LBUTTONUP, msg.wParam, msg.lParam);
      return true;  // a plain click
    }
    // The list box captures the mouse on a press; that capture has to go before ReleasedBeforeDrag
    // sets its own.
    if (GetCapture() == box) ReleaseCapture();
  }
  if (SendMessageW(box, LB_GETSELCOUNT, 0, 0) <= 0) return true;
  std::wstring work = Hooks().workDirectory();
  std::vector<std::u16string> paths = DraggedPaths(SelectedLines(box), std::u16string(work.begin(), work.end()));
  // Empty when the selection holds nothing but names ending with a separator, as DraggedPaths
  // skips those.
  if (paths.empty()) return true;
  if (ReleasedBeforeDrag(box, start)) return true;
  POINT at;
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  LRESULT hit = under ? SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) : HTNOWHERE;
  std::vector<uint8_t> block = BuildDropFiles(paths, at.x, at.y, hit != HTCLIENT);
  // The own loop runs when OLE dragging is off, when there is no dragOut hook, or when Shift and
  // Ctrl are both down at the moment the drag begins.
  bool ownLoop = !r.behaviour.oleDrag || !Hooks().dragOut || (Held(VK_SHIFT) && Held(VK_CONTROL));
  if (ownLoop) RunOwnDragLoop(box, block, static_cast<int>(SendMessageW(box, LB_GETSELCOUNT, 0, 0)));
  else Hooks().dragOut(block);
  return true;
}

}  // namespace

// The list box's keys and mouse buttons in the program's own styles.
extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK MyListBoxWindProc(HWND box, UINT message,
                                                                                       WPARAM wParam,
                                                                                       LPARAM lParam) {
  ListRecord& r = *Record(GetParent(box));
  switch (message) {
    case WM_KEYDOWN:
      if (OnListKeyDown(box, r, wParam)) return 0;
      break;
    case WM_CHAR:
      if (OnListChar(box, r, wParam)) return 0;
      break;
    case WM_LBUTTONDOWN:
      if (OnListLeftButton(box, r, wParam, lParam)) return 0;
      break;
    // Both right-button messages end here, so the list box never acts on them itself.
    case WM_RBUTTONDOWN:
      OnListRightButton(box, r, lParam);
      return 0;
    case WM_RBUTTONUP:
      return 0;
    default:
      break;
  }
  return CallWindowProcW(r.listBoxProc, box, message, wParam, lParam);
}

namespace {

LRESULT OnCreate(HWND window, const CREATESTRUCTW& cs) {
  ListRecord& r = *Record(window);
  const auto& options = *static_cast<const ListWindowOptions*>(cs.lpCreateParams);
  r.font = options.font;
  r.stripWidth = options.stripWidth;
  if (options.titles)
    for (int i = 0; i < kColumnCount; ++i)
      if (options.titles[i]) r.figures.titles[i] = reinterpret_cast<const char16_t*>(options.titles[i]);
  // Has to come before the children: creating the list box sends WM_MEASUREITEM, which is answered
  // from rowHeight, and InsertColumns reads the widths.
  Measure(window, r);
  r.header = CreateHeader(window, cs.hInstance, options.commonHeader);
  // LBS_HASSTRINGS makes the owner-drawn box store the text that ReadLine fetches.
  // LBS_NOINTEGRALHEIGHT keeps the height given by Layout instead of rounding it down to whole
  // rows.
  r.listBox = CreateWindowExW(0, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                  LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                              0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListBoxId)),
                              cs.hInstance, nullptr);
  // Returning -1 makes the system destroy the window, and CreateListWindow then returns null.
  if (!r.header || !r.listBox) return -1;
  SendMessageW(r.header, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(r)), FALSE);
  SendMessageW(r.listBox, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(r)), FALSE);
  InsertColumns(r);
  wchar_t headerClass[32] = L"";
  GetClassNameW(r.header, headerClass, 32);
  // Checks the header that really exists, since CreateHeader may have fallen back to the own one.
  // ShowSortMarks relies on this flag.
  r.commonHeader = lstrcmpiW(headerClass, WC_HEADERW) == 0;
  if (r.commonHeader && options.sortArrows) {
    SendMessageW(r.header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(options.sortArrows));
    r.sortArrows = true;
  }
  // Subclassing comes before Layout, whose move sends messages through the new procedure;
  // listBoxProc must hold the old one by then.
  r.listBoxProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(r.listBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MyListBoxWindProc)));
  Layout(window, r);
  return 0;
}

// Column 1 follows the width; the others keep a width dragged by the user.
LRESULT OnSize(HWND window) {
  ListRecord& r = *Record(window);
  if (!r.header) return 0;
  {
    WindowDc dc(window);
    SelectedObject font(dc.get(), FontOf(r));
    DcFontMetrics metrics(dc.get());
    r.widths[0] = NameColumnWidth(metrics, r.figures, MainClientWidth(window, r), r.stripWidth);
  }
  ApplyColumnWidths(r);
  Layout(window, r);
  return 0;
}

std::u16string Trimmed(const std::u16string& s) {
  size_t first = s.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  // For "  123 " the first digit is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters are kept.
  return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

// Opaque output of an empty text fills the rectangle with the DC's background colour, with no
// brush to create.
void FillCell(HDC dc, const RECT& cell) { ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, L"", 0, nullptr); }

// Columns 2 to 5 from the line's fixed columns, each clipped to its cell.
void DrawCell(HDC dc, const RECT& cell, const std::u16string& text, bool right, int padding) {
  std::u16string shown = Trimmed(text);
  SetTextAlign(dc, right ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP);
  // Half the padding is kept free at the aligned edge: in a cell from 100 to 160 with padding 8,
  // right-aligned text ends at 156 and left-aligned text starts at 104.
  int x = right ? cell.right - padding / 2 : cell.left + padding / 2;
  ExtTextOutW(dc, x, cell.top + 1, ETO_OPAQUE | ETO_CLIPPED, &cell, Wide(shown), Length(shown), nullptr);
  // DrawTextW expects left and top alignment, so a right-aligned cell must not leave its setting
  // in the DC.
  SetTextAlign(dc, TA_LEFT | TA_TOP);
}

SystemColours CurrentSystemColours() {
  return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_HIGHLIGHT),
          GetSysColor(COLOR_HIGHLIGHTTEXT)};
}

// Paints the whole row from left to right, each cell filling its own background. The first five
// columns use the stored widths and the folder takes what remains, so no part of the row keeps old
// pixels.
void DrawRow(const ListRecord& r, const DRAWITEMSTRUCT& item, const std::u16string& line, const LineColours& colours) {
  HDC dc = item.hDC;
  LineParts parts = SplitLine(line, r.toLower);
  const int padding = r.padding;
  SetBkColor(dc, colours.background);
  SetTextColor(dc, colours.text);
  SetBkMode(dc, OPAQUE);
  int x = item.rcItem.left;
  // The first entry is null because the name column is drawn in its own branch, with an ellipsis
  // when the text is too long.
  const std::u16string* cells[] = {nullptr, &parts.size, &parts.time, &parts.ratio, &parts.method};
  const bool rightAligned[] = {false, true, false, true, false};
  for (int c = 0; c < 5; ++c) {
    int w = r.widths[c];
    if (w <= 0) continue;
    RECT cell{x, item.rcItem.top, x + w, item.rcItem.bottom};
    if (c == 0) {
      FillCell(dc, cell);
      RECT text{cell.left + 5, cell.top + 1, cell.right, cell.bottom};
      UINT fit = parts.fileName.find(u'\\') != std::u16string::npos ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
      DrawTextW(dc, Wide(parts.fileName), Length(parts.fileName), &text, DT_SINGLELINE | DT_NOPREFIX | fit);
    } else {
      DrawCell(dc, cell, *cells[c], rightAligned[c], padding);
    }
    x += w;
  }
  // When the columns reach beyond the row, the right edge is raised to x; the rectangle is then
  // empty rather than inverted.
  RECT rest{x, item.rcItem.top, std::max<LONG>(item.rcItem.right, x), item.rcItem.bottom};
  SetTextColor(dc, colours.path);
  ExtTextOutW(dc, rest.left + padding / 2, rest.top + 1, ETO_OPAQUE | ETO_CLIPPED, &rest, Wide(parts.folder),
              Length(parts.folder), nullptr);
  if (colours.hollow) FrameRect(dc, &item.rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
}

void DrawFocus(const DRAWITEMSTRUCT& item, bool listFocused, COLORREF background) {
  RECT rc = item.rcItem;
  if ((item.itemState & ODS_FOCUS) && listFocused) {
    DrawFocusRect(item.hDC, &rc);
  } else {
    // Framing in the row's background colour wipes out a focus rectangle left from before.
    GdiObject<HBRUSH> brush(CreateSolidBrush(background));
    FrameRect(item.hDC, &rc, brush.get());
  }
}


LRESULT OnDrawItem(HWND window, const DRAWITEMSTRUCT& item) {
  ListRecord& r = *Record(window);
  // An item number of -1 is sent when the focus is on an empty list box, where there is no line to
  // read.
  if (item.CtlID != kListBoxId || item.itemID == static_cast<UINT>(-1)) return TRUE;
  std::u16string line = ReadLine(item.hwndItem, item.itemID);
  bool focused = GetFocus() == item.hwndItem;
  LineColours colours =
      PickLineColours(line, (item.itemState & ODS_SELECTED) != 0, focused, r.filterActive, CurrentSystemColours());
  SelectedObject font(item.hDC, FontOf(r));
  // A change of focus alone skips the text and redraws just the frame. After a full redraw the
  // focus line has been painted over, so the state is tested below as well as the action.
  if (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) DrawRow(r, item, line, colours);
  if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocus(item, focused, colours.background);
  return TRUE;
}

// The box asks once, while it is being created. Later changes of the row height go through
// LB_SETITEMHEIGHT in SetListFont.
LRESULT OnMeasureItem(HWND window, MEASUREITEMSTRUCT* measure) {
  if (measure->CtlID == kListBoxId) measure->itemHeight = static_cast<UINT>(Record(window)->rowHeight);
  return TRUE;
}

LRESULT OnNotify(HWND window, const NMHDR& hdr) {
  ListRecord& r = *Record(window);
  if (hdr.hwndFrom != r.header) return 0;
  // NMHEADERW begins with the NMHDR, so the cast fits the header's notifications; the further
  // fields are read only under the codes that carry them.
  const auto& nm = reinterpret_cast<const NMHEADERW&>(hdr);
  switch (hdr.code) {
    case HDN_ITEMCLICKW:
    case HDN_ITEMCLICKA:
      if (Hooks().headerClick) Hooks().headerClick(nm.iItem + 1);
      return 0;
    case HDN_ENDTRACKW:
    case HDN_ENDTRACKA:
      // Storing the dragged width makes the rows follow it, and keeps OnSize from sending the old
      // width back to the header.
      if (nm.pitem && nm.iItem >= 0 && nm.iItem < kColumnCount) r.widths[nm.iItem] = nm.pitem->cxy;
      InvalidateRect(r.listBox, nullptr, FALSE);
      return 0;
    default:
      return 0;
  }
}

LRESULT OnCommand(HWND window, WPARAM wParam) {
  ListRecord& r = *Record(window);
  if (LOWORD(wParam) != kListBoxId) return 0;
  switch (HIWORD(wParam)) {
    case LBN_SETFOCUS:
    case LBN_KILLFOCUS:
      InvalidateRect(r.listBox, nullptr, FALSE);  // the selection colours change
      break;
    case LBN_SELCHANGE:
      if (Hooks().selectionChanged) Hooks().selectionChanged();
      break;
    case LBN_DBLCLK:
      if (Hooks().openSelection) Hooks().openSelection();
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK ListMainWindProc(HWND window, UINT message,
                                                                                      WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // The record is attached at WM_NCCREATE so that it exists when WM_CREATE and the messages
      // after it use it. An earlier message falls to the default branch, which does not touch the
      // record.
      AttachWindowRecord<ListRecord>(window);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      DeleteWindowRecord<ListRecord>(window);
      return 0;
    case WM_CREATE:
      return OnCreate(window, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_SIZE:
      return OnSize(window);
    case WM_DRAWITEM:
      return OnDrawItem(window, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_MEASUREITEM:
      return OnMeasureItem(window, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    case WM_NOTIFY:
      return OnNotify(window, *reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
      return OnCommand(window, wParam);
    case WM_SETFONT:
      SetListFont(window, reinterpret_cast<HFONT>(wParam));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Record(window)->font);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void SetListWindowHooks(const ListWindowHooks& hooks) { Hooks() = hooks; }

bool RegisterListWindowClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ListMainWindProc;
  wc.hInstance = instance;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kListWindowClass;
  // A class that is already registered counts as success, so repeated calls do no harm.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The options are read during this call by OnCreate, so they may be a local variable. The titles
// are copied, but the font and arrow handles stay in use and must outlive the window.
HWND CreateListWindow(HWND parent, HINSTANCE instance, const RECT& place, const ListWindowOptions& options) {
  DWORD exStyle = options.newShell ? WS_EX_CLIENTEDGE : 0;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | (options.newShell ? 0 : WS_BORDER);
  return CreateWindowExW(exStyle, kListWindowClass, L"", style, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListWindowId)), instance,
                         const_cast<ListWindowOptions*>(&options));
}

HWND ListBoxOf(HWND listWindow) { return Record(listWindow)->listBox; }
HWND HeaderOf(HWND listWindow) { return Record(listWindow)->header; }

// Measure goes first because every later step uses its results. Layout is needed too, as the
// header's height follows the row height. A null font selects the default GUI font.
void SetListFont(HWND listWindow, HFONT font) {
  ListRecord& r = *Record(listWindow);
  r.font = font;
  Measure(listWindow, r);
  SendMessageW(r.header, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(r)), TRUE);
  SendMessageW(r.listBox, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(r)), FALSE);
  SendMessageW(r.listBox, LB_SETITEMHEIGHT, 0, r.rowHeight);
  ApplyColumnWidths(r);
  Layout(listWindow, r);
  InvalidateRect(r.listBox, nullptr, TRUE);
}

// Recomputes all six columns, so widths the user has dragged are replaced.
void SetListColumnFigures(HWND listWindow, int widestName, const std::wstring& largestSizeText) {
  ListRecord& r = *Record(listWindow);
  r.figures.widestName = widestName;
  r.figures.largestSizeText.assign(largestSizeText.begin(), largestSizeText.end());
  Measure(listWindow, r);
  ApplyColumnWidths(r);
  InvalidateRect(r.listBox, nullptr, FALSE);
}

void ShowListLines(HWND listWindow, const std::vector<std::wstring>& lines) {
  HWND box = Record(listWindow)->listBox;
  // Drawing is off while the lines are exchanged, so the box is not repainted for each one.
  // Resetting the content also drops the selection, without a call to the selectionChanged hook.
  SendMessageW(box, WM_SETREDRAW, FALSE, 0);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& line : lines) SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageW(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
}

// The box copies the string, so the caller's buffer may be reused at once.
void AddListLine(HWND listWindow, const wchar_t* line) {
  ListRecord& r = *Record(listWindow);
  CallWindowProcW(r.listBoxProc, r.listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

void SetListFilterActive(HWND listWindow, bool active) {
  Record(listWindow)->filterActive = active;
  InvalidateRect(Record(listWindow)->listBox, nullptr, FALSE);
}

void SetListToLower(HWND listWindow, bool toLower) {
  Record(listWindow)->toLower = toLower;
  InvalidateRect(Record(listWindow)->listBox, nullptr, FALSE);
}

void SetListBehaviour(HWND listWindow, const ListBehaviour& behaviour) { Record(listWindow)->behaviour = behaviour; }

void ToggleSelectAll(HWND listWindow) {
  HWND box = Record(listWindow)->listBox;
  int count = LineCount(box);
  // With 3 of 10 lines selected this is false and all get selected; with 10 of 10 it is true and
  // the selection is cleared. An empty list counts as not all selected. The index -1 below
  // addresses every line.
  bool all = count > 0 && SendMessageW(box, LB_GETSELCOUNT, 0, 0) >= count;
  SendMessageW(box, LB_SETSEL, !all, -1);
  NotifySelectionChange(box);
  SetFocus(box);
}

HIMAGELIST LoadSortArrows(HINSTANCE resources) {
  return ImageList_LoadImageW(resources, L"starrow", 10, 0, RGB(0xC0, 0xC0, 0xC0), IMAGE_BITMAP, LR_CREATEDIBSECTION);
}

void ShowSortMarks(HWND listWindow, int sortKey, bool reverse) {
  ListRecord& r = *Record(listWindow);
  if (!r.commonHeader) return;
  for (int i = 0; i < kColumnCount; ++i) {
    SortMark mark = SortMarkFor(i, sortKey, reverse);
    HDITEMW item{};
    item.mask = HDI_LPARAM | HDI_FORMAT;
    // The current format is fetched first, so that the update changes the image bits and leaves
    // the text flags and alignment as they are.
    SendMessageW(r.header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    item.mask = HDI_LPARAM;
    item.lParam = mark.param;
    if (r.sortArrows) {
      item.mask |= HDI_FORMAT | HDI_IMAGE;
      // A negative image means no arrow for this column: the image flag is removed, which also
      // clears an arrow left from an earlier sort.
      item.fmt = (item.fmt & ~HDF_IMAGE) | HDF_BITMAP_ON_RIGHT | (mark.image >= 0 ? HDF_IMAGE : 0);
      item.iImage = mark.image >= 0 ? mark.image : I_IMAGENONE;
    }
    SendMessageW(r.header, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  InvalidateRect(r.header, nullptr, TRUE);
}

ColumnWidths ListColumnWidths(HWND listWindow) { return Record(listWindow)->widths; }
int ListRowHeight(HWND listWindow) { return Record(listWindow)->rowHeight; }

}  // namespace orvel
