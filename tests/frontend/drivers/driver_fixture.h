// A fresh driver layer per test: default settings, new driver records, and a
// folder of fake archiver libraries on the library search path.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/settings.h"

namespace ovtest {

inline std::wstring TestProgramDir() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.find_last_of(L"\\/"));
}

inline std::wstring FakeScenarioDir(const std::wstring& scenario) {
  return TestProgramDir() + L"\\fakes\\" + scenario;
}

// The calls a loaded fake library has seen.
inline std::string FakeCalls(const wchar_t* file) {
  HMODULE m = GetModuleHandleW(file);
  if (!m) return "(not loaded)";
  auto log = reinterpret_cast<const char*(WINAPI*)()>(reinterpret_cast<void (*)()>(GetProcAddress(m, "FakeCallLog")));
  return log ? log() : "(no log)";
}

class DriverLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\vandry");
    orvel::ResetSettings(orvel::settings());
    orvel::ClassifySystemConditions();
    ASSERT_TRUE(orvel::CreateDriverRecords());
    UseScenario(L"");
  }
  void TearDown() override {
    orvel::UnloadAllLibraries();
    orvel::FreeDriverRecords();
    SetDllDirectoryW(nullptr);
    for (const std::string& name : env_) SetEnvironmentVariableA(name.c_str(), nullptr);
    orvel::ResetSettings(orvel::settings());
    orvel::ClassifySystemConditions();
  }
  // The folder of fakes that the bare library names find (none for an empty name).
  void UseScenario(const std::wstring& scenario) {
    SetDllDirectoryW(scenario.empty() ? L"" : FakeScenarioDir(scenario).c_str());
  }
  // Version (and sub-version) a fake reports, by its tag.
  void SetFakeVersion(const char* tag, int version, int subVersion = -1) {
    SetEnv(std::string("OV_FAKE_") + tag + "_VERSION", version);
    if (subVersion >= 0) SetEnv(std::string("OV_FAKE_") + tag + "_SUBVERSION", subVersion);
  }
  // Records again after a setting that decides the initialisers changed.
  void Recreate() { ASSERT_TRUE(orvel::CreateDriverRecords()); }

  orvel::ArchiverDriver& active(int slot) { return *orvel::driverState().activeDrivers[slot]; }
  orvel::ArchiverDriver& twin(int slot) { return *orvel::driverState().writerDrivers[slot]; }

 private:
  void SetEnv(const std::string& name, int value) {
    SetEnvironmentVariableA(name.c_str(), std::to_string(value).c_str());
    env_.push_back(name);
  }
  std::vector<std::string> env_;
};

}  // namespace ovtest
