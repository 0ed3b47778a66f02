/*
 * Serves the engine's texts by number in Japanese or English, with loaded texts able to replace
 * single entries. A constant table holds the built-in pairs, and one record per row holds the
 * pointer in use, which leads either to a literal or to the record's own string. SetString fills
 * the records for a language by asking a lookup for each number; msg, msg_cell and error_text find
 * them by binary search. select_language refuses to change anything while a command runs or a
 * handle is open, and remembers the chosen id so that repeating it loads nothing.
 */
#include "engine/base/message_table.h"

#include <array>
#include <new>

#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

// clang-format off
constexpr MessageText kMessages[] = {
  // Dialog template names.
  {1003, u"OvLzh32Dlg3", u"OvLzh32Dlg3"},
  {1004, u"OvLzh32Dlg4", u"OvLzh32Dlg4"},
  {1011, u"GetFNameDlg32", u"GetFNameDlg32"},
  {1014, u"OvLzh32OWDlg", u"OvLzh32OWDlg"},
  // Progress window and dialog controls.
  {1101, u"解凍中...", u"Melting..."},
  {1102, u"書庫 :", u"Archive :"},
  {1103, u"格納ファイル :", u"Stored file :"},
  {1104, u"展開先 :", u"Restore dir. :"},
  {1105, u"サイズ :", u"Size :"},
  {1106, u"キャンセル(&C)", u"&Cancel"},
  {1120, u"OK(&O)", u"&Ok"},
  {1131, u"上書き確認", u"Overwrite"},
  {1132, u"実行(&P)", u"&Process"},
  {1133, u"上書き(&W)", u"Over&Write"},
  {1134, u"スキップ(&S)", u"&Skip"},
  {1135, u"すべて上書き", u"All Overwrite"},
  {1136, u"すべてスキップ(&K)", u"All s&Kip"},
  {1137, u"キャンセル(&C)", u"&Cancel"},
  {1141, u"ファイル名の変更", u"Change file name"},
  {1142, u"ファイル名を入力(&N)", u"Input file &Name"},
  {1151, u"ディレクトリの作成", u"Create Directory"},
  {1152, u"作成する(&C)", u"&Create"},
  {1153, u"作成しない(&N)", u"&Not create"},
  {1154, u"すべて作成(&A)", u"&All create"},
  {1155, u"すべてスキップ(&S)", u"All &Skip"},
  {1211, u"不正なパス", u"Invalid path"},
  {1212, u"変更して解凍(&C)", u"&Change and extract"},
  {1213, u"スキップ(&S)", u"&Skip"},
  {1214, u"すべて変更(&A)", u"Change &All"},
  {1221, u"絶対パス", u"Absolute path"},
  {1222, u"相対パスとみなす(&R)", u"Assume &Relative path"},
  {1223, u"絶対パスとみなす(&A)", u"Assume &Absolute path"},
  {1224, u"不正なパスとみなす(&I)", u"Assume &Invalid path"},
  {1225, u"大きすぎるファイル", u"Too big file"},
  {1226, u"実行ファイル", u"Executable file"},
  {1227, u"解凍する(&E)", u"&Extract"},
  {1228, u"すべて解凍(&A)", u"&All extract"},
  // Report titles, progress texts, questions and warnings.
  {2001, u"OVLZH32 警告", u"OVLZH32 Warning report"},
  {2002, u"OVLZH32 エラー報告", u"OVLZH32 Error report"},
  {2011, u"処理中...", u"Proccessing..."},
  {2012, u"圧縮中...", u"Compressing..."},
  {2013, u"処理中のファイル :", u"Current file :"},
  {2014, u"圧縮中のファイル :", u"Compressing file :"},
  {2015, u"一時ファイル :", u"Temporary file :"},
  {2021, u"コピー中...", u"Copying..."},
  {2101, u"ファイルの削除", u"Delete a file"},
  {2102, u"%s を削除しますか?", u"Delete %s?"},
  {2104, u"%s は同じか新しいファイルです。上書きしますか?", u"%s is same or newer, Overwrite?"},
  {2105, u"ファイルの上書き", u"Overwrite file"},
  {2106, u"'%s' [---w]  : 特殊な属性のファイルです。\r\n上書きしますか?", u"'%s' [---w]  : Special attributes.\r\nOverwrite?"},
  {2107, u"ファイルの確認", u"Check file"},
  {2108, u"ファイルの削除", u"Delete File"},
  {2109, u"CRC エラーです!\r\n%s を削除しますか?", u"CRC Error!\r\nDelete %s?"},
  {2112, u"不正なハフマン符号", u"Invalid Huffman CODE"},
  {2113, u"[%s]\r\nこのメンバーは壊れています\r\nこのファイルの解凍を中止します。\r\n", u"[%s]\r\nThis Member is damaged\r\nSkip extracting this file.\r\n"},
  {2114, u"ファイル名の変更", u"Change file name"},
  {2115, u"新しいファイル名を入力してください", u"Enter new filename?"},
  {2116, u"[%s]\r\nファイルへのアクセスが禁止されています。\r\nこのファイルをスキップします。", u"[%s]\r\nFile accessing is prohibited.\r\nSkip this File."},
  {2118, u"%s : このディレクトリを作成しますか?", u"%s, Create this directory?"},
  {2119, u"続行の確認", u"Continue"},
  {2120, u"処理を続けますか?", u"Continue Process?"},
  {2121, u"不正なヘッダ", u"Bad Header"},
  {2122, u"[%s]\r\nヘッダが壊れています。\r\nこのヘッダをスキップします。\r\n", u"[%s]\r\nHeader is damaged.\r\nSkip this Header.\r\n"},
  {2123, u"パス名がヘッダの形式に合いません。", u"Path name do not confirm to header."},
  {2124, u"%dK バイトのスライド辞書を作成中", u"Make %dK bytes Sliding Dictionary"},
  {2125, u"%s を書き込むディスクの空きが足りません\r\n続けますか?", u"Not enoough disk space for %s\r\nContinue?"},
  {2127, u"注意 : 最初のヘッダの前に余分なデータがあります。%s%s", u"note : Extra Data preceeding the first header.%s%s"},
  {2128, u"注意 : 自己解凍書庫です", u"note : SFX archive file"},
  {2129, u"[%s]\r\n不正なパスです。変更しますか?", u"[%s]\r\nInvalid path.  Change it?"},
  {2130, u"絶対パスを持つメンバーが書庫に含まれています。\r\n相対パスに変換しますか?", u"The Member(s) that has absolute path iscontained the archive.\r\nConvert relative path?"},
  {2131, u"%s は大きすぎます。\r\nパスを変更しますか?", u"%s is too big.\r\nChange path?"},
  {2132, u"[%s]\r\nこのメンバーは実行ファイルです。続けますか?", u"[%s]\r\nThe Member is a executable file.  Proceed?"},
  // Log texts.
  {3001, u"  : 開けません。", u"  : can't open."},
  {3002, u"  : ディレクトリを作成できません。", u"  : can't make directory."},
  {3003, u"  : 他の OS のバイナリファイルです。", u"  : binary file from a different OS."},
  {3004, u"  : 既に存在します。", u"  : already exists."},
  {3005, u"  : 同じか新しいファイルが存在します。", u"  : newer or same file exists."},
  {3006, u"  : 同じか古いファイルが存在します。 ", u"  : older or same file exists. "},
  {3007, u"  : 同じファイルが存在します。 ", u"  : same file exists. "},
  {3008, u"  : ファイルが存在しません。", u"  : no file exists."},
  {3009, u"  : ディスクの空きが足りません、", u"  : disk full, "},
  {3010, u"  : 読み込み専用ファイルです。", u"  : read only file."},
  {3011, u"  : 保護されたファイルです。", u"  : protected file."},
  {3012, u"  : ユーザーがスキップしました。", u"  : skipped by user."},
  {3013, u"  : 書き込めません。", u"  : can't Write."},
  {3015, u"  : ファイルへのアクセスが禁止されています。", u"  : Disabled file access."},
  {3103, u"%-25s : 未知の圧縮法 '%s' です。", u"%-25s : unknown method '%s'."},
  {3104, u" : 不正なパスです。", u" : invalid path."},
  {3105, u"  : ファイルが大きすぎます。", u"  : file is too big."},
  {3106, u" : 実行ファイルです。", u" : executable file."},
  {3201, u"%s%5d 個のエラーがありました!%s", u"%sFound %5d error(s)!%s"},
  // Error messages: error e has message e - 0x5CDC.
  {9001, u"ディスクの空きがありません", u"Not enough disk space."},
  {9002, u"読み込み専用ファイルです", u"Read only file."},
  {9003, u"ユーザーによって中断されました", u"Break signaled by user."},
  {9004, u"未知のファイル形式です", u"Unknown file type."},
  {9005, u"未知の圧縮法です", u"Unknown method."},
  {9006, u" ", u" "},
  {9007, u" ", u" "},
  {9008, u"CRC エラーです", u"CRC error."},
  {9009, u"ファイルを開けません", u"Can't open file."},
  {9010, u"同じか新しいファイルが存在します", u"Newer or same file exists."},
  {9011, u"ファイルが存在しません", u"No file exists."},
  {9012, u"既に存在します", u"Already exists."},
  {9013, u" ", u" "},
  {9014, u"ディレクトリを作成できません", u"Can't create directory."},
  {9015, u"ファイルに書き込めません", u"Can't write file."},
  {9016, u"ハフマン符号が不正です", u"Bad huffman code."},
  {9017, u" ", u" "},
  {9018, u"ヘッダの CRC エラーです", u"Header CRC error."},
  {9019, u"ヘッダが不正です", u"Bad header."},
  {9020, u"LZH 書庫を開けません", u"Can't open a LZH archive."},
  {9021, u"LZH 書庫を指定してください", u"Must specify a LZH archive."},
  {9022, u"ファイルを読み込めません", u"Can't read file."},
  {9023, u"指定された書庫ファイルは LZH 形式ではありません", u"Invalid a LZH archive."},
  {9024, u"コマンドが不正です", u"Bad command."},
  {9025, u"ヒープメモリが足りません", u"Heap memory overflow."},
  {9026, u"メモリが足りません", u"Memory overflow."},
  {9027, u"既に OVLZH32.DLL は動作中です", u"OVLZH32.DLL is already running."},
  {9028, u"中断されました", u"Break signaled."},
  {9029, u"HARC ハンドルが不正です", u"Bad HARC handle."},
  {9030, u"先に OvLzhGetFirst() を呼び出してください", u"Must call OvLzhGetFirst()."},
  {9031, u"サポートされていない API です", u"Not supported API."},
  {9032, u"日付の文字列が不正です", u"Invalid date string."},
  {9033, u"一時ファイルを作成できません", u"Can't create temporary file."},
  {9034, u"パス名が長すぎます", u"Path name is too long."},
  {9035, u"LZH 書庫が読み込み専用です", u"A LZH archive is read only."},
  {9036, u"別のパスに同じ名前のファイルがあります", u"Same name files in another path."},
  {9037, u"LZH 書庫が見つかりません", u"A LZH Archive not found."},
  {9038, u"レスポンスファイルを読み込めません", u"Can't read a response file."},
  {9039, u"ファイル名を指定してください", u"Must specify file name."},
  {9040, u"一時ファイルのコピーに失敗しました。\r\n一時ファイルは残されます。", u"Copying temporary file has been failed.\r\nTemporary file will be left."},
  {9041, u"不明な EOF です", u"Unknown EOF."},
  {9042, u"この自己解凍書庫には追加できません", u"Can't add to this SFX Archive."},
  {9043, u"書き戻すためのディスクの空きがありません。\r\n一時ファイルは残されます。", u"Not enough disk space for write back.\r\nTemporary file will be left."},
  {9044, u"ファイルへのアクセスが禁止されています", u"File accessing is prohibited."},
  {9045, u"リストに書かれたファイルが見つかりません", u"Listed file not found."},
  {9046, u"ログファイルのエラーです", u"Log File ERROR."},
  {9047, u"デバイスが見つかりません", u"Device not found."},
  {9048, u"属性を取得できません", u"Can't get attributes."},
  {9049, u"属性を設定できません", u"Can't set attributes."},
  {9050, u"ファイルの情報を取得できません", u"Can't get file informations."},
  {9051, u"ファイルポインタを取得できません", u"Can't get file pointer."},
  {9052, u"ファイルポインタを設定できません", u"Can't set file pointer."},
  {9053, u"時刻を変換できません", u"Can't convert time."},
  {9054, u"時刻を取得できません", u"Can't get time."},
  {9055, u"時刻を設定できません", u"Can't set time."},
  {9056, u"ファイルを閉じられません", u"Can't close a file."},
  {9057, u"ヒープメモリのエラーです", u"Heap memory error."},
  {9058, u"ハンドルが不正です", u"Invalid Handle."},
  {9059, u"時刻が不正です", u"Invalid time."},
  {9060, u"書庫ファイルの作成に失敗しました", u"Making archive file is failed."},
  {9061, u"パス名がヘッダの形式に合いません", u"Path name do not confirm to header."},
  {9062, u"予期しない EOF です", u"Unexpected EOF."},
  {9063, u"終端マークが不正です", u"Invalid end mark."},
  {9064, u"他の書庫の中にある書庫です", u"Involved archive."},
  {9065, u"終端マークがありません", u"No end mark."},
  {9066, u"ヘッダのサイズが不正です", u"Invalid header size."},
  {9067, u"ヘッダのレベルが不明です", u"Header is unknown level."},
  {9068, u"圧縮されたファイルが壊れています", u"Packed file is broken."},
  {9069, u"パスが不正です", u"Invalid path."},
  {9070, u"ファイルが大きすぎます", u"Too big file."},
  {9071, u"実行ファイルです", u"Executable file."},
  {9072, u"パラメータが不正です", u"Invalid parameters."},
  {9073, u"攻撃を意図した LHA ヘッダです", u"Exploit-LHA header."},
  {9074, u"ヘッダの CRC がありません", u"Header CRC not found."},
  {9075, u"メンバー名が見つかりません", u"Member name not found."},
  {kMessageTableEnd, nullptr, nullptr},
};
// clang-format on

