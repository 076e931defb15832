// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/language_pack.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "config/file_io.h"
#include "config/pack_keys.h"
#include "config/settings_store.h"
#include "text/utf8.h"

namespace vorel::config {

namespace {

// Turns language packs, INI files of interface texts, into lookups by section and number, and
// finds the packs a folder offers. At compile time, runs of keys are expanded into one array per
// section, and PackSections hands out a constant table of views of them. At run time
// ChooseLanguagePack lists the folder, selects an item and builds a path; a LanguagePack made from
// such a path reads the file once, and its lookups answer from the parsed document. The lookups do
// not consult the key table, so a key absent from it can still be looked up. A pack above the 64
// MiB limit here fails to load and stays empty.
constexpr std::size_t kMaxPackBytes = 64u << 20;

// A run of keys of one section: `count` keys from `first` on.
struct KeyRun {
  // Left implicit on purpose of the lists below: a bare PackKey becomes a run of one, and {key, n}
  // a run of n.
  constexpr KeyRun(PackKey key, int n = 1) : first(key), count(n) {}
  PackKey first;
  int count;
};

// Adds up the lengths of the runs, so that KeysOf gets an array of exactly the right size. The
// v2_version list, one label and a run of three choices, gives 4.
template <std::size_t R>
consteval std::size_t KeyCount(const KeyRun (&runs)[R]) {
  std::size_t n = 0;
  for (const KeyRun& run : runs) n += static_cast<std::size_t>(run.count);
  return n;
}

// The keys of `runs` in order. A key of another section fails to compile.
template <std::size_t N, std::size_t R>
consteval std::array<int, N> KeysOf(std::string_view section, const KeyRun (&runs)[R]) {
  // N must equal KeyCount of the same runs. A larger N would leave zeros at the end, and 0 is a
  // real key in several sections.
  std::array<int, N> keys{};
  std::size_t at = 0;
  for (const KeyRun& run : runs) {
    // Reaching a throw during consteval evaluation is a compile error, so a key listed under the
    // wrong section stops the build and nothing is thrown at run time.
    if (run.first.section != section) throw "a key of another section";
    // A run stands for consecutive numbers. For v2_version the label gives 10708 and the run from
    // 0 with count 3 gives 0, 1, 2, so the array is {10708, 0, 1, 2}.
    for (int i = 0; i < run.count; ++i) keys[at++] = run.first.key + i;
  }
  return keys;
}

namespace p = pack;

// Each section's keys. Behind the keys of the panels and pages come those of
// texts the dialog templates and the string table hold (the About button,
// the tag field boxes, the mask buttons, the stream labels, the
// transliteration and tag source items, the About dialog, the folder
// dialog's title, the shortcut's comment): a pack without them shows the
// template's text, a pack with them its own.
constexpr KeyRun kMainRuns[] = {
    p::main::NoChange,          {p::main::FirstCaseMode, p::main::CaseModeCount},
    p::main::AboutTip,          p::main::BrowseTip,
    p::main::SelectAllTip,      p::main::DeselectAllTip,
    p::main::AllFilesTip,       p::main::ExecuteTip,
    p::main::CopyV1ToV2Tip,     p::main::CopyV2ToV1Tip,
    p::main::TrimTip,           p::main::TidyTip,
    p::main::TransliterationLabel, p::main::CaseLabel,
    p::main::ReplaceLabel,      p::main::WithLabel,
    p::main::StartLabel,        p::main::StepLabel,
    p::main::DigitsLabel,       p::main::CyrillicToLatin,
    p::main::LatinToCyrillic,   p::main::CyrillicToIso,
    p::main::RepairCodePage,    p::main::TagSourceV1,
    p::main::TagSourceV2,       p::main::TagSourceBoth,
    p::main::AboutButton,       p::main::ChooseFolderTitle,
    p::main::V1TrackLock,       p::main::V1TitleLock,
    p::main::V1ArtistLock,      p::main::V1AlbumLock,
    p::main::V1YearLock,        p::main::V1CommLock,
    p::main::V1GenreLock,       {p::main::FirstPlaceholder, control::shared::PlaceholderCount},
};
// The array needs static storage, which a constant at namespace scope has, because kSections keeps
// only a span of it. The same holds for the other key arrays.
constexpr auto kMainKeys = KeysOf<KeyCount(kMainRuns)>(p::main::Section, kMainRuns);

// The tab run gives keys 0 to 4; the four buttons follow with their control numbers, 10201 to
// 10204.
constexpr KeyRun kExecRuns[] = {{p::exec::FirstTab, p::exec::TabCount}, p::exec::SelectAll,
                                p::exec::DeselectAll, p::exec::AllFiles, p::exec::Execute};
constexpr auto kExecKeys = KeysOf<KeyCount(kExecRuns)>(p::exec::Section, kExecRuns);

constexpr KeyRun kGrRenRuns[] = {p::rename::OldNameHeading, p::rename::NewNameHeading,
                                 p::rename::MaskGroup,      p::rename::TagSourceLabel,
                                 p::rename::Trim,           p::rename::Random,
                                 p::rename::NumberGroup,    p::rename::NumberPlaceholder,
                                 p::rename::NamePlaceholder};
constexpr auto kGrRenKeys = KeysOf<KeyCount(kGrRenRuns)>(p::rename::Section, kGrRenRuns);

// The method run gives keys 0 to 3, ahead of the control numbers 10500 to 10504.
constexpr KeyRun kGrTagRuns[] = {
    {p::tags_from_names::FirstMethod, p::tags_from_names::MethodCount},
    p::tags_from_names::MaskGroup, p::tags_from_names::TagSourceLabel,
    p::tags_from_names::MethodLabel, p::tags_from_names::UsePath, p::tags_from_names::FixedGroup};
constexpr auto kGrTagKeys = KeysOf<KeyCount(kGrTagRuns)>(p::tags_from_names::Section, kGrTagRuns);

constexpr KeyRun kNameTxtRuns[] = {p::names_list::ReplaceGroup, p::names_list::NumberGroup,
                                   p::names_list::TextAfterLabel, p::names_list::CutGroup,
                                   p::names_list::Tidy,           p::names_list::CutStarts,
                                   p::names_list::CutEnds,        p::names_list::Clear,
                                   p::names_list::Replace,        p::names_list::NumberLines};
constexpr auto kNameTxtKeys = KeysOf<KeyCount(kNameTxtRuns)>(p::names_list::Section, kNameTxtRuns);

// Behind the integration texts: the language label, the shortcut's
// comment, the code page of 8-bit tags with its items, the ID3v2 text for
// old players with its items, the box that keeps file times and the label
// of the padding.
constexpr KeyRun kIntegrRuns[] = {
    p::settings::DefaultCaption,     p::settings::IntegrationGroup,
    p::settings::IntegrationNote,    p::settings::FileVerbGroup,
    p::settings::FolderVerbGroup,    p::settings::Shortcut,
    p::settings::LanguageLabel,      p::settings::ShortcutComment,
    p::settings::CodePageLabel,      {p::settings::FirstCodePage, p::settings::CodePageCount},
    p::settings::OldPlayerTextLabel, {p::settings::FirstOldPlayerText, p::settings::OldPlayerTextCount},
    p::settings::KeepTimes,          p::settings::PaddingLabel};
// Holds 17 keys: the code page run adds 30 to 32 and the old player run 40 and 41 to twelve single
// keys.
constexpr auto kIntegrKeys = KeysOf<KeyCount(kIntegrRuns)>(p::settings::Section, kIntegrRuns);

constexpr KeyRun kTagInfoRuns[] = {
    p::tag_editor::StreamGroup,   p::tag_editor::V1Tag,          p::tag_editor::V2Tag,
    p::tag_editor::V2TrackLock,   p::tag_editor::V2TitleLock,    p::tag_editor::V2ArtistLock,
    p::tag_editor::V2AlbumLock,   p::tag_editor::V2YearLock,     p::tag_editor::V2GenreLock,
    p::tag_editor::V2CommLock,    p::tag_editor::V2CompLock,     p::tag_editor::V2OrigLock,
    p::tag_editor::V2CopyLock,    p::tag_editor::V2UrlLock,      p::tag_editor::V2EncodLock,
    p::tag_editor::FileSizeLabel, p::tag_editor::MpegVersionLabel, p::tag_editor::LengthLabel,
    p::tag_editor::BitrateLabel,  p::tag_editor::FrequencyLabel, p::tag_editor::ModeLabel,
    p::tag_editor::FramesLabel};
constexpr auto kTagInfoKeys = KeysOf<KeyCount(kTagInfoRuns)>(p::tag_editor::Section, kTagInfoRuns);

constexpr KeyRun kAboutRuns[] = {p::about::Caption, p::about::Close, p::about::Description};
constexpr auto kAboutKeys = KeysOf<KeyCount(kAboutRuns)>(p::about::Section, kAboutRuns);

// The views keys are plain numbers, not PackKey values, so this attaches their section before they
// go into a run.
constexpr PackKey View(int key) { return {p::views::Section, key}; }
// The last run covers the picture types: 21 keys from 40 on, so type 3 has key 43 and type 20 has
// key 60.
constexpr KeyRun kViewsRuns[] = {
    View(p::views::FileHeading),     View(p::views::TagsHeading),   View(p::views::NoTags),
    View(p::views::OpenFolder),      View(p::views::Refresh),       View(p::views::SelectAll),
    View(p::views::SelectNone),      View(p::views::FrameHeading),  View(p::views::LanguageHeading),
    View(p::views::DescriptionHeading), View(p::views::ValueHeading), View(p::views::BytesHeading),
    View(p::views::Cover),           View(p::views::SetPicture),    View(p::views::SavePicture),
    View(p::views::RemovePicture),   View(p::views::NoPicture),     View(p::views::PictureSize),
    View(p::views::PictureBytes),    View(p::views::ChoosePicture), View(p::views::Images),
    View(p::views::SavePictureTitle), View(p::views::AllFrames),    View(p::views::FramesOf),
    View(p::views::Close),           View(p::views::RemoveForAll),  View(p::views::SetForAll),
    View(p::views::NotAPicture),     {View(p::views::FirstPictureType), p::views::PictureTypeCount}};
constexpr auto kViewsKeys = KeysOf<KeyCount(kViewsRuns)>(p::views::Section, kViewsRuns);

// The window's feedback, then the reasons the shipped packs put into words:
// every code of our own, and the common error numbers.
constexpr PackKey Status(p::status::Key key) { return {p::status::Section, static_cast<int>(key)}; }
// The argument's type picks the overload: an Error::Code lands at 200 plus its value, a plain
// errno number at 1000 plus its value. Codes must stay below 800 to keep the two ranges apart.
constexpr PackKey Reason(Error::Code code) {
  return {p::status::Section, p::status::ReasonOfCode + static_cast<int>(code)};
}
// On Linux ENOENT is 2, so its text has key 1002. The key follows the platform's errno value.
constexpr PackKey Reason(int errorNumber) {
  return {p::status::Section, p::status::ReasonOfErrno + errorNumber};
}
using S = p::status::Key;
using C = Error::Code;
// Only reasons named here are in the table; a new error code does not join it by itself and needs
// its own entry.
constexpr KeyRun kStatusRuns[] = {
    Status(S::DifferentValues), Status(S::RemoveCaption),   Status(S::RemoveV1),
    Status(S::RemoveV2),        Status(S::Written),         Status(S::Renamed),
    Status(S::Unchanged),       Status(S::Failed),          Status(S::Cancelled),
    Status(S::NothingSelected), Status(S::Listing),         Status(S::Listed),
    Status(S::ListingCancelled), Status(S::ListingFailed),  Status(S::FailuresButton),
    Status(S::FailuresCaption), Status(S::CopyButton),      Status(S::CloseButton),
    Status(S::CancelButton),    Reason(C::NotAudioFile),    Reason(C::NoPreviewRow),
    Reason(C::NoTagV1),         Reason(C::ShortForTagV2Header), Reason(C::ChangedByAnotherProgram),
    Reason(C::NotRegularFile),  Reason(C::NoMpegFrame),     Reason(EPERM),
    Reason(ENOENT),             Reason(EIO),                Reason(EACCES),
    Reason(EBUSY),              Reason(EEXIST),             Reason(EXDEV),
    Reason(EISDIR),             Reason(ENOSPC),             Reason(EROFS),
    Reason(ENAMETOOLONG),       Reason(EDQUOT)};
constexpr auto kStatusKeys = KeysOf<KeyCount(kStatusRuns)>(p::status::Section, kStatusRuns);

constexpr KeyRun kV2VersionRuns[] = {p::v2_version::Label,
                                     {p::v2_version::FirstChoice, p::v2_version::ChoiceCount}};
constexpr auto kV2VersionKeys = KeysOf<KeyCount(kV2VersionRuns)>(p::v2_version::Section, kV2VersionRuns);

// The refusal texts have no named keys, so the run starts from a PackKey built in place and covers
// 0 to 4.
constexpr KeyRun kNameCheckRuns[] = {{{p::name_check::Section, 0}, p::name_check::RefusalCount}};
constexpr auto kNameCheckKeys = KeysOf<KeyCount(kNameCheckRuns)>(p::name_check::Section, kNameCheckRuns);

constexpr PackKey Undo(p::undo::Key key) { return {p::undo::Section, static_cast<int>(key)}; }
// The last enumerator serves as the count, which works because the values run from Tip = 1 to
// RunKept = 15 without a gap: keys 1 to 15. A key added after RunKept would have to take its place
// here.
constexpr KeyRun kUndoRuns[] = {p::undo::Button,
                                {Undo(p::undo::Key::Tip), static_cast<int>(p::undo::Key::RunKept)}};
constexpr auto kUndoKeys = KeysOf<KeyCount(kUndoRuns)>(p::undo::Section, kUndoRuns);

// Each entry pairs a section name with the array built for that same section. KeysOf checks the
// keys against its own section argument, but nothing checks this pairing.
constexpr std::array kSections{
    PackSection{p::main::Section, kMainKeys},
    PackSection{p::exec::Section, kExecKeys},
    PackSection{p::rename::Section, kGrRenKeys},
    PackSection{p::tags_from_names::Section, kGrTagKeys},
    PackSection{p::names_list::Section, kNameTxtKeys},
    PackSection{p::settings::Section, kIntegrKeys},
    PackSection{p::tag_editor::Section, kTagInfoKeys},
    PackSection{p::about::Section, kAboutKeys},
    PackSection{p::views::Section, kViewsKeys},
    PackSection{p::status::Section, kStatusKeys},
    PackSection{p::v2_version::Section, kV2VersionKeys},
    PackSection{p::name_check::Section, kNameCheckKeys},
    PackSection{p::undo::Section, kUndoKeys},
};

bool EndsWithIni(std::string_view name) {
  // Without this test, size() - 4 would wrap around for a shorter name and substr would throw. The
  // bare name ".ini" is long enough and passes.
  if (name.size() < 4) return false;
  std::string tail = FoldName(name.substr(name.size() - 4));
  return tail == ".ini";
}

// stat follows symbolic links, so a link to a regular file counts as one, while a dangling link
// makes stat fail and gives false.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The span refers to a constant with static storage, so callers may keep it for the whole run of
// the program.
std::span<const PackSection> PackSections() { return kSections; }

// path_ is set before the read, so path() still tells the chosen file when reading it fails.
LanguagePack::LanguagePack(std::string path) : path_(std::move(path)) {
  std::string bytes;
  if (Result<void> read = ReadFileBytes(path_, kMaxPackBytes, bytes); !read) {
    // Leaving here keeps doc_ empty, so each later lookup gives the key number or the caller's
    // fallback.
    problem_ = read.error();
    return;
  }
  doc_ = IniDocument::ParseOwned(std::move(bytes));
}

std::string LanguagePack::LookupPackText(std::string_view section, int key) const {
  std::string number = std::to_string(key);
  std::optional<std::string> value = doc_.Value(section, number);
  // A key that is present but has an empty value, such as 10201= or 10201="", counts as missing,
  // so the text is "10201".
  if (!value || value->empty()) return number;
  return std::string(text::Utf8Prefix(*value, kPackTextChars));
}

std::string LanguagePack::LookupPackTextOr(std::string_view section, int key,
                                           std::string_view fallback) const {
  // Here the key number is used only to search. The fallback is returned whole; the cut to
  // kPackTextChars applies to the pack's own text alone.
  std::optional<std::string> value = doc_.Value(section, std::to_string(key));
  if (!value || value->empty()) return std::string(fallback);
  return std::string(text::Utf8Prefix(*value, kPackTextChars));
}

Result<std::vector<std::string>> ListPackFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // errno is read straight after the failed opendir, before another call can change it.
  if (dir == nullptr) return Error::FromErrno(errno);
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // The length is counted in characters, not bytes, so a name in Cyrillic letters gets the same
    // room as a Latin one: 15 letters plus ".ini". Testing the name first also spares other files
    // the stat call below.
    if (!EndsWithIni(name) || text::Utf8Length(name) > kPackNameChars) continue;
    if (entry->d_type == DT_DIR) continue;
    // A symbolic link, or an entry whose type the file system does not report (DT_UNKNOWN), needs
    // stat to settle what it is. A plain DT_REG entry is accepted without that call.
    if (entry->d_type != DT_REG && !IsRegularFile(base + std::string(name))) continue;
    // The name is copied because the view points into the directory entry, which the next readdir
    // may overwrite.
    names.emplace_back(name);
  }
  ::closedir(dir);
  // Names equal but for case are ordered by their bytes, so "A.ini" comes before "a.ini" and the
  // result does not depend on the order in which readdir gives the entries.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string fa = FoldName(a);
    std::string fb = FoldName(b);
    return fa != fb ? fa < fb : a < b;
  });
  return names;
}

