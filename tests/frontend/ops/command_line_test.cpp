// The command lines the builder composes, checked against lines worked out
// by hand from the driver table: every operation code on the LZH driver of
// the system's own library, and the whole-archive extraction and the list
// forms on each other driver.
#include "frontend/ops/command_line.h"

#include <gtest/gtest.h>

#include "frontend/drivers/driver_table.h"

namespace orvel {
namespace {

// The two records of a slot as the initialiser fills them.
struct Records {
  // Extraction reads the active record and the writing codes of some drivers read the twin, so
  // both start from the same initial values and a test then changes just the one it is about.
  ArchiverDriver active{};
  ArchiverDriver twin{};
  explicit Records(DriverId id) {
    InitializeDriver(id, active);
    InitializeDriver(id, twin);
    // Both pointers lead to the twin, also from the twin itself, so following writerTwin from
    // either record ends at the same place. They point into this very object: a copied Records
    // would still refer to the twin of the one it was copied from.
    active.writerTwin = &twin;
    twin.writerTwin = &twin;
  }
};

// Extraction with paths, attributes, overwrite questions, the invalid-path
// check, the 'n' and beep switches on; every progress display shown.
OperationSnapshot BaseSnapshot() {
  // Fields not named below keep their defaults; a test switches on the rest, such as multiVolume
  // or encryptMembers, for itself.
  OperationSnapshot s{};
  s.extractDir = s.meltingAttribute = s.overWriteMode = s.invalidPathCheck = true;
  s.useGnSwitch = s.useMsgBeep = true;
  s.addBarView = s.extractBarView = s.deleteBarView = s.runBarView = true;
  // Setting 2 comes out as "-jtp0"; the priority test below holds the whole mapping.
  s.dllPriority = 2;
  s.lzhHeaderMode = 2;
  s.lzhMethodMode = 5;
  s.lzhHufBufferMode = 1;
  s.zipMethodLevel = 6;
  // The choice arrays are indexed by the method mode, and the two formats count differently:
  // choice 1 gives "-mx=5" for ZIP, while for 7z it is choice 2 that gives "-mx=5".
  s.sevenZipZLevelChoice[0] = 1;
  s.sevenZipLevelChoice[0] = 2;
  s.sevenZipUseSolid = s.sevenZipMakeCompressedHd = true;
  s.sevenZipVolumeSize = 1469;
  s.cabMethodLevel = 15;
  s.gzipMethodLevel = 6;
  s.bzipMethodLevel = 9;
  s.bgaGzipMethodLevel = 6;
  s.bgaBzipMethodLevel = 9;
  s.workDir = L"C:\\work";
  return s;
}

// The request keeps the address of r.active, not a copy. The Records must therefore outlive the
// request, and a change made to the record after this call still shows in the next line built.
OperationRequest Request(const Records& r, DriverId id, wchar_t code, const wchar_t* archive) {
  OperationRequest q;
  q.code = code;
  q.active = &r.active;
  q.slot = SlotOfDriver(id);
  q.snapshot = BaseSnapshot();
  q.facts.tarArchiveType = -1;
  q.archivePath = archive;
  // The count decides whether a selection is partial: two members of five are sent as a list,
  // while five of five can count as the whole archive.
  q.listLineCount = 5;
  q.responseFilePath = L"C:\\work\\OVR1.tmp";
  return q;
}

TEST(CommandLineBuilder, UnlhaExtractsTheWholeArchiveWithTheDefaultSettings) {
  Records r(kDriverL1);
  // What the probe of unlha32.dll 2.65 changes in both records.
  for (ArchiverDriver* d : {&r.active, &r.twin}) {
    // Set against the plain kDriverL1 line in the table of drivers below, these five slots and the
    // two facts set further down account for the seven extra switches: -jss0, -gt0, -jsp1, -jsz0,
    // -jp1, -jsm1 and -jtp0.
    for (int slot : {5, 7, 8, 27, 30}) d->slots[slot].kind = kSwitchSuffixOnWhenTrue;
    d->slots[27].fixedValue = 1;
    // Stored without the switch prefix: "-" followed by "-3" gives the "--3" that stands right
    // before the archive.
    d->endOfSwitches = L"-3";
    d->version = 265;
  }
  OperationRequest q = Request(r, kDriverL1, L'x', L"C:\\arc\\a.lzh");
  q.facts.lzhSkipSharedSwitch = q.facts.lzhSpecialDirSwitch = true;
  // Given without a trailing backslash; the builder adds it, so the line ends the directory with
  // one.
  q.targetDirectory = L"C:\\dest";
  const BuiltCommand b = BuildCommandLine(q);
  EXPECT_FALSE(b.listMode);
  EXPECT_EQ(b.commandLine,
            L"e -jss0 -gt0 -n0 -jsp1 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 -jsz0 -gn1 -jp1 -jsm1 -jtp0 "
            L"\"-wC:\\work\\\" --3 \"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"*.*\" ");
}

// A run without dialogs (-n) must not wait on a question nobody sees: the
// library is told to ask nothing and to show no boxes.
TEST(CommandLineBuilder, RunsWithoutDialogsTellTheLibraryToAskNothing) {
  Records r(kDriverL2);
  OperationRequest q = Request(r, kDriverL2, L'x', L"C:\\arc\\a.lzh");
  q.facts.lzhSkipSharedSwitch = true;
  q.targetDirectory = L"C:\\dest";
  q.withDialogs = false;
  // Apart from the added -gm1, the two question switches turn from -jyc0 -jyo0 to -jyc1 -jyo1. The
  // other switches are those of a run with dialogs.
  EXPECT_EQ(BuildCommandLine(q).commandLine, L"e -jss0 -n0 -gm1 -jsp1 -x1 -jf1 -a1 -c0 -jyc1 -jyo1 -jc0 "
                                             L"\"-wC:\\work\\\" \"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"*.*\" ");
  for (wchar_t code : {L'd', L'u', L't'}) {
    q.code = code;
    // The blanks on both sides make this match the whole switch and not the beginning of a longer
    // one.
    EXPECT_NE(BuildCommandLine(q).commandLine.find(L" -gm1 "), std::wstring::npos) << static_cast<char>(code);
  }
  q.code = L'x';
  q.withDialogs = true;
  // Searched without a value, so neither -gm0 nor -gm1 may appear once dialogs are back.
  EXPECT_EQ(BuildCommandLine(q).commandLine.find(L"-gm"), std::wstring::npos);
}

struct CodeCase {
  wchar_t code;
  std::vector<std::wstring> members;  // of 5 list lines
  // Empty for the codes that write no files out; the expected line then has no directory after the
  // archive.
  const wchar_t* target;
  const wchar_t* expected;
  std::vector<std::wstring> responseLines;
};

TEST(CommandLineBuilder, EveryOperationCodeOnTheOwnLzhLibrary) {
  // Some rows differ in small ways on purpose. 'p' is given two members but lists the first alone.
  // 'r' and 'R' both become "e -x0", and 'R' adds -gm1 even though dialogs are on. A folder "dir/"
  // is listed as "dir\*.*" so that its contents are matched. With a list, -p1 is added for the
  // codes here other than 'x'.
  const std::vector<CodeCase> cases = {
      {L'x', {}, L"C:\\dest", L"e -jss0 -n0 -jsp1 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 \"-wC:\\work\\\" "
                               L"\"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"*.*\" ", {}},
      {L'x', {L"a.txt", L"dir/"}, L"C:\\dest",
       L"e -jss0 -n0 -jsp1 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 \"-wC:\\work\\\" "
       L"\"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"@C:\\work\\OVR1.tmp\" ",
       {L"\"-gba.txt\"", L"\"-gbdir\\*.*\""}},
      {L't', {}, L"", L"t -jss0 -n0 -x1 -a1 -jc0 \"-wC:\\work\\\" \"C:\\arc\\a.lzh\" \"*.*\" ", {}},
      {L'd', {L"a.txt"}, L"",
       L"d -jss0 -n0 -a1 -jc0 -t0 \"-wC:\\work\\\" -p1 \"C:\\arc\\a.lzh\" \"@C:\\work\\OVR1.tmp\" ",
       {L"\"-gba.txt\""}},
      {L'p', {L"docs/readme.txt", L"b.txt"}, L"",
       L"p -jss0 -n0 -a1 -jc0 \"-wC:\\work\\\" -p1 \"C:\\arc\\a.lzh\" \"@C:\\work\\OVR1.tmp\" ",
       {L"\"-gbdocs\\readme.txt\""}},
      {L'r', {L"b.exe"}, L"C:\\tmp\\v",
       L"e -x0 -jss0 -n0 -a1 -jc0 \"-wC:\\work\\\" -p1 \"C:\\arc\\a.lzh\" \"C:\\tmp\\v\\\" \"@C:\\work\\OVR1.tmp\" ",
       {L"\"-gbb.exe\""}},
      {L'R', {L"b.exe"}, L"C:\\tmp\\v",
       L"e -x0 -jss0 -n0 -gm1 -a1 -jc0 \"-wC:\\work\\\" -p1 \"C:\\arc\\a.lzh\" \"C:\\tmp\\v\\\" "
       L"\"@C:\\work\\OVR1.tmp\" ",
       {L"\"-gbb.exe\""}},
      {L'E', {}, L"C:\\dest", L"E -jss0 -n0 -a1 -jc0 \"-wC:\\work\\\" \"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"*.*\" ", {}},
      {L'n', {L"a.txt"}, L"",
       L"n -jss0 -n0 -a1 -jc0 \"-wC:\\work\\\" -p1 \"C:\\arc\\a.lzh\" \"@C:\\work\\OVR1.tmp\" ", {L"\"-gba.txt\""}},
  };
  Records r(kDriverL2);
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.code)) + " with " + std::to_string(c.members.size()));
    OperationRequest q = Request(r, kDriverL2, c.code, L"C:\\arc\\a.lzh");
    // The Huffman fact is on, yet no line of this table gains a switch from it.
    q.facts.lzhSkipSharedSwitch = q.facts.lzhHuffmanBufferSwitch = true;
    q.members = c.members;
    q.targetDirectory = c.target;
    const BuiltCommand b = BuildCommandLine(q);
    EXPECT_EQ(b.commandLine, c.expected);
    EXPECT_EQ(b.responseLines, c.responseLines);
    // Holds because each row selects fewer than the five list lines. A 'p' row with all five
    // members would not use a list on this driver, as the list mode test shows.
    EXPECT_EQ(b.listMode, !c.members.empty());
  }
}