// Errors shown together with the system error number.
constexpr uint32_t kSystemNumberErrors[] = {
    ERR_CANT_OPEN,        ERR_MAKE_DIR,         ERR_WRITE,       ERR_CANT_OPEN_ARCHIVE, ERR_READ,
    ERR_TEMP_FILE,        ERR_ARCHIVE_NOT_FOUND, ERR_RESPONSE_FILE, ERR_COPY_TEMP,      ERR_UNKNOWN_EOF,
    ERR_ACCESS_PROHIBITED, ERR_LISTED_NOT_FOUND, ERR_LOG_FILE,    ERR_GET_ATTR,          ERR_SET_ATTR,
    ERR_FILE_INFO,        ERR_GET_POINTER,      ERR_SET_POINTER, ERR_CONVERT_TIME,      ERR_GET_TIME,
    ERR_SET_TIME,         ERR_CLOSE,            ERR_INVALID_HANDLE,
};

constexpr size_t kRecordCount = sizeof kMessages / sizeof kMessages[0] - 1;

// Checked at compile time because find_index halves the table, and a row out of order could become
// unfindable. The strict comparison also rejects a number used twice, and the null test gives each
// record a usable fallback.
constexpr bool table_is_well_formed() {
  if (kMessages[kRecordCount].number != kMessageTableEnd) return false;
  for (size_t i = 0; i < kRecordCount; ++i) {
    if (!kMessages[i].japanese || !kMessages[i].english) return false;
    if (i > 0 && kMessages[i - 1].number >= kMessages[i].number) return false;
  }
  return true;
}
static_assert(table_is_well_formed(), "message table must be in strictly rising number order");

