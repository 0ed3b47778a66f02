/*
 * Works out the enabled and checked state of the command-table entries from one snapshot of the
 * archive, the driver, its writer and the settings. ComputeMenuStates condenses the snapshot into
 * Facts, then asks Enabled for the verdict of an entry's rule and Checked for the mark, which
 * depends on that verdict. A result sits at the same index as its entry in kCommandTable, and
 * StateOf relies on that to find a state by command id. Nothing is kept between calls, so new
 * input needs a new computation.
 */
#include "frontend/window/menu_state.h"

namespace orvel {
namespace {

constexpr int kSlotTar = 4;

// A negative slot means the entry has none, which counts as not available. With switchSlots 0x0A,
// slot 3 leaves 1 after the shift and is available; slot 2 leaves 2, whose low bit is clear.
bool HasSlot(const DriverAbilities& d, int slot) { return slot >= 0 && (d.switchSlots >> slot & 1u) != 0; }

// Holds references to the caller's input and settings, so it must not outlive the
// ComputeMenuStates call that builds it.
struct Facts {
  const MenuStateInput& in;
  const MenuSettings& values;
  bool usableArchive;
  bool usableSelection;
  bool writable;
};

bool CanCreate(const Facts& f) { return f.in.writer.canCreate || f.in.anyFormatWritable; }

// With no archive open, being able to create one is enough. An open archive must also not be
// read-only and must take additions; a writer that cannot modify still passes while the archive
// has no members.
bool CanCompress(const Facts& f) {
  const MenuStateInput& in = f.in;
  if (!CanCreate(f)) return false;
  if (!in.archiveOpen) return true;
  bool tarWithoutAdding = in.slot == kSlotTar &&
                          (in.tarArchiveType == 4 || in.tarArchiveType == 5 || in.tarArchiveType == 7);
  return !in.readOnly && (in.writer.canModify || in.noMembers) && !tarWithoutAdding;
}

bool Enabled(const CommandEntry& e, const Facts& f) {
  const MenuStateInput& in = f.in;
  const DriverAbilities& d = in.driver;
  const DriverAbilities& w = in.writer;
  switch (e.rule) {
    case StateRule::kAlways: return true;
    case StateRule::kNeedsMembers: return f.usableArchive;
    case StateRule::kListText: return f.usableArchive && d.canListText;
    case StateRule::kTest: return d.canTest;
    case StateRule::kArchiveOpen: return in.archiveOpen;
    case StateRule::kSave: return f.usableArchive;
    case StateRule::kCreate: return CanCreate(f);
    case StateRule::kCompress: return CanCompress(f);
    case StateRule::kMakeSfx: return f.usableArchive && w.canCreate && w.canMakeSfx;
    case StateRule::kConvert: return f.usableArchive && w.canCreate && w.canConvert;
    case StateRule::kDelete: return f.usableSelection && f.writable && w.canModify;
    case StateRule::kEdit: return f.usableSelection && in.selectedCount == 1 && f.writable && d.canEdit;
    case StateRule::kView: return f.usableSelection && in.selectedCount == 1 && d.canView;
    case StateRule::kRename: return f.usableSelection && f.writable && d.canRename;
    case StateRule::kSwitchExtract: return HasSlot(d, e.slotA) || HasSlot(d, e.slotB);
    case StateRule::kSwitchAdd: return HasSlot(w, e.slotA);
    // A negative slotA means path support alone decides. In kPathSwitchAdd the same value fails in
    // HasSlot and grays the item.
    case StateRule::kPathSwitchExtract: return d.supportsPaths && (e.slotA < 0 || HasSlot(d, e.slotA));
    case StateRule::kPathSwitchAdd: return d.supportsPaths && HasSlot(w, e.slotA);
    case StateRule::kAddDirInfo: return d.supportsPaths && (w.pathsWithoutSwitch || HasSlot(w, e.slotA));
    case StateRule::kAbsolutePath: return d.supportsPaths;
    case StateRule::kStripRoot: return d.supportsPaths && HasSlot(w, e.slotA) && f.values.useAbsDirectory != 0;
    case StateRule::kBaseDirMode: return d.supportsPaths;
    case StateRule::kVolumes: return w.supportsVolumes;
    case StateRule::kLanguageSwitch: return d.hasLanguageSwitch;
    case StateRule::kLzhSlotOnly: return in.slot == kMenuSlotLzh && !in.lzhLibraryTooOld;
    case StateRule::kLzhSlotOnlyAnyVersion: return in.slot == kMenuSlotLzh;
    case StateRule::kNotZipShown: return !(in.archiveOpen && in.slot == kMenuSlotZip);
    case StateRule::kIgnoreLibrary: return !(in.archiveOpen && in.slot == e.argument);
    case StateRule::kTypeItem: return (in.creatableSlots >> e.argument & 1u) != 0;
    case StateRule::kMakeDirSub: return (f.values.makeArcNameDir & 0x10) != 0;
    // Needs bit 0x10 set and bit 0x02 clear: 0x11 passes, 0x12 does not.
    case StateRule::kMakeDirNewOnly: return (f.values.makeArcNameDir & 0x12) == 0x10;
    case StateRule::kNotWin32s: return !in.win32s;
    case StateRule::kNewShell: return in.newShell;
    case StateRule::kHtmlHelp: return in.htmlHelp == HtmlHelpSupport::kAvailable;
    case StateRule::kDragDropSelect: return f.values.selArcMode != 0;
  }
  // Reached only by a rule value without a case; such an item stays gray.
  return false;
}

// A grayed switch item shows what the library always does.
const DriverAbilities* FixedValueSource(const CommandEntry& e, const MenuStateInput& in) {
  switch (e.rule) {
    case StateRule::kSwitchExtract:
    case StateRule::kPathSwitchExtract:
    case StateRule::kLzhSlotOnly:
      // Checked uses slotA as an index into fixedValue, so an entry without a slot must get null
      // here and then shows its setting.
      return e.slotA >= 0 ? &in.driver : nullptr;
    case StateRule::kSwitchAdd:
    case StateRule::kPathSwitchAdd:
    case StateRule::kAddDirInfo:
    case StateRule::kStripRoot:
      return e.slotA >= 0 ? &in.writer : nullptr;
    default:
      return nullptr;
  }
}

bool Checked(const CommandEntry& e, const Facts& f, bool enabled) {
  // Outside kAvailable the stored setting has no say: kAlwaysOn shows the mark, kUnavailable shows
  // none.
  if (e.rule == StateRule::kHtmlHelp && f.in.htmlHelp != HtmlHelpSupport::kAvailable)
    return f.in.htmlHelp == HtmlHelpSupport::kAlwaysOn;
  if (!enabled) {
    if (const DriverAbilities* source = FixedValueSource(e, f.in)) return source->fixedValue[e.slotA] != 0;
  }
  return IsChecked(e, f.values);
}

}  // namespace

MenuStates ComputeMenuStates(const MenuStateInput& input, const MenuSettings& values) {
  bool usableArchive = input.archiveOpen && !input.noMembers;
  Facts f{input, values, usableArchive, usableArchive && input.selectedCount >= 1, !input.readOnly};
  MenuStates states{};
  for (size_t i = 0; i < kCommandTableSize && i < states.size(); ++i) {
    const CommandEntry& e = kCommandTable[i];
    bool handled = (input.missingActions >> static_cast<unsigned>(e.action) & 1u) == 0;
    bool allowed = Enabled(e, f);
    // Checked gets the rule's verdict without the handler test, so an item grayed just for a
    // missing handler still shows its setting.
    states[i] = {handled && allowed, Checked(e, f, allowed)};
  }
  return states;
}

// The states must come from ComputeMenuStates, since the index found in the table is used on them.
// If two entries share an id, the first one answers.
ItemState StateOf(const MenuStates& states, unsigned id) {
  for (size_t i = 0; i < kCommandTableSize && i < states.size(); ++i)
    if (kCommandTable[i].id == id) return states[i];
  return {false, false};
}

}  // namespace orvel