TEST(CommandLineBuilder, AddingNamesTheGroupsInTheListAndCarriesTheCompressionSwitches) {
  Records r(kDriverL2);
  OperationRequest q = Request(r, kDriverL2, L'u', L"C:\\arc\\a.lzh");
  q.facts.lzhSkipSharedSwitch = q.facts.lzhHuffmanBufferSwitch = true;
  // A line ending in a backslash is a base directory and the names after it are relative to it;
  // both kinds go into the list with the same -gb form.
  q.addLines = {L"C:\\src\\", L"f1.txt"};
  q.targetDirectory = L"C:\\src";  // listed as a base directory instead
  BuiltCommand b = BuildCommandLine(q);
  EXPECT_TRUE(b.listMode);
  // addDirInfo is off in the base snapshot, hence -x0, placed after the work directory and right
  // before the archive.
  EXPECT_EQ(b.commandLine, L"u -jss0 -n0 -a0 -c0 -jc0 -h2 -jm2 -t0 \"-wC:\\work\\\" -x0 \"C:\\arc\\a.lzh\" "
                           L"\"@C:\\work\\OVR1.tmp\" ");
  EXPECT_EQ(b.responseLines, (std::vector<std::wstring>{L"\"-gbC:\\src\\\"", L"\"-gbf1.txt\""}));

  // With paths and recursion: slot 11 with empty folders (slot 12).
  q.snapshot.addDirInfo = q.recursive = q.snapshot.makeLhd = true;
  // A BuiltCommand is a finished result, so the line has to be built again after each change to
  // the request.
  b = BuildCommandLine(q);
  // The fragment runs up to the archive name, which also fixes the order: paths, recursion, then
  // -a2 for the empty folders.
  EXPECT_NE(b.commandLine.find(L" -x1 -r2 -a2 \"C:\\arc"), std::wstring::npos) << b.commandLine;
  // "Use r&1 switch": recursion through slot 10 instead, without the empty-folder switch.
  q.forceR1Mode = true;
  b = BuildCommandLine(q);
  // With -r1 directly before the archive there is no room for -a2, so this one search proves both
  // the other recursion switch and the missing empty-folder switch.
  EXPECT_NE(b.commandLine.find(L" -x1 -r1 \"C:\\arc"), std::wstring::npos) << b.commandLine;
  // Put back so that the checks below differ from the earlier ones in the empty archive alone.
  q.forceR1Mode = false;
  // The same on a new archive is permitted, nothing else is.
  q.archiveIsEmpty = true;
  EXPECT_EQ(BuildCommandLine(q).refusal, Refusal::kNone);
  q.code = L'x';
  EXPECT_EQ(BuildCommandLine(q).refusal, Refusal::kNotPermitted);
}