// While loaded is false, current points to a literal and owned is empty; while it is true, current
// points into owned. A short string may keep its characters inside the object itself, so copying
// or moving a record would leave current pointing at the old one.
struct MessageRecord {
  const char16_t* current;
  bool loaded = false;
  u16string owned;
};

// The message module's state: one record per table row, the built-ins in use
// and the current language.
struct MessageState {
  std::array<MessageRecord, kRecordCount> records;
  bool japanese = false;
  int language = kNoLanguage;

  MessageState() {
    for (size_t i = 0; i < kRecordCount; ++i) records[i].current = kMessages[i].english;
  }
};

MessageState& state() {
  static MessageState s;
  return s;
}

const char16_t* const kEmptyText = u"";
// Unknown numbers share this cell, so msg can dereference whatever msg_cell returns.
const char16_t* const* const kEmptyCell = &kEmptyText;

// Index of a message in the table, or kRecordCount when it has none.
size_t find_index(uint32_t number) {
  size_t lo = 0, hi = kRecordCount;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (kMessages[mid].number < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo is now the first row whose number isn't below the wanted one, which may be a different
  // number. Asking for 2103 stops at the row for 2104 and yields kRecordCount. A number above the
  // last message ends with lo equal to kRecordCount, which is why the bound is tested before the
  // row is read.
  return lo < kRecordCount && kMessages[lo].number == number ? lo : kRecordCount;
}

const char16_t* builtin(size_t i) { return state().japanese ? kMessages[i].japanese : kMessages[i].english; }

void use_builtin(size_t i) {
  MessageRecord& r = state().records[i];
  // current moves to the literal before owned is released, so it is not left pointing to freed
  // characters. The swap with an empty string gives the memory back instead of keeping it as spare
  // capacity.
  r.current = builtin(i);
  r.loaded = false;
  u16string().swap(r.owned);
}

void use_text(size_t i, u16view text) {
  if (text.empty()) {
    use_builtin(i);
    return;
  }
  MessageRecord& r = state().records[i];
  try {
    // Cuts an overlong text to kMaxOverrideChars. The string may get a new buffer here, so current
    // has to be set again afterwards even if it already pointed into owned.
    r.owned.assign(text.substr(0, kMaxOverrideChars));
  } catch (const std::bad_alloc&) {
    use_builtin(i);
    return;
  }
  r.current = r.owned.c_str();
  r.loaded = true;
}

}  // namespace

