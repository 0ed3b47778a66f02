// Names to add, their list lines, name lists, new-archive extensions and
// volume names.
#include "frontend/ops/add_names.h"

#include <gtest/gtest.h>

#include "frontend/drivers/driver_table.h"
#include "frontend/shell/interface_texts.h"

namespace orvel {
namespace {

// Each wide character is cut to one byte, so only ASCII text survives. That is enough for the
// trace labels built from the test paths.
std::string N(const std::wstring& w) { return std::string(w.begin(), w.end()); }

ArchiverDriver Record(DriverId id) {
  ArchiverDriver d{};
  InitializeDriver(id, d);
  return d;
}

TEST(AddNames, SplitIntoBaseAndStoredPart) {
  struct Case {
    const wchar_t* path;
    // dirInfo is true in every row, so the other two flags decide the cut. absolute cuts after the
    // drive root, and parent moves the cut one folder up unless the file already lies in the root,
    // as C:\a.txt does.
    bool dirInfo, absolute, parent;
    const wchar_t* base;
    const wchar_t* stored;
  } cases[] = {
      {L"C:\\src\\sub\\a.txt", true, false, false, L"C:\\src\\sub\\", L"a.txt"},
      {L"C:\\src\\sub\\a.txt", true, false, true, L"C:\\src\\", L"sub\\a.txt"},
      {L"C:\\src\\sub\\a.txt", true, true, false, L"C:\\", L"src\\sub\\a.txt"},
      {L"C:\\src\\tree\\", true, false, false, L"C:\\src\\", L"tree"},
      {L"C:\\a.txt", true, false, true, L"C:\\", L"a.txt"},
      {L"\\\\srv\\share\\d\\a.txt", true, false, false, L"\\\\srv\\share\\d\\", L"a.txt"},
      {L"\\\\\\share\\a.txt", true, false, false, L"\\\\nulhost/share\\", L"a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.path));
    OperationSnapshot s{};
    s.addDirInfo = c.dirInfo;
    s.useAbsDirectory = c.absolute;
    s.baseDirMode = c.parent;
    const SplitName split = SplitAddPath(c.path, s);
    EXPECT_EQ(split.base, c.base);
    EXPECT_EQ(split.stored, c.stored);
  }
}

TEST(AddNames, GroupsAndListLinesByDriver) {
  OperationSnapshot s{};
  s.addDirInfo = true;
  const std::vector<AddSource> sources = {
      {L"C:\\src\\a.txt", false}, {L"C:\\src\\tree", true}, {L"D:\\other\\b.txt", false}, {L"C:\\src\\c*.txt", false}};
  const ArchiverDriver lzh = Record(kDriverL2);
  // Only neighbouring sources with the same base share a group. c*.txt has the base of the first
  // group, but the D: source stands between them.
  const CollectedNames c = CollectAddNames(sources, lzh, kSlotLzh, s);
  EXPECT_TRUE(c.recursive);
  ASSERT_EQ(c.groups.size(), 3u);  // the third source has another base; the fourth starts a new group again
  EXPECT_EQ(c.groups[0].names, (std::vector<std::wstring>{L"a.txt", L"tree"}));
  EXPECT_TRUE(c.groups[2].wildcard);

  // A library that takes base directories in the list: every group.
  const AddList l = AddResponseList(c.groups, lzh, s, false);
  EXPECT_EQ(l.lines, (std::vector<std::wstring>{L"C:\\src\\", L"a.txt", L"tree", L"D:\\other\\", L"b.txt", L"C:\\src\\",
                                                L"c*.txt"}));
  EXPECT_TRUE(l.targetDirectory.empty());

  // 7z: the first group only, its base after the archive name.
  const ArchiverDriver sz = Record(kDriver7z);
  const AddList z = AddResponseList(c.groups, sz, s, false);
  EXPECT_EQ(z.lines, (std::vector<std::wstring>{L"a.txt", L"tree"}));
  EXPECT_EQ(z.targetDirectory, L"C:\\src\\");

  // Without paths the 7z names carry their base.
  s.addDirInfo = false;
  // A folder added without stored paths turns into a pattern for its contents, here tree\*, with
  // the base joined in front because no base is passed separately.
  const CollectedNames flat = CollectAddNames({{L"C:\\src\\tree", true}}, sz, kSlot7z, s);
  EXPECT_EQ(AddResponseList(flat.groups, sz, s, false).lines, (std::vector<std::wstring>{L"C:\\src\\tree\\*"}));

  // Absolute paths: no base line, the whole path stored.
  s.addDirInfo = s.useAbsDirectory = true;
  const CollectedNames abs = CollectAddNames({{L"C:\\src\\a.txt", false}}, lzh, kSlotLzh, s);
  EXPECT_EQ(AddResponseList(abs.groups, lzh, s, false).lines, (std::vector<std::wstring>{L"C:\\src\\a.txt"}));

  // Adding from the current directory (ISH).
  s.useAbsDirectory = false;
  const ArchiverDriver ish = Record(kDriverIsh);
  const AddList i =
      AddResponseList(CollectAddNames({{L"C:\\src\\a.txt", false}}, ish, kSlotIsh, s).groups, ish, s, false);
  // The current directory has no closing backslash, unlike the base lines and the 7z target
  // directory.
  EXPECT_EQ(i.currentDirectory, L"C:\\src");
  EXPECT_TRUE(i.targetDirectory.empty());
}

// Widens byte by byte in place of a code page conversion, so it suits ASCII lists only.
std::wstring Ansi(const std::string& b) { return std::wstring(b.begin(), b.end()); }

TEST(AddNames, NameListsByTheirByteOrderMarks) {
  // The hex escape ends at the dot because a dot is not a hex digit, so the last name is the
  // single character U+65E5 followed by .txt.
  const std::vector<std::wstring> want = {L"a b.txt", L"c.txt", L"\x65E5.txt"};
  EXPECT_EQ(ParseNameList("\xEF\xBB\xBF\"a b.txt\" c.txt\r\n\xE6\x97\xA5.txt", Ansi), want);
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // Builds both byte orders from one text. U+65E5 becomes E5 65 in le and 65 E5 in be. Tab and a
  // bare line feed separate names here, where the UTF-8 list uses a space and CR LF.
  for (wchar_t c : std::wstring(L"\"a b.txt\"\tc.txt\n\x65E5.txt")) {
    le += static_cast<char>(c & 0xFF), le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8), be += static_cast<char>(c & 0xFF);
  }
  EXPECT_EQ(ParseNameList(le, Ansi), want);
  EXPECT_EQ(ParseNameList(be, Ansi), want);
  // With no mark in front the bytes go through the Ansi converter. Two spaces in a row do not
  // produce an empty name.
  EXPECT_EQ(ParseNameList("x.txt  y.txt", Ansi), (std::vector<std::wstring>{L"x.txt", L"y.txt"}));

  // Static, because the lambda below captures nothing and could not use a local string otherwise.
  static const std::string list = "one.txt sub\\";
  const auto read = [](const std::wstring& path, std::string* bytes) {
    // The list file must be asked for under the name exactly as typed. A path already joined to
    // C:\cur would fail here and one.txt would be lost.
    if (path != L"list.txt") return false;
    *bytes = list;
    return true;
  };
  EXPECT_EQ(CommandLineAddNames({L"-x", L"", L"C:\\f.txt", L"@list.txt", L"rel.txt", L"D:"}, L"C:\\cur", read, Ansi),
            (std::vector<std::wstring>{L"C:\\f.txt", L"C:\\cur\\one.txt", L"C:\\cur\\rel.txt"}));
}

TEST(AddNames, NewArchiveExtensions) {
  const ArchiverDriver tar = Record(kDriverTar), bga = Record(kDriverBga), lzh = Record(kDriverL2);
  // The third argument is the TAR method (0 gives tgz, 1 TBZ, 2 TAR), the fourth the BGA method,
  // and the last one selects small letters.
  EXPECT_EQ(SlotExtension(tar, kSlotTar, 0, 0, true), L".tgz");
  EXPECT_EQ(SlotExtension(tar, kSlotTar, 1, 0, false), L".TBZ");
  EXPECT_EQ(SlotExtension(tar, kSlotTar, 2, 0, false), L".TAR");
  EXPECT_EQ(SlotExtension(bga, kSlotBga, 0, 1, false), L".BZA");
  EXPECT_EQ(SlotExtension(lzh, kSlotLzh, 0, 0, false), L".LZH");
  // With the last argument false the extension is replaced, or appended when there is none. With
  // true an existing extension stays even if it belongs to another format.
  EXPECT_EQ(WithArchiveExtension(L"C:\\setup.exe", L".LZH", false), L"C:\\setup.LZH");
  EXPECT_EQ(WithArchiveExtension(L"C:\\NEWARC", L".LZH", false), L"C:\\NEWARC.LZH");
  EXPECT_EQ(WithArchiveExtension(L"C:\\a.zip", L".LZH", true), L"C:\\a.zip");
}

TEST(AddNames, VolumeNames) {
  const VolumeStyle cab = VolumeStyle::kCabTwoDigits, seven = VolumeStyle::kNumbered;
  EXPECT_EQ(FirstVolumeName(L"C:\\NEWARC.cab", cab), L"C:\\NEWARC01.cab");
  EXPECT_EQ(FirstVolumeName(L"C:\\NEWARC.cab", VolumeStyle::kCabOneDigit), L"C:\\NEWARC1.cab");
  EXPECT_EQ(FirstVolumeName(L"C:\\NEWARC.7z", seven), L"C:\\NEWARC.7z.001");
  EXPECT_EQ(FirstVolumeName(L"C:\\NEWARC.7z.001", seven), L"C:\\NEWARC.7z.001");
  // VolumeName writes the CAB extension in capitals, while FirstVolumeName keeps the case it was
  // given.
  EXPECT_EQ(VolumeName(L"C:\\NEWARC01.cab", cab, 2, false), L"C:\\NEWARC02.CAB");
  // The last argument tells whether a name without a number may receive one. With false plain.cab
  // comes back unchanged; with true backup.cab becomes backup01.CAB.
  EXPECT_EQ(VolumeName(L"C:\\plain.cab", cab, 2, false), L"C:\\plain.cab");
  EXPECT_EQ(VolumeName(L"C:\\backup.cab", cab, 1, true), L"C:\\backup01.CAB");
  EXPECT_EQ(VolumeName(L"C:\\data.7z", seven, 2, true), L"C:\\data.7z.002");
  EXPECT_EQ(VolumeName(L"C:\\NEWARC.7z.001", seven, 3, false), L"C:\\NEWARC.7z.003");
  EXPECT_EQ(FirstVolumeName(L"C:\\backup.cab", cab), L"C:\\backup01.cab");
  EXPECT_TRUE(IsFirstVolume(L"C:\\x01.cab", cab));
  EXPECT_FALSE(IsFirstVolume(L"C:\\x.cab", cab));
}

TEST(AddNames, FilterLists) {
  const ArchiverDriver lzh = Record(kDriverL2), cab = Record(kDriverCab);
  const ArchiverDriver* slots[kSlotCount] = {&lzh, nullptr, nullptr, &cab};
  EXPECT_EQ(ArchiveFilterList(slots, kSlotCount, lzh.formatBit | cab.formatBit),
            L"ARC Files (*.*)|*.lzh;*.cab|"
            L"LZH Files (*.lzh;*.lzs)|*.lzh|"
            L"CAB Files (*.cab)|*.cab|"
            L"SFX (*.exe)|*.exe;*.lzh;*.cab|"
            L"All files (*.*)|*.*|");
  EXPECT_EQ(ArchiveFilterList(slots, kSlotCount, cab.formatBit),
            L"ARC Files (*.*)|*.cab|CAB Files (*.cab)|*.cab|SFX (*.exe)|*.exe;*.cab|All files (*.*)|*.*|");
  EXPECT_EQ(AddFilterList(L"*.txt"), L"Previous|*.txt|All files (*.*)|*.*|");
  EXPECT_EQ(AddFilterList(L""), L"All files (*.*)|*.*|");
  // The names around the masks come from the interface texts.
  InstallJapaneseTexts();
  EXPECT_EQ(ArchiveFilterList(slots, kSlotCount, cab.formatBit),
            L"書庫 ファイル (*.*)|*.cab|CAB ファイル (*.cab)|*.cab|自己解凍書庫 (*.exe)|*.exe;*.cab|"
            L"すべてのファイル (*.*)|*.*|");
  EXPECT_EQ(AddFilterList(L"*.txt"), L"前回の指定|*.txt|すべてのファイル (*.*)|*.*|");
  InstallEnglishTexts();
}

}  // namespace
}  // namespace orvel