struct DriverCase {
  DriverId id;
  const wchar_t* archive;
  std::vector<std::wstring> members;
  const wchar_t* expected;
  std::vector<std::wstring> responseLines;
};

TEST(CommandLineBuilder, ExtractionOnEachDriverOfTheTable) {
  // The drivers differ in form as much as in switches. The ZIP and 7z lines of the 7-zip family
  // join the target to -o inside the quotes and end the switches with "--"; ARJ marks switches
  // with a trailing '+' or '-' and names its list file with '!' instead of '@'. The b2e row fills
  // responseLines too, although its names already stand on the line.
  const std::vector<DriverCase> cases = {
      {kDriverL1, L"C:\\arc\\a.lzh", {},
       L"e -n0 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 -gn1 \"-wC:\\work\\\" \"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"*.*\" ", {}},
      {kDriverZ1, L"C:\\arc\\a.zip", {}, L"x \"-wC:\\work\\\" \"C:\\arc\\a.zip\" \"-oC:\\dest\\\" -- \"*\" ", {}},
      // unzip32.dll: '/' separators, no pattern for the whole archive, "-i" unless hidden.
      {kDriverZ2, L"C:\\arc\\a.zip", {}, L"-u -i --o \"C:/arc/a.zip\" \"C:/dest/\" ", {}},
      {kDriverZ2, L"C:\\arc\\a.zip", {L"dir/sub/f.txt", L"-x[1].txt"},
       L"-u -i --o \"C:/arc/a.zip\" \"C:/dest/\" \"@C:\\work\\OVR1.tmp\" ",
       {L"\"dir/sub/f.txt\"", L"\"[-]x[1].txt\""}},
      {kDriver7z, L"C:\\arc\\a.7z", {}, L"x \"-wC:\\work\\\" \"C:\\arc\\a.7z\" \"-oC:\\dest\\\" -- \"*\" ", {}},
      {kDriverCab, L"C:\\arc\\a.cab", {}, L"-x -n \"C:\\arc\\a.cab\" \"C:\\dest\\\" \"*.*\" ", {}},
      {kDriverTar, L"C:\\arc\\a.tar", {},
       L"-x -V --display-dialog=1 --use-directory=1 -f \"C:\\arc\\a.tar\" -o \"C:\\dest\\\" \"*.*\" ", {}},
      {kDriverBga, L"C:\\arc\\a.gza", {}, L"x -a -n \"C:\\arc\\a.gza\" \"C:\\dest\\\" \"*.*\" ", {}},
      {kDriverArj, L"C:\\arc\\a.arj", {},
       L"x -i- -hj- -jf+ -a+ -c- -jyc- -jyo- -hn+ \"C:\\arc\\a.arj\" \"C:\\dest\\\" \"*.*\" ", {}},
      {kDriverArj, L"C:\\arc\\a.arj", {L"a.txt"},
       L"x -i- -hj- -jf+ -a+ -c- -jyc- -jyo- -hn+ -p+ \"C:\\arc\\a.arj\" \"C:\\dest\\\" \"!C:\\work\\OVR1.tmp\" ",
       {L"\"a.txt\""}},
      // Without whole-archive calls the list is always sent.
      {kDriverGca, L"C:\\arc\\a.gca", {L"a.txt"},
       L"ex -sx1 -xx1 -yx1 \"C:\\arc\\a.gca\" \"C:\\dest\\\" \"@C:\\work\\OVR1.tmp\" ", {L"\"a.txt\""}},
      {kDriverRar, L"C:\\arc\\a.rar", {}, L"-x -u -- \"C:\\arc\\a.rar\" \"C:\\dest\\\" \"*\" ", {}},
      // No response files: the names follow on the line itself.
      {kDriverB2e, L"C:\\arc\\a.b2e", {L"a.txt", L"b c.txt"},
       L"-e \"C:\\arc\\a.b2e\" \"-oC:\\dest\\\" -- \"a.txt\" \"b c.txt\" ", {L"\"a.txt\"", L"\"b c.txt\""}},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.id);
    // Built anew for each row, since the initial values depend on the driver.
    Records r(c.id);
    OperationRequest q = Request(r, c.id, L'x', c.archive);
    q.members = c.members;
    // For GCA the one selected member is the entire archive, which elsewhere could count as a
    // whole-archive call. The row therefore shows that the list is sent even then.
    q.listLineCount = c.id == kDriverGca ? 1 : 5;
    q.targetDirectory = L"C:\\dest";
    const BuiltCommand b = BuildCommandLine(q);
    EXPECT_EQ(b.commandLine, c.expected);
    EXPECT_EQ(b.responseLines, c.responseLines);
  }
}