std::span<const MessageText> message_table() { return {kMessages, kRecordCount + 1}; }

// A pointer to an override stays good only until that override is replaced or cleared, so code
// that keeps a message across a language change needs msg_cell or a copy.
const char16_t* msg(uint32_t number) { return *msg_cell(number); }

// The address for a known number stays the same while the pointer stored there follows language
// and overrides, so reading through it gives the text now in use.
const char16_t* const* msg_cell(uint32_t number) {
  size_t i = find_index(number);
  return i < kRecordCount ? &state().records[i].current : kEmptyCell;
}

const char16_t* error_text(uint32_t e) {
  // Tested before the subtraction, since the numbers are unsigned and a small e would wrap round.
  // For 0x801F (32799) the offset 0x5CDC (23772) gives message 9027, the text for an engine
  // already running.
  if (e < kFirstError || e > kLastError) return kEmptyText;
  return msg(e - kErrorMessageOffset);
}

bool error_has_system_number(uint32_t e) {
  for (uint32_t marked : kSystemNumberErrors)
    if (marked == e) return true;
  return false;
}

// Changes the built-in language only: loaded overrides stay in place, and so does the id that
// current_language returns. An override removed later falls back to the language set here, because
// builtin reads the flag at that moment.
void set_language_builtins(bool japanese) {
  state().japanese = japanese;
  for (size_t i = 0; i < kRecordCount; ++i)
    if (!state().records[i].loaded) state().records[i].current = builtin(i);
}

