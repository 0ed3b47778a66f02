// Opening members in programs and writing edited members back, as text:
// the questions a name asks, stored program entries and their history, the
// direct command line by mode, and the write-back list line and command.
#include "frontend/ops/member_launch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvel {
namespace {

// Covers the text side of opening a member and putting it back: which questions its name raises,
// how a program entry is parsed and remembered, how the command line is quoted, and what the
// library is told on write-back. The functions take strings and flags and return strings or small
// records, so each group stands alone. Only the history and the write-back request are built up in
// steps, where later checks rest on earlier ones.
TEST(MemberLaunch, QuestionsANameAsks) {
  struct Case {
    const wchar_t* name;
    bool danger, noExtension, executable;
  } cases[] = {
      {L"readme.txt", false, false, false},
      {L"dir/setup.ExE", false, false, true},
      {L"invoice.pdf        .exe", true, false, true},  // eight blanks hide the real extension
      {L"seven       .txt", false, false, false},       // seven are allowed
      {L"Makefile", false, true, false},
      {L"dir.d/noext", false, true, false},
      {L"x.inf", false, false, true},
      {L"script.js", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.name).size());
    const OpenQuestions q = MemberOpenQuestions(c.name);
    EXPECT_EQ(q.askDanger, c.danger);
    EXPECT_EQ(q.noExtension, c.noExtension);
    EXPECT_EQ(q.askExecutable, c.executable);
  }
}

TEST(MemberLaunch, ProgramEntriesAndHistory) {
  // The split is at the last comma, so a comma inside the program's path survives. A missing mode
  // or one out of range, such as 7, becomes 0.
  ProgramEntry e = ParseProgramEntry(L"C:\\Tools\\ed,it.exe,2");
  EXPECT_EQ(e.program, L"C:\\Tools\\ed,it.exe");
  EXPECT_EQ(e.mode, 2);
  e = ParseProgramEntry(L"notepad.exe");
  EXPECT_EQ(e.program, L"notepad.exe");
  EXPECT_EQ(e.mode, 0);
  EXPECT_EQ(ParseProgramEntry(L"a.exe,7").mode, 0);
  EXPECT_EQ(FormatProgramEntry({L"C:\\e.exe", 1}), L"C:\\e.exe,1");

  std::vector<std::wstring> h;
  // Twelve entries go in and ten are kept, newest first, so p0 and p1 fall off the end.
  for (int i = 0; i < 12; ++i) h = PushProgramHistory(h, L"p" + std::to_wstring(i) + L".exe,0");
  ASSERT_EQ(h.size(), 10u);
  EXPECT_EQ(h.front(), L"p11.exe,0");
  EXPECT_EQ(h.back(), L"p2.exe,0");
  // Names are matched without regard to case: the old p5.exe entry is removed and the new spelling
  // goes to the front, so the count stays at ten.
  h = PushProgramHistory(h, L"P5.EXE,0");
  EXPECT_EQ(h.front(), L"P5.EXE,0");
  EXPECT_EQ(std::count(h.begin(), h.end(), L"p5.exe,0"), 0);
  EXPECT_EQ(h.size(), 10u);
}

TEST(MemberLaunch, DirectCommandLineByMode) {
  const std::wstring p = L"C:\\Work Dir\\a b.txt", s = L"C:\\WORKDI~1\\AB~1.TXT";
  EXPECT_EQ(DirectCommandLine(L"C:\\ed.exe", p, s, kLaunchQuoted, false), L"\"C:\\ed.exe\" \"C:\\Work Dir\\a b.txt\"");
  // Without quotes the blanks stay bare, so a program that splits its arguments sees several of
  // them.
  EXPECT_EQ(DirectCommandLine(L"C:\\ed.exe", p, s, kLaunchUnquoted, false), L"\"C:\\ed.exe\" C:\\Work Dir\\a b.txt");
  EXPECT_EQ(DirectCommandLine(L"C:\\ed.exe", p, s, kLaunchShortPath, false), L"\"C:\\ed.exe\" C:\\WORKDI~1\\AB~1.TXT");
  // The last argument takes the quotes off the program only; the file is still quoted by mode.
  EXPECT_EQ(DirectCommandLine(L"C:\\ed.exe", p, s, kLaunchQuoted, true), L"C:\\ed.exe \"C:\\Work Dir\\a b.txt\"");
}

TEST(MemberLaunch, WriteBackListAndCommand) {
  // The folder the member went into, whether it was extracted with its path or without.
  EXPECT_EQ(WriteBackListLine(L"C:\\w\\ORVL000_\\arc\\docs\\a.txt", L"docs/a.txt"),
            L"\"C:\\w\\ORVL000_\\arc\\\" \"-gbdocs/a.txt\"\r\n");
  EXPECT_EQ(WriteBackListLine(L"C:\\w\\arc\\a.txt", L"a.txt"), L"\"C:\\w\\arc\\\" \"-gba.txt\"\r\n");
  EXPECT_EQ(WriteBackListLine(L"C:\\w\\arc\\xdocs\\a.txt", L"docs/a.txt"),
            L"\"C:\\w\\arc\\xdocs\\\" \"-gbdocs/a.txt\"\r\n");
  WriteBackRequest r;
  r.archivePath = L"C:\\arc.lzh";
  r.listFile = L"C:\\w\\OVW1.tmp";
  r.compressionSwitches = L"-h2 -jm2 ";
  r.workDir = L"C:\\w\\";
  EXPECT_EQ(WriteBackCommand(r), L"u \"C:\\arc.lzh\" \"@C:\\w\\OVW1.tmp\"  -jr  -h2 -jm2 \"-wC:\\w\\\" ");
  r.useLzhTSwitch = true;
  r.pathsSwitch = L"-x1 ";
  r.addOption = L"-gm1";
  r.quoteWorkDir = false;
  EXPECT_EQ(WriteBackCommand(r), L"u \"C:\\arc.lzh\" \"@C:\\w\\OVW1.tmp\" -t -jr -x1 -gm1 -h2 -jm2  -wC:\\w\\  ");

  // Where the library finds the file by the member path, and where a copy has to be laid out.
  EXPECT_TRUE(ExtractedUnderMemberPath(L"C:\\w\\arc\\docs\\a.txt", L"docs/a.txt"));
  EXPECT_FALSE(ExtractedUnderMemberPath(L"C:\\w\\arc\\a.txt", L"docs/a.txt"));
  for (const wchar_t* plain : {L"a.txt", L"docs/a.txt", L"d\\e\\f..g"}) EXPECT_TRUE(IsPlainMemberPath(plain));
  for (const wchar_t* escaping : {L"", L"../a.txt", L"docs/../../a.txt", L"/a.txt", L"C:a.txt", L"docs//a.txt", L"./a"})
    EXPECT_FALSE(IsPlainMemberPath(escaping)) << std::string(escaping, escaping + wcslen(escaping));
}

}  // namespace
}  // namespace orvel