TEST(CommandLineBuilder, SelfExtractingAndConvertingLines) {
  Records cab(kDriverCab);
  OperationRequest s = Request(cab, kDriverCab, L's', L"C:\\arc\\a.cab");
  s.targetDirectory = L"C:\\dest";
  // The self-extractor code takes the target directory and the pattern as extraction does, but
  // without the "-n" of the CAB extraction line.
  EXPECT_EQ(BuildCommandLine(s).commandLine, L"-f \"C:\\arc\\a.cab\" \"C:\\dest\\\" \"*.*\" ");
  // The second step of a convert adds the first step's files into the new archive.
  Records lzh(kDriverL2);
  // The source files are handed over as a single pattern after the archive, so no list file is
  // named, unlike adding with 'u'.
  OperationRequest j = Request(lzh, kDriverL2, L'j', L"C:\\arc\\new.lzh");
  j.facts.lzhSkipSharedSwitch = j.facts.lzhHuffmanBufferSwitch = true;
  j.convertSource = L"C:\\work\\conv\\*.*";
  EXPECT_EQ(BuildCommandLine(j).commandLine, L"j -jss0 -n0 -x1 -a1 -jc0 -h2 -jm2 -t0 \"-wC:\\work\\\" "
                                            L"\"C:\\arc\\new.lzh\" \"C:\\work\\conv\\*.*\" ");
}

TEST(CommandLineBuilder, UnlhaSelfExtractorOptions) {
  Records lzh(kDriverL1);
  // The twin alone is given the ability; the active record stays as the initialiser left it.
  lzh.twin.canMakeSfx = 1;
  struct Case {
    // Kinds 2 and 3 give -jw1 and -jw3, kinds 4 and 5 give -gw1 and -gw3, and kind 1 writes no
    // such switch. Where the library knows the language switch, a letter goes before the digit:
    // kind 2 in Japanese is -jwj1, kind 3 otherwise is -jwe3.
    int kind;
    bool language, japanese, capital, all;
    const wchar_t* name;
    const wchar_t* expected;  // the options between the switches before and after them
  } cases[] = {
      {2, true, true, false, false, L"", L"-jwj1 "},
      {3, true, false, false, false, L"", L"-jwe3 "},
      {5, false, false, false, false, L"", L"-gw3 "},
      {4, true, false, false, false, L"setup", L"-gwe1 \"-grsetup\" "},
      {1, true, false, true, true, L"", L"-i0 -gu "},
      {2, false, false, true, false, L"", L"-jw1 -i0 "},
  };
  for (const Case& c : cases) {
    OperationRequest s = Request(lzh, kDriverL1, L's', L"C:\\arc\\a.lzh");
    s.facts.lzhSfxLanguageSwitch = c.language;
    // The library supports both conversions in every row, so the row's own choices decide whether
    // -i0 and -gu are written.
    s.facts.lzhConvertCapitalSwitch = s.facts.lzhConvertAllSwitch = true;
    s.sfx.kind = c.kind;
    s.sfx.japanese = c.japanese;
    s.sfx.convertCapital = c.capital;
    s.sfx.convertAll = c.all;
    s.sfx.name = c.name;
    const std::wstring line = BuildCommandLine(s).commandLine;
    SCOPED_TRACE(std::string(line.begin(), line.end()));
    // The added blank in front makes the expected options start at a switch boundary.
    EXPECT_NE(line.find(std::wstring(L" ") + c.expected), std::wstring::npos);
  }
  // While adding, without the name.
  OperationRequest u = Request(lzh, kDriverL1, L'u', L"C:\\arc\\a.lzh");
  u.addLines = {L"C:\\src\\", L"a.txt"};
  u.sfxWhileAdding = true;
  u.sfx.kind = 4;
  // A name is set although it must not be used; without it the search for -gr below would prove
  // nothing.
  u.sfx.name = L"ignored";
  const std::wstring line = BuildCommandLine(u).commandLine;
  SCOPED_TRACE(std::string(line.begin(), line.end()));
  EXPECT_NE(line.find(L" -gw1 "), std::wstring::npos);
  EXPECT_EQ(line.find(L"-gr"), std::wstring::npos);
}