void set_override(uint32_t number, u16view text) {
  size_t i = find_index(number);
  if (i < kRecordCount) use_text(i, text);
}

void clear_overrides() {
  for (size_t i = 0; i < kRecordCount; ++i)
    if (state().records[i].loaded) use_builtin(i);
}

bool message_overridden(uint32_t number) {
  size_t i = find_index(number);
  return i < kRecordCount && state().records[i].loaded;
}

// Gives the language id to look up and the built-in set to fall back on. A request that is neither
// Japanese nor English is not kept; the user default decides. With a default of 0x0407 (German)
// the result is 0x0407 and false, so German overrides are looked up and gaps are filled in
// English.
LanguageChoice resolve_language(uint16_t requested, uint16_t userDefault) {
  if (requested == kLangJapanese) return {kLangJapanese, true};
  if (requested == kLangEnglish) return {kLangEnglish, false};
  if ((userDefault & 0x3FF) == (kLangJapanese & 0x3FF)) return {kLangJapanese, true};
  return {userDefault, false};
}

// Rewrites each record, so an override from an earlier language doesn't survive: where the lookup
// gives nothing, the built-in text returns. The japanese flag must be set before the loop, as that
// fallback reads it. Recording the language id is left to the caller.
void SetString(uint16_t requested, uint16_t userDefault, const OverrideLookup& lookup) {
  LanguageChoice choice = resolve_language(requested, userDefault);
  state().japanese = choice.japanese;
  for (size_t i = 0; i < kRecordCount; ++i) {
    u16string text;
    if (lookup) {
      try {
        text = lookup(choice.langid, kMessages[i].number);
      } catch (const std::bad_alloc&) {
        // Running out of memory in the lookup counts as no override for this number, and the loop
        // goes on. Other exceptions pass through to the caller.
        text.clear();
      }
    }
    use_text(i, text);
  }
}

