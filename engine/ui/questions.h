// Every question that extraction asks the user, behind one interface. The
// caller decides whether a question is asked at all (message boxes allowed,
// not for command T, no "all" answer given yet) and keeps the per-command
// answers; an implementation only shows the question and reports the choice.
//
// The default implementation answers every question the way the engine
// behaves when message boxes are not allowed; the dialogs replace it, and
// tests install a scripted double.
#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// Overwrite question and read-only question: "Over&Write", "&Skip",
// "All Overwrite", "All s&Kip", or Cancel.
enum class OverwriteChoice : uint8_t { Overwrite, Skip, OverwriteAll, SkipAll, Cancel };
// Invalid-path question: "&Change and extract", "&Skip", "All s&Kip", Cancel.
enum class InvalidPathChoice : uint8_t { Change, Skip, SkipAll, Cancel };
// Absolute-path question: "Assume &Relative path", "Assume &Invalid path",
// "Assume &Absolute path", Cancel; NoAnswer when nobody could answer (the
// path stays as it is and the question counts as not answered).
enum class AbsolutePathChoice : uint8_t { Relative, Invalid, Absolute, Cancel, NoAnswer };
// Too-big question: "&Change and extract", "&Skip", Cancel.
enum class TooBigChoice : uint8_t { Change, Skip, Cancel };
// Executable question: "&Extract", "&Skip", "&All extract", "All s&Kip", Cancel.
enum class ExecutableChoice : uint8_t { Extract, Skip, ExtractAll, SkipAll, Cancel };
// Make-directory question: "&Create", "&Not create", "&All create", "All &Skip", Cancel.
enum class MakeDirChoice : uint8_t { Create, NotCreate, CreateAll, SkipAll, Cancel };
// "Not enoough disk space for %s\r\nContinue?": Yes, No, Cancel.
enum class DiskSpaceChoice : uint8_t { Continue, Skip, Cancel };

class Questions {
 public:
  virtual ~Questions() = default;

  // The texts are prepared by the caller from the message table, except for
  // the read-only and too-big questions, which get the destination itself.
  virtual OverwriteChoice overwrite(u16view text) = 0;
  virtual OverwriteChoice read_only(u16view destination, uint32_t attributes) = 0;
  virtual InvalidPathChoice invalid_path(u16view text) = 0;
  virtual AbsolutePathChoice absolute_path(u16view text) = 0;
  virtual TooBigChoice too_big(u16view destination) = 0;
  virtual ExecutableChoice executable(u16view text) = 0;
  virtual MakeDirChoice make_directory(u16view text) = 0;
  virtual DiskSpaceChoice disk_space(u16view text) = 0;

  // "Enter new filename?" (caption "Change file name"): true for Yes.
  virtual bool offer_rename() = 0;
  // The save-file dialog (filter "*.*"), starting at `initial`; true and the
  // chosen path (system separators allowed) when the user picked one.
  virtual bool choose_file_name(u16view initial, u16string& chosen) = 0;
  // Command D: "Delete %s?" (caption "Delete a file"), with the prepared
  // text; true for Yes. Nobody to ask: Yes.
  virtual bool delete_member(u16view text) {
    (void)text;
    return true;
  }
  // Command N: the new name of the member `oldName`; false (or an empty
  // name) keeps the member as it is. Nobody to ask: false.
  virtual bool new_member_name(u16view oldName, u16string& name) {
    (void)oldName;
    (void)name;
    return false;
  }
  // "CRC Error!\r\nDelete %s?" (caption "Delete File"): true for Yes.
  virtual bool delete_after_crc_error(u16view text) = 0;
  // "Continue Process?" (caption "Continue"): false ends the command.
  virtual bool continue_after_crc_error() = 0;
  // The warning "Invalid Huffman CODE" with its prepared text; nothing to answer.
  virtual void damaged_member(u16view text) = 0;
};

// The implementation in force (never null).
Questions& questions();
// Puts q in force (null restores the default) and returns the one it replaces.
Questions* install_questions(Questions* q);

// The answers the engine gives when nobody can be asked.
class UnattendedQuestions : public Questions {
 public:
  OverwriteChoice overwrite(u16view) override { return OverwriteChoice::Overwrite; }
  OverwriteChoice read_only(u16view, uint32_t) override { return OverwriteChoice::Skip; }
  InvalidPathChoice invalid_path(u16view) override { return InvalidPathChoice::Skip; }
  AbsolutePathChoice absolute_path(u16view) override { return AbsolutePathChoice::NoAnswer; }
  TooBigChoice too_big(u16view) override { return TooBigChoice::Skip; }
  ExecutableChoice executable(u16view) override { return ExecutableChoice::Skip; }
  MakeDirChoice make_directory(u16view) override { return MakeDirChoice::Create; }
  DiskSpaceChoice disk_space(u16view) override { return DiskSpaceChoice::Skip; }
  bool offer_rename() override { return false; }
  bool choose_file_name(u16view, u16string&) override { return false; }
  bool delete_after_crc_error(u16view) override { return true; }
  bool continue_after_crc_error() override { return true; }
  void damaged_member(u16view) override {}
};

}  // namespace ov