TEST(CommandLineBuilder, ProgressDisplayAndPathsFollowTheSnapshot) {
  Records r(kDriverZ2);
  OperationRequest q = Request(r, kDriverZ2, L'x', L"C:\\a.zip");
  q.targetDirectory = L"C:\\dest";
  q.snapshot.extractBarView = false;
  q.snapshot.extractIgnoreTimestamp = true;
  // Compared with "-u -i --o" in the table of drivers: ignoring timestamps turns -u into -x, and
  // the hidden progress display turns -i into --i.
  EXPECT_EQ(BuildCommandLine(q).commandLine, L"-x --i --o \"C:/a.zip\" \"C:/dest/\" ");
  q.snapshot.extractDir = false;
  // Dropping the paths adds -j and leaves the rest as it was.
  EXPECT_EQ(BuildCommandLine(q).commandLine, L"-x --i -j --o \"C:/a.zip\" \"C:/dest/\" ");
}

TEST(CommandLineBuilder, SevenZipNamesItsCharsetFromVersion442) {
  Records r(kDriver7z);
  OperationRequest q = Request(r, kDriver7z, L'x', L"C:\\a.7z");
  q.targetDirectory = L"C:\\dest";
  // Set after the request was made; the builder sees it through the request's pointer to the
  // record.
  r.active.version = 442;
  EXPECT_NE(BuildCommandLine(q).commandLine.find(L"\"-oC:\\dest\\\" -scsWIN -- \"*\""), std::wstring::npos);
  r.active.useUtf8 = 1;
  EXPECT_NE(BuildCommandLine(q).commandLine.find(L" -scsUTF-8 -- "), std::wstring::npos);
  r.active.version = 441;
  // UTF-8 is still on here, so it is the version alone that removes the switch.
  EXPECT_EQ(BuildCommandLine(q).commandLine.find(L"-scs"), std::wstring::npos);
}

TEST(CommandLineBuilder, PriorityAndWorkDirectorySwitches) {
  Records r(kDriverL2);
  // The -jtp switch belongs to slot 30, which has to be enabled on this driver before a priority
  // can be written.
  r.active.slots[30].kind = kSwitchSuffixOnWhenTrue;
  OperationRequest q = Request(r, kDriverL2, L't', L"C:\\a.lzh");
  for (int setting = 0; setting <= 6; ++setting) {
    q.snapshot.dllPriority = setting;
    // Indexed by the setting: 3 gives -1 and so " -jtp-1 ". The last two settings both end at -15.
    const int expected[] = {2, 1, 0, -1, -2, -15, -15};
    EXPECT_NE(BuildCommandLine(q).commandLine.find(L" -jtp" + std::to_wstring(expected[setting]) + L" "),
              std::wstring::npos);
  }
  q.snapshot.workDir = L"";
  // An empty work directory drops the whole switch instead of writing an empty path.
  EXPECT_EQ(BuildCommandLine(q).commandLine.find(L"-w"), std::wstring::npos);
}

struct CompressionCase {
  DriverId id;
  // A plain function pointer is enough because the lambdas capture nothing; they change the
  // snapshot they are handed.
  void (*set)(OperationSnapshot&);
  const wchar_t* fragment;
};