// With "eng.ini", "rus.ini" and "rus2.ini", the configured "rus" gives 1, the first match. An
// empty configured name is a prefix of any name, so it gives 0 unless the list is empty.
int FindConfiguredPack(const std::vector<std::string>& names, std::string_view configured) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (StartsWithFolded(names[i], configured)) return static_cast<int>(i);
  }
  return -1;
}

// Only joins the two texts, with one slash between them if the folder does not end in one:
// "/packs" and "rus" give "/packs/rus". Whether the file exists shows when LanguagePack reads it.
std::string ActivePackPath(const std::string& folder, std::string_view configured) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += configured;
  return path;
}

// The setting is passed on just as ReadText gives it; no default or length limit is applied at
// this point.
std::string ConfiguredPackName(const SettingsStore& settings) {
  return settings.ReadText(keys::MainIni);
}

PackChoice ChooseLanguagePack(const std::string& folder, std::string_view configured) {
  PackChoice choice;
  // A folder that cannot be listed offers no pack.
  if (Result<std::vector<std::string>> listed = ListPackFiles(folder)) {
    choice.names = std::move(*listed);
  }
  // Must follow the filling of names, since the result is an index into that list. After a failed
  // listing the list is empty and this gives -1.
  choice.selected = FindConfiguredPack(choice.names, configured);
  // Built from the configured name even when nothing was selected, so the path is set when
  // selected is -1, and reading it then reports the problem.
  choice.activePackPath = ActivePackPath(folder, configured);
  return choice;
}

}  // namespace vorel::config
