/*
 * Checks setting the desktop wallpaper from pictures inside an archive, with real effects: files,
 * settings, the system's wallpaper path and a command that is started afterwards. The fixture
 * packs a small archive, points the user's picture folder into a temporary folder and installs an
 * earlier wallpaper that can be replaced. The tests then hand over a selection of member names and
 * look at all those places. Success, refusal and removal are covered in turn.
 */
#include "frontend/shell/wallpaper.h"

#include <gtest/gtest.h>

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_fixture.h"
#include "frontend/shell/settings.h"
#include "support/engine_dll.h"

namespace {

// A 2 x 2 picture of 24 bits per pixel.
std::string SmallBmp() {
  // Two pixels of 3 bytes make 6, padded to 8 because bitmap rows end on a multiple of 4. Two rows
  // are 16 bytes, and with the 54 bytes of headers that gives the 70 stored as the file size.
  const unsigned char bytes[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,       // info header
      16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 255, 0, 255, 0, 0, 0,                                         // rows of 8 bytes
      255, 0, 0, 255, 255, 255, 0, 0};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// An absent setting reads as an empty string, the same as one that was cleared.
std::wstring Setting(const wchar_t* name) {
  return orvel::ReadSettingString(orvel::kSectionSettings, name, L"", 512);
}

// The command runs as a process of its own and may still be starting when the wallpaper call
// returns. The wait polls for up to 500 x 20 ms, about 10 seconds, and ends as soon as the file
// exists.
bool WaitForFile(const std::wstring& path) {
  for (int i = 0; i < 500; ++i) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(20);
  }
  return false;
}

std::wstring DesktopWallpaper() {
  // Preset to a mark, so a failed query is not taken for the empty path that means "no wallpaper".
  wchar_t path[MAX_PATH] = L"?";
  SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0);
  return path;
}

// An LZH archive of readme.txt, pic.bmp and notes.jpg made by OVLZH32, open
// through the LZH slot; the user's picture folder is a folder of the test.
class WallpaperTest : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    CreateDirectoryW(dir_.file(L"src").c_str(), nullptr);
    dir_.write(L"src\\readme.txt", "read me\r\n");
    dir_.write(L"src\\pic.bmp", SmallBmp());
    dir_.write(L"src\\notes.jpg", "not really a picture");
    {
      ovtest::EngineDll dll;
      std::wstring log;
      ASSERT_EQ(dll.RunW(L"a -gm1 " + archive() + L" " + dir_.file(L"src\\") + L" *.*", &log), 0)
          << ovtest::Utf8(log);
    }
    pictures_ = dir_.file(L"pics");
    CreateDirectoryW(pictures_.c_str(), nullptr);
    // Registry string sizes are in bytes and include the closing null, hence the length plus one
    // times the character size.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                              L"My Pictures", REG_EXPAND_SZ, pictures_.c_str(),
                              static_cast<DWORD>((pictures_.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ASSERT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
    ASSERT_TRUE(orvel::SelectDriver(orvel::kSlotLzh));
    // Gives the tests a previous wallpaper that exists both as a file and in the settings, so they
    // can see whether it was replaced or left alone.
    dir_.write(L"old.bmp", SmallBmp());
    orvel::WriteSettingString(orvel::kSectionSettings, L"WallPaper", dir_.file(L"old.bmp").c_str(), L"");
    const std::wstring recorder = ovtest::TestProgramDir() + L"\\plugins\\record_start.exe";
    // Both paths are quoted because either may hold spaces. The recorder gets the path of
    // started.txt, whose appearance shows that the command ran.
    orvel::WriteSettingString(orvel::kSectionSettings, L"WPCommand",
                              (L"\"" + recorder + L"\" \"" + started() + L"\"").c_str(), L"");
  }
  void TearDown() override {
    // The wallpaper belongs to the desktop and outlasts the process. It is cleared before the
    // folder with its picture goes away.
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(L""), 0);
    DriverLayerTest::TearDown();
  }
  std::wstring archive() const { return dir_.file(L"pictures.lzh"); }
  std::wstring started() const { return dir_.file(L"started.txt"); }
  orvel::WallpaperSelection Selected(std::vector<std::wstring> members) const {
    return orvel::WallpaperSelection{archive(), std::move(members)};
  }

  ovtest::TempDir dir_;
  std::wstring pictures_;
};