TEST(CommandLineBuilder, CompressionSwitchesOfEveryFormat) {
  // A method's level counts only while that method is chosen: CAB writes level 15 in method mode 1
  // but plain -mz in mode 0. The volume sizes likewise appear only with multiVolume, as -v1469k
  // for 7z and -v:720 for CAB.
  const std::vector<CompressionCase> cases = {
      {kDriverL2, [](OperationSnapshot&) {}, L" -h2 -jm2 "},
      {kDriverL2, [](OperationSnapshot& s) { s.lzhMethodMode = 7, s.lzhHeaderMode = 1; }, L" -h1 -jm4 "},
      {kDriverL1, [](OperationSnapshot&) {}, L" -h2 -jm2 -je16384 "},
      {kDriverL1, [](OperationSnapshot& s) { s.lzhAutoMethodMode = true; }, L" -h2 -jma "},
      {kDriverZ1, [](OperationSnapshot&) {}, L" -tzip -mm=Deflate -mx=5 "},
      {kDriverZ1, [](OperationSnapshot& s) { s.sevenZipZLevelChoice[0] = 0; }, L" -tzip -mm=Copy "},
      {kDriverZ1, [](OperationSnapshot& s) { s.sevenZipZMethodMode = 2, s.sevenZipZLevelChoice[2] = 2; },
       L" -tzip -mm=BZip2 -mx=9 "},
      {kDriverZ2, [](OperationSnapshot&) {}, L" -6 "},
      {kDriver7z, [](OperationSnapshot&) {}, L" -t7z -m0=LZMA -mx=5 -ms=on -mhc=on "},
      {kDriver7z, [](OperationSnapshot& s) { s.sevenZipMethodMode = 6, s.sevenZipUseSolid = false; },
       L" -t7z -m0=Copy -ms=off -mhc=on "},
      {kDriver7z, [](OperationSnapshot& s) { s.encryptMembers = s.multiVolume = true; },
       L" -ms=on -mhc=on -mhe=off -v1469k "},
      {kDriverCab, [](OperationSnapshot&) {}, L" -mz "},
      {kDriverCab, [](OperationSnapshot& s) { s.cabMethodMode = 1; }, L" -ml15 "},
      {kDriverCab, [](OperationSnapshot& s) { s.cabMethodMode = 3, s.multiVolume = true, s.cabVolumeSize = 720; },
       L" -ms -v:720 "},
      {kDriverTar, [](OperationSnapshot&) {}, L" -z6 "},
      {kDriverTar, [](OperationSnapshot& s) { s.tarMethodMode = 1; }, L" -B9 "},
      {kDriverBga, [](OperationSnapshot&) {}, L" -m1 -l6 "},
      {kDriverBga, [](OperationSnapshot& s) { s.bgaMethodMode = 1; }, L" -m2 -l9 "},
  };
  for (const CompressionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::string(c.fragment, c.fragment + std::wcslen(c.fragment)));
    Records r(c.id);
    r.twin.canModify = 1;  // the ZIP writer as the probe leaves it
    OperationRequest q = Request(r, c.id, L'u', L"C:\\a");
    q.facts.lzhHuffmanBufferSwitch = true;
    q.addLines = {L"f.txt"};
    // Applied after the request has taken the base snapshot, so a row states only what differs
    // from it.
    c.set(q.snapshot);
    // Fragments begin and end with a blank, so " -z6 " cannot be satisfied by a longer level. They
    // also fix the order of neighbouring switches.
    EXPECT_NE(BuildCommandLine(q).commandLine.find(c.fragment), std::wstring::npos)
        << std::string(BuildCommandLine(q).commandLine.begin(), BuildCommandLine(q).commandLine.end());
  }
  // TAR without compression writes no method switch.
  Records tar(kDriverTar);
  tar.twin.canModify = 1;
  OperationRequest q = Request(tar, kDriverTar, L'u', L"C:\\a.tar");
  // Mode 0 writes -z with the gzip level, mode 1 writes -B with the bzip level, and mode 2 writes
  // neither.
  q.snapshot.tarMethodMode = 2;
  const std::wstring line = BuildCommandLine(q).commandLine;
  EXPECT_EQ(line.find(L" -z"), std::wstring::npos);
  EXPECT_EQ(line.find(L" -B"), std::wstring::npos);
}

TEST(CommandLineBuilder, SevenZipSfxWhileAddingRenamesTheArchive) {
  Records r(kDriver7z);
  // The folder has a dot of its own: the extension must be looked for in the file name, so that
  // "dir.v" stays untouched.
  OperationRequest q = Request(r, kDriver7z, L'u', L"C:\\dir.v\\a.7z");
  q.addLines = {L"f.txt"};
  q.sfxWhileAdding = true;
  BuiltCommand b = BuildCommandLine(q);
  // The new name is returned as well as written on the line, because the file made is no longer
  // the one the request named.
  EXPECT_EQ(b.archiveName, L"C:\\dir.v\\a.EXE");
  EXPECT_NE(b.commandLine.find(L"-sfx "), std::wstring::npos);
  EXPECT_NE(b.commandLine.find(L"\"C:\\dir.v\\a.EXE\""), std::wstring::npos);
  q.snapshot.smallCapitalExtend = true;
  EXPECT_EQ(BuildCommandLine(q).archiveName, L"C:\\dir.v\\a.exe");
}

TEST(CommandLineBuilder, ZipWritingCodesUseTheWriterTwin) {
  Records z2(kDriverZ2);
  // A prefix unlike that of the active record shows later which record supplied the switches.
  z2.twin.switchPrefix = L"/";
  for (wchar_t code : {L'd', L'j', L'n', L's', L'u', L'y'}) {
    OperationRequest q = Request(z2, kDriverZ2, code, L"C:\\a.zip");
    // Addresses are compared, since two records with equal contents would not tell which one was
    // chosen.
    EXPECT_EQ(&WriterRecordFor(q), &z2.twin) << static_cast<char>(code);
  }
  for (wchar_t code : {L'x', L'l', L'p', L't', L'r'}) {
    OperationRequest q = Request(z2, kDriverZ2, code, L"C:\\a.zip");
    EXPECT_EQ(&WriterRecordFor(q), &z2.active) << static_cast<char>(code);
  }
  Records z1(kDriverZ1);
  // The other ZIP driver writes through its active record, so the twin rule depends on the driver
  // and not on the slot alone.
  EXPECT_EQ(&WriterRecordFor(Request(z1, kDriverZ1, L'u', L"C:\\a.zip")), &z1.active);
  // unzip32.dll's writer adds without a command word to a new archive.
  z2.twin.canModify = 1;
  OperationRequest q = Request(z2, kDriverZ2, L'u', L"C:\\a.zip");
  q.addLines = {L"f.txt"};
  q.archiveIsEmpty = true;
  q.snapshot.addBarView = false;
  // rfind with position 0 tests the start of the line: nothing may stand before "/q". Its slash
  // comes from the twin's prefix, and the hidden progress display calls for the switch.
  EXPECT_EQ(BuildCommandLine(q).commandLine.rfind(L"/q -6 ", 0), 0u);
}

