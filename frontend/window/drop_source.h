// Dragging members out through OLE: a data object offering the file-drop
// block as CF_HDROP on HGLOBAL storage, and a drop source that extracts the
// members at the moment of the drop and lets the drop go ahead only when
// that succeeded.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <vector>

namespace orvel {

// Extracts the dragged members into the work directory; false cancels the drop.
using BeforeDrop = bool (*)(void* context);

// Both come with one reference.
IDataObject* CreateFileDropData(const std::vector<uint8_t>& dropFiles);
IDropSource* CreateExtractingDropSource(BeforeDrop beforeDrop, void* context);

// DoDragDrop with the copy effect; the caller has OLE initialised and stops
// accepting dropped files meanwhile. Returns DoDragDrop's result.
HRESULT DragFilesOut(const std::vector<uint8_t>& dropFiles, BeforeDrop beforeDrop, void* context, DWORD* effect);

}  // namespace orvel