void reset_messages() {
  clear_overrides();
  state().language = kNoLanguage;
}

// The request is reduced to Japanese or English, so a German user default leads to English texts
// and English overrides here. The language id stays at kNoLanguage, because these texts come from
// the user default and not from a call to select_language.
void load_texts_for_user(uint16_t userDefault, const OverrideLookup& lookup) {
  reset_messages();
  bool japanese = (userDefault & 0x3FF) == (kLangJapanese & 0x3FF);
  SetString(japanese ? kLangJapanese : kLangEnglish, userDefault, lookup);
}

// Reads a block of 16 length-prefixed UTF-16 strings, the layout of a Windows string table
// resource. With the units 0, 2, 'O', 'K' and index 1, the empty entry 0 moves pos to 1, the
// length 2 is read there and the result is "OK". Absent, empty and cut-off entries alike give an
// empty string, which use_text turns into the built-in text.
u16string string_table_entry(std::span<const uint8_t> block, unsigned index) {
  // Doesn't check pos itself, so each use below must first know that pos is under units. Joining
  // two bytes, low one first, also frees the block from any alignment need.
  auto unit = [&](size_t pos) { return static_cast<char16_t>(block[2 * pos] | (block[2 * pos + 1] << 8)); };
  const size_t units = block.size() / 2;
  size_t pos = 0;
  for (unsigned i = 0; i < index && i < 16; ++i) {
    if (pos >= units) return {};
    pos += 1 + static_cast<size_t>(unit(pos));
  }
  if (index >= 16 || pos >= units) return {};
  size_t length = unit(pos++);
  // pos is at most units here, so the difference can't wrap. A text that claims more than the
  // block holds is refused as a whole, while a complete but overlong one is cut to
  // kMaxOverrideChars.
  if (length > units - pos) return {};
  u16string text;
  size_t take = length < kMaxOverrideChars ? length : kMaxOverrideChars;
  text.reserve(take);
  for (size_t k = 0; k < take; ++k) text.push_back(unit(pos + k));
  return text;
}

int current_language() { return state().language; }

// A change frees override strings that pointers from msg may still lead to, hence the refusal
// during a command or with an open handle. Choosing the current id again returns true without
// asking the lookup, even if userDefault differs.
bool select_language(uint16_t id, uint16_t userDefault, const OverrideLookup& lookup) {
  last_error() = LastError{};
  const CallState& cs = call_state();
  if (cs.bRunning || cs.bHandleOpen) return false;
  if (static_cast<int>(id) != state().language) {
    clear_overrides();
    // Stays unset while the texts load: should the lookup throw something SetString doesn't catch,
    // the old id is no longer on record and choosing it again reloads the texts.
    state().language = kNoLanguage;
    SetString(id, userDefault, lookup);
    state().language = id;
  }
  return true;
}

}  // namespace ov