TEST_F(WallpaperTest, TheFirstSelectedPictureBecomesTheWallpaperAndReplacesThePreviousOne) {
  EXPECT_EQ(orvel::WallpaperTargetFolder(), pictures_ + L"\\");
  // readme.txt is passed over as no picture and pic.bmp is the first that counts. The members are
  // mixed on purpose, to show that the choice goes by type and not by position.
  ASSERT_TRUE(orvel::SetWallpaperFromList(nullptr, Selected({L"readme.txt", L"pic.bmp", L"notes.jpg"})));
  const std::wstring picture = pictures_ + L"\\pic.bmp";
  EXPECT_EQ(dir_.read(L"pics\\pic.bmp"), SmallBmp());
  EXPECT_FALSE(dir_.exists(L"pics\\readme.txt"));
  EXPECT_EQ(Setting(L"WallPaper"), picture);
  EXPECT_EQ(DesktopWallpaper(), picture);
  EXPECT_FALSE(dir_.exists(L"old.bmp"));
  ASSERT_TRUE(WaitForFile(started()));
  // The same picture again keeps its file.
  DeleteFileW(started().c_str());
  // Here the previous and the new wallpaper are the same path, so removing the previous file would
  // delete the picture just set. started.txt was deleted first, so finding it again proves a
  // second run of the command.
  ASSERT_TRUE(orvel::SetWallpaperFromList(nullptr, Selected({L"pic.bmp"})));
  EXPECT_TRUE(dir_.exists(L"pics\\pic.bmp"));
  EXPECT_EQ(Setting(L"WallPaper"), picture);
  EXPECT_TRUE(WaitForFile(started()));
}

TEST_F(WallpaperTest, ASelectionWithoutPictureOrAFailedExtractionChangesNothing) {
  // The rows share one fixture, which works because a refused selection must leave everything as
  // it was. The last name holds quotes: placed between quotes on a command line it would read as
  // "readme.txt" "pic.bmp", two names in place of one.
  struct Case {
    std::vector<std::wstring> members;
    const char* what;
  } cases[] = {
      {{L"readme.txt", L"notes.jpg"}, "no picture (JPEG files count only with UseJpeg)"},
      {{L"missing.bmp"}, "a picture the archive does not hold"},
      {{L"readme.txt\" \"pic.bmp"}, "a name that would add an argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(orvel::SetWallpaperFromList(nullptr, Selected(c.members)));
    EXPECT_EQ(Setting(L"WallPaper"), dir_.file(L"old.bmp"));
    EXPECT_TRUE(dir_.exists(L"old.bmp"));
    EXPECT_TRUE(ovtest::DirectoryNames(pictures_).empty());
  }
  Sleep(200);  // a wrongly started command would have written by now
  EXPECT_FALSE(dir_.exists(L"started.txt"));
}

TEST_F(WallpaperTest, NothingSelectedRemovesTheWallpaperAndItsFile) {
  // Sets a wallpaper first, so that the empty selection has a file, a setting and a desktop
  // picture to remove.
  ASSERT_TRUE(orvel::SetWallpaperFromList(nullptr, Selected({L"pic.bmp"})));
  ASSERT_TRUE(dir_.exists(L"pics\\pic.bmp"));
  ASSERT_TRUE(orvel::SetWallpaperFromList(nullptr, Selected({})));
  EXPECT_FALSE(dir_.exists(L"pics\\pic.bmp"));
  EXPECT_EQ(Setting(L"WallPaper"), L"");
  EXPECT_EQ(DesktopWallpaper(), L"");
}

}  // namespace
