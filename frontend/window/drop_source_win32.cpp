/*
 * Supplies the two COM objects an OLE drag needs and runs the drag with them. While DoDragDrop
 * runs, GiveFeedback records what the target would do, and QueryContinueDrag reads that on release
 * to decide whether to extract. The data object hands each asking target a fresh copy of the
 * block. Since the block only names files, extraction has to finish before the target gets the
 * drop.
 */
#include "frontend/window/drop_source.h"

#include <shlobj.h>

#include <algorithm>

namespace orvel {
namespace {

// COM methods are called by the system, on whatever stack alignment it has.
#define OV_COM_METHOD __attribute__((force_align_arg_pointer)) STDMETHODCALLTYPE

// The tymed field is a bit set, so a request listing several media still matches as long as
// HGLOBAL is among them; aspect and index must match exactly.
bool IsFileDrop(const FORMATETC* f) {
  return f && f->cfFormat == CF_HDROP && (f->tymed & TYMED_HGLOBAL) && f->dwAspect == DVASPECT_CONTENT &&
         f->lindex == -1;
}

// IUnknown for an object that offers one interface; it deletes itself with
// the last reference.
template <typename Interface, const IID& kInterfaceId>
class ComObject : public Interface {
 public:
  HRESULT OV_COM_METHOD QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kInterfaceId)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG OV_COM_METHOD AddRef() override { return ++refs_; }
  ULONG OV_COM_METHOD Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Protected so that outside code ends the object through Release; virtual because Release
  // deletes through this base.
  virtual ~ComObject() = default;

 private:
  // Starts at 1 for the creator, whose own Release balances it.
  ULONG refs_ = 1;
};

class FileDropData final : public ComObject<IDataObject, IID_IDataObject> {
 public:
  explicit FileDropData(const std::vector<uint8_t>& block) : block_(block) {}

  HRESULT OV_COM_METHOD GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_POINTER;
    if (!IsFileDrop(format)) return DV_E_FORMATETC;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, block_.size());
    if (!copy) return E_OUTOFMEMORY;
    void* at = GlobalLock(copy);
    std::copy(block_.begin(), block_.end(), static_cast<uint8_t*>(at));
    GlobalUnlock(copy);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // Null tells the receiver to free the memory itself through ReleaseStgMedium, which is why
    // each call needs its own copy.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT OV_COM_METHOD GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT OV_COM_METHOD QueryGetData(FORMATETC* format) override {
    return IsFileDrop(format) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT OV_COM_METHOD GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT OV_COM_METHOD SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT OV_COM_METHOD EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    // Only formats that can be read are listed, as SetData takes none.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &format, out);
  }
  HRESULT OV_COM_METHOD DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT OV_COM_METHOD DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT OV_COM_METHOD EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~FileDropData() override = default;
  std::vector<uint8_t> block_;
};

class ExtractingDropSource final : public ComObject<IDropSource, IID_IDropSource> {
 public:
  ExtractingDropSource(BeforeDrop beforeDrop, void* context) : beforeDrop_(beforeDrop), context_(context) {}

  HRESULT OV_COM_METHOD QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (keyState & MK_LBUTTON) return S_OK;
    // Released: extract only when a target accepted the last feedback.
    if (lastEffect_ == DROPEFFECT_NONE) return DRAGDROP_S_CANCEL;
    // A null callback cancels as well. The extraction runs inside this call, so DoDragDrop does
    // not deliver the drop until it returns.
    return beforeDrop_ && beforeDrop_(context_) ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  }
  HRESULT OV_COM_METHOD GiveFeedback(DWORD effect) override {
    // Kept for the release, because QueryContinueDrag is not told the effect.
    lastEffect_ = effect;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  ~ExtractingDropSource() override = default;
  BeforeDrop beforeDrop_;
  void* context_;
  DWORD lastEffect_ = DROPEFFECT_NONE;
};

}  // namespace

IDataObject* CreateFileDropData(const std::vector<uint8_t>& dropFiles) { return new FileDropData(dropFiles); }

IDropSource* CreateExtractingDropSource(BeforeDrop beforeDrop, void* context) {
  return new ExtractingDropSource(beforeDrop, context);
}

HRESULT DragFilesOut(const std::vector<uint8_t>& dropFiles, BeforeDrop beforeDrop, void* context, DWORD* effect) {
  IDataObject* data = CreateFileDropData(dropFiles);
  IDropSource* source = CreateExtractingDropSource(beforeDrop, context);
  DWORD done = DROPEFFECT_NONE;
  HRESULT result = DoDragDrop(data, source, DROPEFFECT_COPY, &done);
  // Gives up the creator's references; a target that still holds the data object keeps it alive.
  source->Release();
  data->Release();
  if (effect) *effect = done;
  return result;
}

}  // namespace orvel
