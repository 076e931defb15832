// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/settings_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "config/file_io.h"
#include "platform/safe_replace.h"
#include "text/utf8.h"

namespace vorel::config {

namespace {

// A settings file is a few kilobytes; anything past this is not one, and is
// neither parsed nor overwritten.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// Within this many seconds of a change, a second change can leave the size
// and the modification time as they were (coarse file system clocks), so a
// file this fresh is read again instead of trusted from memory.
constexpr time_t kRacySeconds = 2;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Only whole seconds are compared: a file modified at second 100 is still racy at 102 and no
// longer at 103. A modification time in the future counts as racy too, so such a file is read
// again on each call until the clock has passed it.
bool IsRacy(const timespec& modified) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return modified.tv_sec + kRacySeconds >= now.tv_sec;
}

// Texts that would break the line structure of the file, or change which
// section or key a line names.
const char* CannotStore(std::string_view section, std::string_view key, std::string_view text) {
  auto hasBreak = [](std::string_view s) {
    // The length 3 is given because a view built from the bare literal would end at the NUL and
    // leave it out of the set.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  };
  if (hasBreak(section) || hasBreak(key) || hasBreak(text)) {
    return "a settings text cannot hold a line break or NUL";
  }
  if (section.find(']') != std::string_view::npos) return "a section name cannot hold \"]\"";
  if (key.find('=') != std::string_view::npos) return "a key name cannot hold \"=\"";
  auto blankOnly = [](std::string_view s) {
    return s.find_first_not_of(" \t\v\f") == std::string_view::npos;
  };
  if (blankOnly(section) || blankOnly(key)) return "a section or key name cannot be empty";
  // The index is in range only because a key made of blanks was refused just above; keep that
  // order. The first character that is not blank decides, so " [x" is refused like "[x".
  if (key[key.find_first_not_of(" \t\v\f")] == '[') return "a key name cannot begin with \"[\"";
  return nullptr;
}

}  // namespace

// The marks are added even when the text has its own "#": "#a" with Front is stored as "##a", and
// RemoveMark takes off one and gives "#a" back.
std::string AddMark(std::string_view text, Mark mark) {
  switch (mark) {
    case Mark::None:
      return std::string(text);
    case Mark::Front:
      return "#" + std::string(text);
    case Mark::Both:
      return "#" + std::string(text) + "#";
  }
  return std::string(text);
}

std::string RemoveMark(std::string_view stored, Mark mark) {
  // The trailing mark goes first, so a lone "#" with Both becomes empty and the next line finds
  // nothing more to remove. A value without marks passes unchanged.
  if (mark == Mark::Both && !stored.empty() && stored.back() == '#') stored.remove_suffix(1);
  if (mark != Mark::None && !stored.empty() && stored.front() == '#') stored.remove_prefix(1);
  return std::string(stored);
}

bool SettingsStore::Stamp::operator==(const Stamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

SettingsStore::SettingsStore(std::string path, bool createFolder)
    : path_(std::move(path)), createFolder_(createFolder) {}

// When no place was found the path is empty: reads then give the fallbacks, and WriteText returns
// an error.
SettingsStore SettingsStore::ForProgram(const ProgramPlaces& places) {
  SettingsPlace place = ChooseSettingsFile(places);
  return SettingsStore(std::move(place.path), place.createFolder);
}

// The reference is to doc_ itself, so a later call or a successful write changes what it shows.
const IniDocument& SettingsStore::Current() const {
  // Any state other than Read makes the next call look at the file again, so a file that appears
  // or becomes readable later is picked up.
  auto forget = [this](State state, Error problem) -> const IniDocument& {
    state_ = state;
    readProblem_ = std::move(problem);
    doc_ = IniDocument();
    return doc_;
  };
  if (path_.empty()) return forget(State::Missing, {});
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return forget(State::Missing, {});
    return forget(State::Unreadable, Error::FromErrno(errno));
  }
  Stamp now{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  if (state_ == State::Read && !racy_ && now == stamp_) return doc_;

  std::string bytes;
  if (const Result<void> read = ReadFileBytes(path_, kMaxFileBytes, bytes, &st); !read) {
    // The file can vanish between the stat above and this read; that is a missing file, not an
    // unreadable one.
    if (read.error().System() == ENOENT) return forget(State::Missing, {});
    return forget(State::Unreadable, read.error());
  }
  doc_ = IniDocument::ParseOwned(std::move(bytes));
  stamp_ = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  racy_ = IsRacy(st.st_mtim);
  state_ = State::Read;
  readProblem_ = {};
  return doc_;
}

std::string SettingsStore::ReadText(std::string_view section, std::string_view key,
                                    std::string_view fallback, std::size_t maxChars) const {
  std::optional<std::string> value = Current().Value(section, key);
  // The view points into `value` or the caller's fallback, so `value` must live until the copy is
  // returned.
  std::string_view text = value ? std::string_view(*value) : fallback;
  return std::string(text::Utf8Prefix(text, maxChars));
}

// "12ab" gives 12, while "-5" and an empty value give 0, not the fallback.
int SettingsStore::ReadInt(std::string_view section, std::string_view key, int fallback) const {
  std::optional<std::string> value = Current().Value(section, key);
  if (!value) return fallback;
  long long number = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    // Checking after each digit keeps `number` far below the limit of long long, however many
    // digits follow; "2147483648" returns INT_MAX here.
    if (number > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(number);
}

Result<void> SettingsStore::WriteText(std::string_view section, std::string_view key,
                                      std::string_view text) {
  if (const char* problem = CannotStore(section, key, text)) return Error::Message(problem);
  if (path_.empty()) return Error::Message("no folder for the settings file");
  const IniDocument& current = Current();
  // A file that exists but cannot be read is never replaced by one that
  // would hold only this key.
  if (state_ == State::Unreadable) return readProblem_;

  // The change is made on a copy, so when a later step fails doc_ still holds what was read from
  // the file.
  IniDocument next = current;
  // The file is UTF-8; bytes of another encoding are taken as CP1251.
  next.Set(section, key, text::ToValidUtf8(text));
  // A file read as CP1251 is written even when the value is the same, which turns it into UTF-8. A
  // missing file does not take this shortcut either.
  if (state_ == State::Read && !current.readAsCp1251() && next.SameBytes(current)) {
    return {};  // the file already says so
  }
  std::string bytes = next.Serialize();
  if (createFolder_) {
    if (Result<void> made = MakeFolders(platform::FolderOf(path_)); !made) return made;
  }
  if (Result<void> written = platform::WriteFileAtomically(path_, bytes); !written) return written;
  doc_ = std::move(next);
  // stamp_ still describes the file before the replacement.
  racy_ = true;  // read the file itself next time
  return {};
}

std::optional<Result<void>> SettingsStore::WriteComboIndex(bool selectionChanged, int index,
                                                           std::string_view section,
                                                           std::string_view key) {
  if (!selectionChanged) return std::nullopt;
  return WriteText(section, key, std::to_string(index));
}

std::string SettingsStore::ReadText(const TextKey& key) const {
  return ReadText(key, key.fallback);
}

// The fallback passes through RemoveMark as well, so it must be given in stored form: ". #" with
// Both comes out as ". ". The length limit is applied before the marks are removed and so counts
// them.
std::string SettingsStore::ReadText(const TextKey& key, std::string_view fallback) const {
  return RemoveMark(ReadText(key.section, key.key, fallback, key.maxChars), key.mark);
}

// With Both, " - " is stored as "# - #", so the trimming on reading meets the marks and not the
// blanks.
Result<void> SettingsStore::WriteText(const TextKey& key, std::string_view text) {
  return WriteText(key.section, key.key, AddMark(text, key.mark));
}

int SettingsStore::ReadInt(const IntKey& key) const {
  return ReadInt(key.section, key.key, key.fallback);
}

// Follows the digit rule of ReadInt: "2" is true, "yes" reads as 0 and is false, and a missing key
// gives its default.
bool SettingsStore::ReadBool(const IntKey& key) const { return ReadInt(key) != 0; }

Result<void> SettingsStore::WriteInt(const IntKey& key, int value) {
  return WriteText(key.section, key.key, std::to_string(value));
}

Result<void> SettingsStore::WriteBool(const IntKey& key, bool value) {
  return WriteText(key.section, key.key, value ? "1" : "0");
}

std::optional<Result<void>> SettingsStore::WriteComboIndex(bool selectionChanged, int index,
                                                           const IntKey& key) {
  return WriteComboIndex(selectionChanged, index, key.section, key.key);
}

}  // namespace vorel::config
