/*
 * Turns an archive path and format name into title text, first tidying the path as pure text. The
 * file system is never consulted, so the path needn't exist.
 */
#include "frontend/window/window_title.h"

#include <vector>

namespace orvel {

std::u16string NormalizeTitlePath(std::u16string_view path) {
  // The root (drive, leading separators of a share) stays as it is.
  std::u16string text(path);
  for (char16_t& c : text)
    if (c == u'\\') c = u'/';
  size_t rootEnd = 0;
  // The root is kept apart so that ".." can't climb above it: "C:/../a" becomes "C:/a", while the
  // rootless "../a" keeps its "..".
  if (text.size() >= 2 && text[1] == u':') rootEnd = 2;
  while (rootEnd < text.size() && text[rootEnd] == u'/') ++rootEnd;
  std::u16string root = text.substr(0, rootEnd);

  std::vector<std::u16string> parts;
  size_t start = rootEnd;
  while (start <= text.size()) {
    size_t end = text.find(u'/', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string part = text.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty() && parts.back() != u"..") parts.pop_back();
      else if (root.empty()) parts.push_back(part);
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    // When no separator is left, end is the text's size, so this step passes it and ends the loop.
    start = end + 1;
  }
  std::u16string out = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'/';
    out += parts[i];
  }
  return out;
}

std::u16string WindowTitle(std::u16string_view archivePath, std::u16string_view formatName) {
  if (archivePath.empty()) return u"Orvel - No File";
  std::u16string path = NormalizeTitlePath(archivePath);
  size_t slash = path.rfind(u'/');
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  std::u16string title = u"Orvel - " + name;
  if (slash != std::u16string::npos) {
    title += u" on ";
    // The folder keeps its final slash: "C:\x\a.lzh" gives "a.lzh on C:/x/".
    title += path.substr(0, slash + 1);
  }
  title += u" [";
  title += formatName;
  title += u"]";
  return title;
}

}  // namespace orvel
