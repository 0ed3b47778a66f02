// The OLE pieces of dragging members out: the file-drop data and the drop
// source that extracts at the moment of the drop.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "frontend/window/drag_out.h"
#include "frontend/window/drop_source.h"

namespace orvel {
namespace {

TEST(DropSource, DataOffersTheFileDropBlock) {
  auto block = BuildDropFiles({u"C:\\Temp\\W\\a.txt", u"C:\\Temp\\W\\b.c"}, 7, 9, false);
  // The test owns the one reference this returns, so the final Release must report 0.
  IDataObject* data = CreateFileDropData(block);
  FORMATETC drop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&drop), S_OK);
  FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&drop, &medium), S_OK);
  ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  HDROP hdrop = static_cast<HDROP>(medium.hGlobal);
  // Index 0xFFFFFFFF asks for the number of files instead of a name.
  ASSERT_EQ(DragQueryFileW(hdrop, 0xFFFFFFFF, nullptr, 0), 2u);
  wchar_t name[MAX_PATH];
  DragQueryFileW(hdrop, 1, name, MAX_PATH);
  EXPECT_STREQ(name, L"C:\\Temp\\W\\b.c");
  POINT pt{};
  DragQueryPoint(hdrop, &pt);
  EXPECT_EQ(pt.x, 7);
  EXPECT_EQ(pt.y, 9);
  // GetData handed the medium to the caller, who must free it.
  ReleaseStgMedium(&medium);

  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC first{};
  ULONG got = 0;
  EXPECT_EQ(formats->Next(1, &first, &got), S_OK);
  EXPECT_EQ(first.cfFormat, CF_HDROP);
  // Released before the data object, so that a reference held by the enumerator cannot spoil the
  // count checked next.
  formats->Release();
  EXPECT_EQ(data->Release(), 0u);
}

// State reached through the callback's void pointer: it counts the calls and sets the reply.
struct Extraction {
  int calls = 0;
  bool succeeds = true;
};

bool Extract(void* context) {
  auto* e = static_cast<Extraction*>(context);
  ++e->calls;
  return e->succeeds;
}

// A failed extraction must turn the drop into a cancel, otherwise the target would be told to take
// files that were not written.
TEST(DropSource, ExtractsOnlyWhenDroppedOnAnAcceptingTarget) {
  struct Case {
    const char* name;
    DWORD feedback;
    BOOL escape;
    DWORD keys;
    bool extractionSucceeds;
    HRESULT result;
    int calls;
  } cases[] = {
      {"still dragging", DROPEFFECT_COPY, FALSE, MK_LBUTTON, true, S_OK, 0},
      {"escape", DROPEFFECT_COPY, TRUE, MK_LBUTTON, true, DRAGDROP_S_CANCEL, 0},
      {"released over nothing", DROPEFFECT_NONE, FALSE, 0, true, DRAGDROP_S_CANCEL, 0},
      {"released over a target", DROPEFFECT_COPY, FALSE, 0, true, DRAGDROP_S_DROP, 1},
      {"extraction fails", DROPEFFECT_COPY, FALSE, 0, false, DRAGDROP_S_CANCEL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the source and alive until after its Release, because the source keeps a
    // pointer to it.
    Extraction e;
    e.succeeds = c.extractionSucceeds;
    IDropSource* source = CreateExtractingDropSource(Extract, &e);
    // Must come before QueryContinueDrag, which receives no drop effect. The two rows for a
    // release without escape and with a working extraction differ in this feedback alone, so the
    // source has to remember it.
    EXPECT_EQ(source->GiveFeedback(c.feedback), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.result);
    EXPECT_EQ(e.calls, c.calls);
    source->Release();
  }
}

}  // namespace
}  // namespace orvel
