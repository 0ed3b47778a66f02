// Archives written through the DLL for the independent LZH readers: every
// header level with every method switch, holding text, binary, incompressible
// and empty files, directories as members and names outside the code page.
// The engine reads each one back itself (listing, test, extraction byte for
// byte). When OV_INTEROP_DIR names a folder, the archives go there with a
// manifest (one line per member: kind, method, size, SHA-256, path) that
// tests/interop/check_archives.sh hands to lhasa, 7z and bsdtar.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/api/query_client.h"
#include "support/engine_dll.h"

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

std::string Text(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += "entry " + std::to_string(rng() % 1200) + " of the list, written and read again\r\n";
  s.resize(n);
  return s;
}

// Records with counters, zero runs and copies: mid-range distances.
std::string Records(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (uint32_t i = 0; s.size() < n; ++i) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((i * 2654435761u) >> (8 * k)));
    if (rng() % 9 == 0) s.append(200 + rng() % 300, '\0');
    if (rng() % 13 == 0 && s.size() > 3000) s += s.substr(s.size() - 1 - rng() % 3000, 3 + rng() % 300);
  }
  s.resize(n);
  return s;
}

std::string Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// The Windows form of a path from the environment: a Linux path is seen
// through drive Z:.
std::wstring WindowsPath(const std::wstring& p) {
  if (p.empty() || p[0] != L'/') return p;
  std::wstring w = L"Z:" + p;
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

std::wstring InteropDir() {
  const wchar_t* v = _wgetenv(L"OV_INTEROP_DIR");
  return v && *v ? WindowsPath(v) : std::wstring();
}

void MakeDirs(const std::wstring& path) {
  for (size_t k = path.find(L'\\', 3); k != std::wstring::npos; k = path.find(L'\\', k + 1))
    CreateDirectoryW(path.substr(0, k).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

class Sha256 {
 public:
  Sha256() {
    if (CryptAcquireContextW(&prov_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
      CryptCreateHash(prov_, CALG_SHA_256, 0, 0, &hash_);
  }
  ~Sha256() {
    if (hash_) CryptDestroyHash(hash_);
    if (prov_) CryptReleaseContext(prov_, 0);
  }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  bool ok() const { return hash_ != 0; }
  void add(const void* p, size_t n) {
    if (hash_ && n) CryptHashData(hash_, static_cast<const BYTE*>(p), static_cast<DWORD>(n), 0);
  }
  std::string hex() {
    BYTE v[32] = {};
    DWORD len = sizeof v;
    if (hash_) CryptGetHashParam(hash_, HP_HASHVAL, v, &len, 0);
    std::string s;
    char b[3];
    for (BYTE x : v) {
      std::snprintf(b, sizeof b, "%02x", x);
      s += b;
    }
    return s;
  }

 private:
  HCRYPTPROV prov_ = 0;
  HCRYPTHASH hash_ = 0;
};

std::string Sha256Of(const std::string& bytes) {
  Sha256 h;
  h.add(bytes.data(), bytes.size());
  return h.hex();
}

// One entry of the source tree; a path ending in '\\' is a directory.
struct Entry {
  std::wstring path;
  std::string bytes;
  bool dir() const { return !path.empty() && path.back() == L'\\'; }
  std::wstring stored() const {  // as listed, '/' separated, no trailing '/'
    std::wstring s = dir() ? path.substr(0, path.size() - 1) : path;
    for (auto& c : s)
      if (c == L'\\') c = L'/';
    return s;
  }
};

// Names outside the code page live in UTF-16 extended headers, which only
// levels 2 and 3 carry.
std::vector<Entry> Tree(int level) {
  std::vector<Entry> t = {
      {L"text.txt", Text(60000, 1)},
      {L"data.bin", Records(100000, 2)},
      {L"noise.bin", Noise(20000, 3)},
      {L"empty.dat", ""},
      {L"small.txt", Text(600, 4)},
      {L"sub\\", ""},
      {L"sub\\inner.txt", Text(3000, 5)},
      {L"sub\\deeper\\", ""},
      {L"sub\\deeper\\run.bin", std::string(70000, 'z')},
      {L"void\\", ""},
  };
  if (level >= 2) {
    t.push_back({L"sub\\\u03b1\u03b2\u03b3.txt", Text(2000, 7)});
    t.push_back({L"\u6f22\u5b57\\", ""});
    t.push_back({L"\u6f22\u5b57\\\u540d\u524d.txt", Text(5000, 6)});
  }
  return t;
}

void WriteTree(const TempDir& dir, const std::vector<Entry>& tree) {
  MakeDirs(dir.file(L"src"));
  for (const Entry& e : tree) {
    if (e.dir())
      MakeDirs(dir.file(L"src\\" + e.path.substr(0, e.path.size() - 1)));
    else
      dir.write(L"src\\" + e.path, e.bytes);
  }
}

// Stored path (as listed) -> method, through the query exports.
std::map<std::wstring, std::wstring> Listing(const EngineDll& dll, const std::wstring& arc, int* openError) {
  ovtest::QueryApi q(dll);
  std::map<std::wstring, std::wstring> out;
  *openError = 0;
  HANDLE h = q.OpenArchiveW(nullptr, arc.c_str(), ovtest::kNoMessageBoxes);
  if (!h) {
    *openError = q.Last();
    return out;
  }
  ovtest::ClientInfoW info{};
  for (int rc = q.FindFirstW(h, L"*", &info); rc == 0; rc = q.FindNextW(h, &info)) {
    std::wstring name(info.szFileName, wcsnlen(info.szFileName, 513));
    for (auto& c : name)
      if (c == L'\\') c = L'/';
    if (!name.empty() && name.back() == L'/') name.pop_back();
    out[name] = std::wstring(info.szMode, wcsnlen(info.szMode, 8));
  }
  q.CloseArchive(h);
  return out;
}

// The manifest goes last: the check trusts a folder only with it.
bool WriteManifest(const std::wstring& folder, const std::string& text) {
  HANDLE f = CreateFileW((folder + L"\\manifest.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  CloseHandle(f);
  return ok;
}

struct MethodSwitch {
  const wchar_t* sw;
  const char* tag;
};
constexpr MethodSwitch kMethods[] = {{L"-jm0", "lh0"}, {L"-jm1", "lh1"}, {L"-jm2", "lh5"},
                                     {L"-jm3", "lh6"}, {L"-jm4", "lh7"}, {L"-jma", "auto"}};

// The methods the encoder must have chosen for the switch; empty: any.
std::wstring ExpectedMethod(const char* tag, const Entry& e) {
  if (e.dir()) return L"-lhd-";
  if (e.bytes.empty() || std::string(tag) == "lh0" || e.path == L"noise.bin") return L"-lh0-";
  if (std::string(tag) == "auto") return L"";
  return L"-" + ovtest::Widen(tag) + L"-";
}

TEST(PackInterop, EveryLevelAndMethodReadsBackAndGoesToTheReaders) {
  const std::wstring keep = InteropDir();
  std::string manifest;
  if (!keep.empty()) {
    MakeDirs(keep);
    DeleteFileW((keep + L"\\manifest.txt").c_str());
    ASSERT_EQ(Sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  }
  for (const MethodSwitch& m : kMethods) {
    // Level 2 first: the others must show the methods found there (the
    // encoder does not depend on the header level).
    std::map<std::wstring, std::wstring> methods;
    for (int level : {2, 0, 1, 3}) {
      const std::string name = "l" + std::to_string(level) + "_" + m.tag + ".lzh";
      SCOPED_TRACE(name);
      const std::vector<Entry> tree = Tree(level);
      TempDir dir;
      WriteTree(dir, tree);
      EngineDll dll;
      ASSERT_TRUE(dll.loaded());
      const std::wstring arc = dir.file(L"a.lzh");
      std::wstring log;
      ASSERT_EQ(dll.RunW(L"a -gm1 -n -x -r -a2 -h" + std::to_wstring(level) + L" " + m.sw + L" " + arc + L" " +
                             dir.path() + L"\\src\\ *.*",
                         &log),
                0)
          << ovtest::Utf8(log);
      int openError = 0;
      const std::map<std::wstring, std::wstring> listed = Listing(dll, arc, &openError);
      {
        EXPECT_EQ(openError, 0);
        ASSERT_EQ(listed.size(), tree.size()) << ovtest::Utf8(log);
        for (const Entry& e : tree) {
          auto it = listed.find(e.stored());
          ASSERT_NE(it, listed.end()) << ovtest::Utf8(e.stored());
          const std::wstring want = ExpectedMethod(m.tag, e);
          if (!want.empty()) {
            EXPECT_EQ(it->second, want) << ovtest::Utf8(e.stored());
          }
          if (level == 2) {
            methods[e.stored()] = it->second;
          } else if (methods.count(e.stored())) {
            EXPECT_EQ(it->second, methods[e.stored()]) << ovtest::Utf8(e.stored());
          }
        }
        ASSERT_EQ(dll.RunW(L"t -gm1 -n " + arc, &log), 0) << ovtest::Utf8(log);
        ASSERT_EQ(dll.RunW(L"x -gm1 -n " + arc + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
        for (const Entry& e : tree) {
          if (e.dir()) {
            const DWORD a = GetFileAttributesW(dir.file(L"out\\" + e.path).c_str());
            EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << ovtest::Utf8(e.path);
          } else {
            EXPECT_EQ(dir.read(L"out\\" + e.path), e.bytes) << ovtest::Utf8(e.path);
          }
        }
      }
      if (keep.empty()) continue;
      ASSERT_TRUE(CopyFileW(arc.c_str(), (keep + L"\\" + ovtest::Widen(name)).c_str(), FALSE));
      manifest += "archive\t" + name + "\t" + std::to_string(level) + "\n";
      for (const Entry& e : tree) {
        const std::wstring method = methods.count(e.stored()) ? methods[e.stored()] : L"?";
        bool ascii = true;
        for (wchar_t c : e.path) ascii = ascii && c < 0x80;
        manifest += std::string("member\t") + (e.dir() ? "d" : "f") + "\t" + ovtest::Utf8(method) + "\t" +
                    std::to_string(e.bytes.size()) + "\t" + (e.dir() ? "-" : Sha256Of(e.bytes)) + "\t" +
                    (ascii ? "ascii" : "utf16") + "\t" + ovtest::Utf8(e.stored()) + "\n";
      }
    }
  }
  if (keep.empty()) return;
  manifest += "end\n";
  EXPECT_TRUE(WriteManifest(keep, manifest));
}

// ---------------------------------------------------------------------------
// A member above 4 GiB (slow: run on request, see README "Slow tests")

constexpr uint64_t kHugeSize = (uint64_t{1} << 32) + 3;

// Blocks of 4 KiB: a block number and a fixed table, so that -lh5- finds
// long matches quickly while no two blocks are alike.
void HugeBlock(uint64_t index, std::vector<char>& block) {
  static std::string table = Noise(4096, 9);
  std::memcpy(block.data(), table.data(), block.size());
  for (int k = 0; k < 8; ++k) block[k] = static_cast<char>(index >> (8 * k));
}

bool WriteHuge(const std::wstring& path, std::string* sha) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  Sha256 hash;
  std::vector<char> block(4096), chunk;
  bool ok = true;
  for (uint64_t done = 0, index = 0; ok && done < kHugeSize;) {
    chunk.clear();
    while (chunk.size() < (1u << 20) && done + chunk.size() < kHugeSize) {
      HugeBlock(index++, block);
      const size_t take = static_cast<size_t>(std::min<uint64_t>(block.size(), kHugeSize - done - chunk.size()));
      chunk.insert(chunk.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(take));
    }
    DWORD written = 0;
    ok = WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) && written == chunk.size();
    hash.add(chunk.data(), chunk.size());
    done += chunk.size();
  }
  CloseHandle(h);
  *sha = hash.hex();
  return ok;
}

// Size and SHA-256 of a file, read in pieces.
std::string HashFile(const std::wstring& path, uint64_t* size) {
  *size = 0;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  Sha256 hash;
  std::vector<char> chunk(1 << 20);
  DWORD got = 0;
  while (ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got) {
    hash.add(chunk.data(), got);
    *size += got;
  }
  CloseHandle(h);
  return hash.hex();
}

// Stored (both sizes above 4 GiB) and -lh5- (the original size above
// 4 GiB), level 2: the engine lists the 64-bit size, tests and extracts the
// same bytes; with OV_INTEROP_DIR the archives and their manifest go there
// for the readers.
TEST(PackInterop, DISABLED_FileAbove4GiB) {
  const std::wstring keep = InteropDir();
  TempDir dir;
  MakeDirs(dir.file(L"src"));
  std::string sha;
  ASSERT_TRUE(WriteHuge(dir.file(L"src\\huge.bin"), &sha));
  std::string manifest;
  if (!keep.empty()) {
    MakeDirs(keep);
    DeleteFileW((keep + L"\\manifest.txt").c_str());
  }
  for (const MethodSwitch& m : {MethodSwitch{L"-jm0", "lh0"}, MethodSwitch{L"-jm2", "lh5"}}) {
    const std::string name = std::string("huge_") + m.tag + ".lzh";
    SCOPED_TRACE(name);
    const std::wstring arc = keep.empty() ? dir.file(L"huge.lzh") : keep + L"\\" + ovtest::Widen(name);
    DeleteFileW(arc.c_str());
    EngineDll dll;
    std::wstring log;
    ASSERT_EQ(dll.RunW(L"a -gm1 -n -h2 " + std::wstring(m.sw) + L" " + arc + L" " + dir.path() + L"\\src\\ huge.bin",
                       &log),
              0)
        << ovtest::Utf8(log);
    ovtest::QueryApi q(dll);
    HANDLE h = q.OpenArchiveW(nullptr, arc.c_str(), ovtest::kNoMessageBoxes);
    ASSERT_NE(h, nullptr);
    ovtest::ClientInfoW info{};
    ASSERT_EQ(q.FindFirstW(h, L"*", &info), 0);
    ULONGLONG original = 0;
    EXPECT_TRUE(q.GetOriginalSizeEx(h, &original));
    EXPECT_EQ(original, kHugeSize);
    const std::wstring method(info.szMode, wcsnlen(info.szMode, 8));
    EXPECT_EQ(method, L"-" + ovtest::Widen(m.tag) + L"-");
    q.CloseArchive(h);
    ASSERT_EQ(dll.RunW(L"t -gm1 -n " + arc, &log), 0) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"x -gm1 -n " + arc + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
    uint64_t size = 0;
    EXPECT_EQ(HashFile(dir.file(L"out\\huge.bin"), &size), sha);
    EXPECT_EQ(size, kHugeSize);
    DeleteFileW(dir.file(L"out\\huge.bin").c_str());
    manifest += "archive\t" + name + "\t2\n";
    manifest += "member\tf\t" + ovtest::Utf8(method) + "\t" + std::to_string(kHugeSize) + "\t" + sha +
                "\tascii\thuge.bin\n";
    if (keep.empty()) DeleteFileW(arc.c_str());
  }
  if (keep.empty()) return;
  manifest += "end\n";
  EXPECT_TRUE(WriteManifest(keep, manifest));
}

}  // namespace