TEST(CommandLineBuilder, PermissionFollowsTheCapabilities) {
  struct Case {
    DriverId id;
    wchar_t code;
    bool empty;
    bool permitted;
  };
  // The CAB rows for 'u' show that creating and changing are separate abilities: it is allowed on
  // an empty archive and refused on an existing one.
  const Case cases[] = {
      {kDriverL2, L's', false, false}, {kDriverCab, L's', false, true},  {kDriverL2, L'y', false, false},
      {kDriverIsh, L't', false, false}, {kDriverL2, L't', false, true},  {kDriverZ2, L'd', false, false},
      {kDriverL2, L'd', false, true},  {kDriverTar, L'n', false, false}, {kDriverBga, L'n', false, true},
      {kDriverL2, L'x', true, false},  {kDriverCab, L'u', true, true},   {kDriverCab, L'u', false, false},
  };
  for (const Case& c : cases) {
    // The records are exactly as the initialiser leaves them, without anything a probe would add.
    Records r(c.id);
    OperationRequest q = Request(r, c.id, c.code, L"C:\\a");
    q.archiveIsEmpty = c.empty;
    EXPECT_EQ(OperationPermitted(q), c.permitted) << c.id << " " << static_cast<char>(c.code);
  }
}

TEST(CommandLineBuilder, ListModeRule) {
  struct Case {
    DriverId id;
    wchar_t code;
    size_t selected;
    bool withDialogs;
    bool fromCommandLine;
    bool listMode;
  };
  const Case cases[] = {
      {kDriverCab, L'x', 5, true, false, false},  // every line of a CAB archive: no member list
      {kDriverCab, L'x', 2, true, false, true},   // a partial selection
      {kDriverCab, L'x', 0, true, false, false},
      {kDriverCab, L'p', 5, true, false, true},   // view and delete name members outside LZH and ARJ
      {kDriverL2, L'p', 5, true, false, false},
      {kDriverArj, L'd', 5, true, false, false},
      {kDriverGca, L'x', 0, true, false, true},   // no whole-archive calls
      {kDriverGca, L'x', 0, false, false, false}, // without dialogs
      {kDriverL2, L'x', 5, false, true, true},    // members named on the program's command line
      {kDriverL2, L'x', 0, true, true, false},
  };
  for (const Case& c : cases) {
    Records r(c.id);
    OperationRequest q = Request(r, c.id, c.code, L"C:\\a");
    // Only the number of names matters here, measured against the five list lines of the request.
    for (size_t i = 0; i < c.selected; ++i) q.members.push_back(L"m" + std::to_wstring(i));
    q.withDialogs = c.withDialogs;
    q.membersFromCommandLine = c.fromCommandLine;
    EXPECT_EQ(UsesListMode(q), c.listMode) << c.id << " " << static_cast<char>(c.code) << " " << c.selected;
  }
}

TEST(CommandLineBuilder, NamesThatWouldChangeTheLineAreLeftOut) {
  Records r(kDriverL2);
  OperationRequest q = Request(r, kDriverL2, L'x', L"C:\\a.lzh");
  // Each bad name would break the quoting or the list. Written out unchanged, the second would
  // become "-gba" -d "b", which puts a switch of its own on the line; the third would split into
  // two list lines.
  q.members = {L"ok.txt", L"a\" -d \"b", L"two\r\nlines", L"tab\tname"};
  const BuiltCommand b = BuildCommandLine(q);
  EXPECT_EQ(b.responseLines, (std::vector<std::wstring>{L"\"-gbok.txt\""}));

  // Without response files the line carries only the safe names.
  Records b2e(kDriverB2e);
  OperationRequest e = Request(b2e, kDriverB2e, L'x', L"C:\\a.b2e");
  e.members = {L"x\ny.txt", L"z.txt"};
  // No target directory was given, so the -o part is absent altogether.
  EXPECT_EQ(BuildCommandLine(e).commandLine, L"-e \"C:\\a.b2e\" -- \"z.txt\" ");
  // None left: the operation is refused rather than sent for every member.
  q.members = {L"bad\"name"};
  EXPECT_EQ(BuildCommandLine(q).refusal, Refusal::kNotPermitted);
  q.code = L'd';
  // Deleting is checked as well, since falling back to the whole archive would here remove every
  // member.
  EXPECT_EQ(BuildCommandLine(q).refusal, Refusal::kNotPermitted);
}

