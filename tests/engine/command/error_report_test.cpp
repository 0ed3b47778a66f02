/*
 * Checks how an engine error reaches the user: as a message box, a beep, a log line and an
 * exception that ends the command. The fixture resets the shared call state, last-error record and
 * message table before a test, then installs hooks that record boxes and beeps in globals. A
 * recorded box also holds the log as it stood at that moment, which is how tests tell whether box
 * or log line came first. Fatal-error tests catch EngineExit, pass it to end_fatal_error and look
 * at the state that remains.
 */
#include "engine/command/error_report.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/system_hooks.h"
#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/base/message_table.h"

namespace ov {
namespace {

std::string u8(u16view s) { return u16_to_utf8(s); }

struct Box {
  std::string caption, text, logAtShow;
};
std::vector<Box> g_boxes;
int g_beeps = 0;
std::vector<char16_t>* g_logBuffer = nullptr;

// The view is built from a bare pointer, so it ends at the first zero unit and not at the end of
// the 4096-unit buffer.
std::string log_text() { return g_logBuffer ? u8(u16view(g_logBuffer->data())) : std::string(); }

void record_box(const char16_t* caption, const char16_t* text) { g_boxes.push_back({u8(caption), u8(text), log_text()}); }
void record_beep() { ++g_beeps; }

// A command call in progress with a wide log of the caller's and recording hooks.
class ErrorReport : public testing::Test {
 protected:
  void SetUp() override {
    reset_messages();
    // The expected texts below are the English ones; JapaneseTexts passes true to switch.
    set_language_builtins(false);
    CallState& cs = call_state();
    cs.opt = EngineOptions{};
    cs.command = u'E';
    cs.bInError = false;
    last_error() = {};
    attach_log(false);
    g_boxes.clear();
    g_beeps = 0;
    install_report_hooks({record_box, record_beep});
  }
  void TearDown() override {
    install_report_hooks({nullptr, nullptr});
    // The log still points into buffer_, which dies with the fixture, so it has to let go here.
    call_state().log.detach();
    call_state().bInError = false;
    call_state().command = 0;
    call_state().opt = EngineOptions{};
    g_logBuffer = nullptr;
    last_error() = {};
  }
  void attach_log(bool lfOnly) {
    // A nonzero fill makes a missing terminator visible: log_text would run on into the 0x7777
    // units and the comparison would fail.
    buffer_.assign(4096, u'\x7777');
    call_state().log.attach(buffer_.data(), buffer_.size(), true, 0, lfOnly);
    // Gives an empty log until the engine writes, since the fill above would otherwise read as
    // text.
    buffer_[0] = 0;
    g_logBuffer = &buffer_;
  }
  std::vector<char16_t> buffer_;
};

TEST_F(ErrorReport, CaptionAndTextWithAndWithoutSystemNumber) {
  EXPECT_EQ(u8(error_caption(0x800D, "OpenFile", 2)), "OVLZH32 Error report (on OpenFile : 2)");
  // The error number decides whether the system number is shown: 0x803F leaves out the 2 passed
  // here, while 0x800D prints it.
  EXPECT_EQ(u8(error_caption(0x803F, "SetTime", 2)), "OVLZH32 Error report (on SetTime)");
  EXPECT_EQ(u8(error_caption(0x803C, "close", 4294967295u)), "OVLZH32 Error report (on close : 4294967295)");
  EXPECT_EQ(u8(error_box_text(0x800D, u"a\\b.txt")), "Can't open file. : 'a\\b.txt'");
  // An empty detail drops the whole " : '...'" part, quotes included.
  EXPECT_EQ(u8(error_box_text(0x803F, u"")), "Invalid time.");
}

TEST_F(ErrorReport, OpenFailureShowsBoxAndWritesLine) {
  last_error().system = 2;
  ReportError(0x800D, u"C:/tmp/x.lzh", "execute_cmd");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "OVLZH32 Error report (on execute_cmd : 2)");
  EXPECT_EQ(g_boxes[0].text, "Can't open file. : 'C:/tmp/x.lzh'");
  EXPECT_EQ(g_boxes[0].logAtShow, "") << "the box comes before the log line";
  EXPECT_EQ(log_text(), "\r\nCan't open file. (on execute_cmd : 2) : 'C:/tmp/x.lzh'\r\n");
  EXPECT_EQ(g_beeps, 0);
}

TEST_F(ErrorReport, LogLineRemovesInvisibleCharactersButTheBoxKeepsThem) {
  // U+202E reverses the display order of the text after it, so a name holding it can look
  // different from what it is.
  ReportError(0x8049, u"a\u202Eexe.txt", "getpath");
  EXPECT_EQ(log_text(), "\r\nInvalid path. (on getpath) : 'aexe.txt'\r\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "Invalid path. : 'a\u202Eexe.txt'");
}

TEST_F(ErrorReport, OldLogCallersGetLfOnly) {
  attach_log(true);
  last_error().system = 5;
  ReportError(0x802C, u"", "copyfile");
  // The line break inside the message is turned into LF too, not just the ones around the line;
  // the box text below keeps CR LF.
  EXPECT_EQ(log_text(), "\nCopying temporary file has been failed.\nTemporary file will be left. (on copyfile : 5)\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "Copying temporary file has been failed.\r\nTemporary file will be left.");
}

TEST_F(ErrorReport, WhereReportsGo) {
  struct Case {
    const char* what;
    bool messageBox, beep;
    char16_t command;
    bool buffer;
    size_t boxes;
    int beeps;
    bool logged;
  } cases[] = {
      {"defaults", true, false, u'E', true, 1, 0, true},
      {"-gm0: log only", false, true, u'E', true, 0, 0, true},
      {"beep with the box", true, true, u'E', true, 1, 1, true},
      {"command W writes no log", true, false, u'W', true, 1, 0, false},
      {"no caller buffer", true, false, u'E', false, 1, 0, false},
  };
  for (const Case& c : cases) {
    // Runs the fixture setup again for each case, because boxes, beeps and log text would
    // otherwise add up over the table.
    SetUp();
    call_state().opt.bMessageBox = c.messageBox;
    call_state().opt.bBeep = c.beep;
    call_state().command = c.command;
    // Replaces the fixture's buffer with none. The first unit of buffer_ is still zero from SetUp,
    // so log_text reads as empty.
    if (!c.buffer) call_state().log.attach(nullptr, 0, true, 0, false);
    ReportError(0x8021, u"", "OpenArchive");
    EXPECT_EQ(g_boxes.size(), c.boxes) << c.what;
    EXPECT_EQ(g_beeps, c.beeps) << c.what;
    EXPECT_EQ(log_text() == "\r\nBad HARC handle. (on OpenArchive)\r\n", c.logged) << c.what << ": " << log_text();
  }
}

// 0x8004 and 0 give neither box nor log line, although both the box option and the log are on.
TEST_F(ErrorReport, NumbersBelowTheFirstErrorAreNotReported) {
  ReportError(0x8004, u"f", "r");
  ReportError(0, u"f", "r");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(log_text(), "");
}

TEST_F(ErrorReport, JapaneseTexts) {
  set_language_builtins(true);
  last_error().system = 3;
  ReportError(0x8012, u"dir", "mkdir");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "OVLZH32 エラー報告 (on mkdir : 3)");
  EXPECT_EQ(log_text(), "\r\nディレクトリを作成できません (on mkdir : 3) : 'dir'\r\n");
}

TEST_F(ErrorReport, OverriddenTextIsUsed) {
  // Text 9009 belongs to error 0x800D and 2002 to the caption. The next SetUp drops both overrides
  // through reset_messages.
  set_override(9009, u"Open failed");
  set_override(2002, u"Trouble");
  ReportError(0x800D, u"", "x");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "Trouble (on x : 0)");
  EXPECT_EQ(log_text(), "\r\nOpen failed (on x : 0)\r\n");
}

bool refuse_to_utf16(unsigned, std::string_view, std::u16string&) { return false; }

TEST_F(ErrorReport, UnconvertibleRoutineNameIsWrittenAsErr) {
  EXPECT_EQ(u8(routine_text("gethdr")), "gethdr");
  // The hooks outlive the test, so they are kept here and put back at the end.
  SystemHooks saved = system_hooks();
  SystemHooks refusing = saved;
  refusing.to_utf16 = refuse_to_utf16;
  install_system_hooks(refusing);
  EXPECT_EQ(u8(routine_text("name\xE9")), "-ERR-");
  // Plain ASCII succeeds even with the refusing hook, so such a name does not depend on the
  // conversion.
  EXPECT_EQ(u8(routine_text("ascii")), "ascii");
  install_system_hooks(saved);
}

TEST_F(ErrorReport, FatalErrorReportsRecordsAndLeaves) {
  last_error().system = 2;
  try {
    FatalError(0x8018, u"a.lzh", "OpenArc");
    FAIL() << "FatalError returned";
  } catch (const EngineExit& exit) {
    EXPECT_EQ(exit.code, 0x8018u);
    EXPECT_TRUE(exit.cleanup);
    EXPECT_TRUE(call_state().bInError);
    // A second fatal error during cleanup is ignored.
    FatalError(0x8013, u"b", "cleanup");
    // The first error stays on record: 0x8018, not the 0x8013 raised while bInError was set.
    EXPECT_EQ(last_error().engine, 0x8018u);
    end_fatal_error(exit);
  }
  EXPECT_FALSE(call_state().bInError);
  EXPECT_EQ(last_error().engine, 0x8018u);
  EXPECT_EQ(last_error().system, 2u);
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(log_text(), "\r\nCan't open a LZH archive. (on OpenArc : 2) : 'a.lzh'\r\n");
}

// The destructor runs while the runtime_error is unwinding the stack. An exception leaving it
// would end the process through std::terminate, so FatalError has to return, and it records no
// engine error either.
TEST_F(ErrorReport, FatalErrorInsideADestructorDoesNotThrow) {
  struct Cleanup {
    ~Cleanup() { FatalError(0x803C, u"", "close"); }
  };
  try {
    Cleanup c;
    throw std::runtime_error("first");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(last_error().engine, 0u);
}

// Error 0x801F leaves with cleanup false, and bInError keeps the value it had: true in the first
// half, false in the second. The number is still recorded and logged.
TEST_F(ErrorReport, AlreadyRunningLeavesTheActiveCallAlone) {
  // Refused nested call while the active call handles its own fatal error.
  call_state().bInError = true;
  try {
    FatalError(0x801F, u"", "Init2");
    FAIL() << "FatalError returned";
  } catch (const EngineExit& exit) {
    EXPECT_EQ(exit.code, 0x801Fu);
    EXPECT_FALSE(exit.cleanup);
    end_fatal_error(exit);
  }
  EXPECT_TRUE(call_state().bInError);
  EXPECT_EQ(last_error().engine, 0x801Fu);
  EXPECT_EQ(log_text(), "\r\nOVLZH32.DLL is already running. (on Init2)\r\n");

  call_state().bInError = false;
  try {
    FatalError(0x801F, u"", "Init2");
  } catch (const EngineExit& exit) {
    end_fatal_error(exit);
  }
  EXPECT_FALSE(call_state().bInError);
}

TEST_F(ErrorReport, DamagedDataExitLogsFirstAndSetsSystemError13) {
  // Starts from a value other than 13, so the 13 checked at the end must have been set by
  // DamagedDataExit.
  last_error() = {0, 2};
  try {
    DamagedDataExit(0x8048, u"m.txt", "decode_lh5");
    FAIL() << "DamagedDataExit returned";
  } catch (const EngineExit& exit) {
    EXPECT_EQ(exit.code, 0x8048u);
    EXPECT_TRUE(call_state().bInError);
    end_fatal_error(exit);
  }
  const std::string line = "\r\nPacked file is broken. (on decode_lh5) : 'm.txt'\r\n";
  EXPECT_EQ(log_text(), line);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].logAtShow, line) << "the log line comes before the box";
  EXPECT_EQ(g_boxes[0].text, "Packed file is broken. : 'm.txt'");
  EXPECT_EQ(last_error().system, 13u);
  EXPECT_EQ(last_error().engine, 0x8048u);
}

// With command T the box is left out even though message boxes are on by default; the log line is
// still written.
TEST_F(ErrorReport, DamagedDataExitShowsNoBoxForTest) {
  call_state().command = u'T';
  try {
    DamagedDataExit(0x800C, u"m", "crc");
  } catch (const EngineExit& exit) {
    end_fatal_error(exit);
  }
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(log_text(), "\r\nCRC error. (on crc) : 'm'\r\n");
}

}  // namespace
}  // namespace ov
