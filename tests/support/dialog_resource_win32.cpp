/*
 * Decodes a dialog template from a module's resource bytes and compares its controls with what a
 * test expects. ReadDialogResource moves one Reader through the bytes from front to back, so its
 * calls must follow the stored order of the fields, even for values it discards. Reads past the
 * end give zeros, and a single check at the end decides whether the template counts as found.
 */
#include "support/dialog_resource.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace ovtest {
namespace {

class Reader {
 public:
  Reader(const BYTE* data, size_t size) : p_(data), start_(data), end_(data + size) {}
  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  short Short() { return static_cast<short>(Take<WORD>()); }
  // A zero-terminated string, or 0xFFFF and an ordinal shown as "#n".
  std::wstring SzOrOrdinal() {
    // The bytes FF FF 80 00 give "#128", which ClassName turns into "Button".
    if (p_ + 2 <= end_ && p_[0] == 0xFF && p_[1] == 0xFF) {
      p_ += 2;
      return L"#" + std::to_wstring(Word());
    }
    std::wstring s;
    for (WORD c; p_ + 2 <= end_ && (c = Word()) != 0;) s += static_cast<wchar_t>(c);
    return s;
  }
  // Rounds the offset from the template's start, not the address: with n = 4, offset 18 becomes 20
  // and 20 stays.
  void Align(size_t n) { p_ = start_ + (static_cast<size_t>(p_ - start_) + n - 1) / n * n; }
  void Skip(size_t n) { p_ += n; }
  bool Ok() const { return p_ <= end_; }

 private:
  template <typename T>
  T Take() {
    T v{};
    if (p_ + sizeof v <= end_) std::memcpy(&v, p_, sizeof v);
    // The cursor moves even when nothing could be read, so after an overrun Ok stays false.
    p_ += sizeof v;
    return v;
  }
  const BYTE* p_;
  const BYTE* start_;
  const BYTE* end_;
};

std::wstring ClassName(const std::wstring& raw) {
  static const wchar_t* const kAtoms[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar", L"ComboBox"};
  for (int i = 0; i < 6; ++i)
    if (raw == L"#" + std::to_wstring(0x80 + i)) return kAtoms[i];
  return raw;
}

}  // namespace

// The first control wins when ids repeat; the pointer is valid only while controls is unchanged.
const TemplateControl* DialogResource::Control(DWORD id) const {
  for (const TemplateControl& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

DialogResource ReadDialogResource(HMODULE module, const wchar_t* name, WORD language) {
  DialogResource out;
  // The two calls take type and name in opposite order.
  HRSRC info = language ? FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_DIALOG), name, language)
                        : FindResourceW(module, name, reinterpret_cast<LPCWSTR>(RT_DIALOG));
  if (!info) return out;
  HGLOBAL loaded = LoadResource(module, info);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return out;
  Reader r(data, SizeofResource(module, info));
  const bool extended = r.Word() == 1 && r.Word() == 0xFFFF;
  if (extended) {
    r.Dword();  // help id
    r.Dword();  // extended style
    out.style = r.Dword();
  } else {
    // The test above has already consumed one or two words, and a classic template starts with its
    // style, so reading begins again.
    r = Reader(data, SizeofResource(module, info));
    out.style = r.Dword();
    r.Dword();
  }
  const WORD count = r.Word();
  out.x = r.Short();
  out.y = r.Short();
  out.cx = r.Short();
  out.cy = r.Short();
  r.SzOrOrdinal();  // menu
  r.SzOrOrdinal();  // class
  out.caption = r.SzOrOrdinal();
  // The font fields exist only with this style bit; reading them without it would shift every
  // control that follows.
  if (out.style & DS_SETFONT) {
    r.Word();  // point size
    if (extended) r.Skip(4);  // weight, italic, character set
    r.SzOrOrdinal();
  }
  // The Ok test keeps a truncated template from running through its whole claimed count.
  for (WORD i = 0; i < count && r.Ok(); ++i) {
    r.Align(4);
    TemplateControl c;
    if (extended) {
      r.Dword();  // help id
      r.Dword();  // extended style
      c.style = r.Dword();
    } else {
      c.style = r.Dword();
      r.Dword();
    }
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = extended ? r.Dword() : r.Word();
    c.cls = ClassName(r.SzOrOrdinal());
    c.text = r.SzOrOrdinal();
    const WORD extra = r.Word();  // creation data; the classic size counts its own word
    // With extra = 6, the extended form skips 6 bytes and the classic form 4.
    r.Skip(extended ? extra : (extra > 2 ? extra - 2 : 0));
    out.controls.push_back(c);
  }
  out.found = r.Ok();
  return out;
}

void ExpectControls(const DialogResource& d, const std::vector<ExpectedControl>& expected) {
  EXPECT_EQ(d.controls.size(), expected.size());
  for (const ExpectedControl& c : expected) {
    SCOPED_TRACE(c.id);
    const TemplateControl* got = d.Control(c.id);
    // A missing control ends the whole comparison here, while the EXPECT checks let it go on.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->cls, c.cls);
    if (c.cx) {
      EXPECT_EQ(got->x, c.x);
      EXPECT_EQ(got->y, c.y);
      EXPECT_EQ(got->cx, c.cx);
      EXPECT_EQ(got->cy, c.cy);
    }
    // Bits of kind outside kindMask could never match.
    EXPECT_EQ(got->style & c.kindMask, c.kind);
    if (c.text) {
      EXPECT_EQ(got->text, c.text);
    }
  }
}

}  // namespace ovtest