TEST(CommandLineBuilder, FolderFilterNamesTheFolderAsBaseAndMember) {
  Records r(kDriverL2);
  // Slot 22 carries the base directory switch -jb, which this driver has only once the slot is
  // enabled.
  r.active.slots[22].kind = kSwitchArgument;  // OVLZH32 above 2.52
  OperationRequest q = Request(r, kDriverL2, L'x', L"C:\\a.lzh");
  q.targetDirectory = L"C:\\dest";
  q.folderFilter = L"docs/old";
  // The filter "docs/old" becomes "docs\old\" and is used twice, as the argument of -jb and as the
  // member in place of "*.*". The pair -r1 -r2 is added with it.
  EXPECT_EQ(BuildCommandLine(q).commandLine,
            L"e -n0 -jsp1 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 \"-jbdocs\\old\\\" \"-wC:\\work\\\" -r1 -r2 "
            L"\"C:\\a.lzh\" \"C:\\dest\\\" \"docs\\old\\\" ");
  // A selection inside the folder is sent as a list; the filter still sets the base.
  q.members = {L"docs/old/a.txt"};
  const BuiltCommand b = BuildCommandLine(q);
  EXPECT_TRUE(b.listMode);
  EXPECT_NE(b.commandLine.find(L"\"-jbdocs\\old\\\" "), std::wstring::npos);
}

TEST(CommandLineBuilder, AddingListOfUnixStyleNamesProtectsBrackets) {
  Records r(kDriverZ2);
  r.twin.canModify = 1;
  OperationRequest q = Request(r, kDriverZ2, L'u', L"C:\\a.zip");
  q.addLines = {L"C:\\src\\", L"-a[b].txt", L"sub\\c.txt"};
  // A leading '-' is wrapped so that the name is not taken for a switch, and '[' is wrapped so
  // that it stands for itself: "-a[b].txt" becomes "[-]a[[]b].txt". A ']' stays as it is. In the
  // extraction table the bracket inside "-x[1].txt" is left alone, so this second step belongs to
  // adding.
  EXPECT_EQ(BuildCommandLine(q).responseLines,
            (std::vector<std::wstring>{L"\"C:/src/\"", L"\"[-]a[[]b].txt\"", L"\"sub/c.txt\""}));
}

TEST(CommandLineBuilder, NamesOnTheLineStopAfter32768Characters) {
  Records r(kDriverB2e);
  OperationRequest q = Request(r, kDriverB2e, L'x', L"C:\\a.b2e");
  // Twice the number of members, so the selection stays partial and the names have to be written
  // out.
  q.listLineCount = 2000;
  // Each name takes 64 to 66 characters with its quotes and blank, about 65,900 in all, which is
  // well past the limit.
  for (int i = 0; i < 1000; ++i) q.members.push_back(std::wstring(60, L'a') + std::to_wstring(i));
  const std::wstring line = BuildCommandLine(q).commandLine;
  // Counts what follows the "-- ", whose own three characters are taken off.
  const size_t names = line.size() - line.find(L"-- ") - 3;
  EXPECT_GT(names, 32768u);
  // The name that crosses the limit is still written whole, so the excess is at most one entry of
  // 66 characters.
  EXPECT_LT(names, 32768u + 70);
}

TEST(CommandLineBuilder, OptionsStandBeforeTheArchive) {
  Records r(kDriverL2);
  OperationRequest q = Request(r, kDriverL2, L't', L"C:\\a.lzh");
  q.driverOption = L"-jf0";
  // An empty option must leave no trace, not even a second blank between its neighbours.
  q.operationOption = L"";
  q.extraSwitches = L"-gm";
  // The opening quote closes the work directory switch, so the search also fixes that the options
  // follow it directly, the driver's before the extra ones.
  EXPECT_NE(BuildCommandLine(q).commandLine.find(L"\" -jf0 -gm \"C:\\a.lzh\" \"*.*\" "), std::wstring::npos);
}

TEST(CommandLineBuilder, ResponseFileEncodings) {
  Records r(kDriverL2);
  EXPECT_EQ(ResponseEncodingOf(r.active), ResponseEncoding::kAnsi);
  r.active.useUtf8 = 1;
  EXPECT_EQ(ResponseEncodingOf(r.active), ResponseEncoding::kUtf8);
  r.active.useWideApi = 1;
  // useUtf8 is still set, so this shows that the wide interface takes precedence.
  EXPECT_EQ(ResponseEncodingOf(r.active), ResponseEncoding::kUtf16);
  const std::wstring text = ResponseFileText({L"\"a\"", std::wstring(L"\"\u00e9\u65e5\"")});
  // Every line ends in CR LF, the last one included.
  EXPECT_EQ(text, std::wstring(L"\"a\"\r\n\"\u00e9\u65e5\"\r\n"));
  EXPECT_EQ(EncodeUtf8(text), "\"a\"\r\n\"\xC3\xA9\xE6\x97\xA5\"\r\n");
  // The length is passed explicitly because the text holds a zero byte, at which a plain literal
  // would end. The low byte comes first, 65E5 giving E5 65, and no byte order mark is put in
  // front.
  EXPECT_EQ(EncodeUtf16Le(L"a\u65e5"), std::string("a\0\xE5\x65", 4));
}

}  // namespace
}  // namespace orvel
