// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/status_texts.h"

#include <array>
#include <string_view>
#include <utility>

#include "config/language_pack.h"

namespace vorel::ui {
namespace {

namespace status = config::pack::status;
// Finds the words of the window's feedback in one section of the language pack, with English ones
// to fall back on. StatusText looks up the key's own number and falls back on the table below;
// ReasonText looks up an error by a base plus its number and falls back on the error's own words.
// StatusText leaves a %1 in place for the caller to fill.
constexpr std::string_view Section = status::Section;

// Each entry needs the same %1 that its callers fill in; without it the count or reason would not
// show.
constexpr std::pair<StatusKey, std::string_view> EnglishTexts[] = {
    {StatusKey::DifferentValues, "different values"},
    {StatusKey::RemoveCaption, "Remove tags"},
    {StatusKey::RemoveV1, "%1 of the selected files will lose their ID3v1 tag."},
    {StatusKey::RemoveV2, "%1 of the selected files will lose their ID3v2 tag."},
    {StatusKey::Written, "%1 files written"},
    {StatusKey::Renamed, "%1 files renamed"},
    {StatusKey::Unchanged, "%1 unchanged"},
    {StatusKey::Failed, "%1 failed"},
    {StatusKey::Cancelled, "cancelled"},
    {StatusKey::NothingSelected, "No file selected"},
    {StatusKey::Listing, "Listing the folder: %1 files so far (Esc cancels)"},
    {StatusKey::Listed, "%1 files"},
    {StatusKey::ListingCancelled, "Listing cancelled"},
    {StatusKey::ListingFailed, "The folder cannot be listed: %1"},
    {StatusKey::FailuresButton, "Failures..."},
    {StatusKey::FailuresCaption, "Files that failed"},
    {StatusKey::CopyButton, "Copy"},
    {StatusKey::CloseButton, "Close"},
    {StatusKey::CancelButton, "Cancel (Esc)"},
};

// The two bases keep the reasons apart from each other: with 200 and 1000, codes up to 799 stay
// below the first errno key.
constexpr int ReasonOfCode = status::ReasonOfCode;
constexpr int ReasonOfErrno = status::ReasonOfErrno;

}  // namespace

std::string StatusText(const config::LanguagePack& pack, StatusKey key) {
  for (const auto& [k, text] : EnglishTexts) {
    if (k == key) return pack.LookupPackTextOr(Section, static_cast<int>(key), text);
  }
  // Reached only by a key without an entry in the table; then the pack alone supplies the text.
  return pack.LookupPackText(Section, static_cast<int>(key));
}

std::string ReasonText(const config::LanguagePack& pack, const Error& why) {
  switch (why.code()) {
    case Error::Code::None:
      return {};
    case Error::Code::Message:
      return why.Text();
    case Error::Code::System:
      // With the base of 1000, ENOENT, which is 2 on Linux, is looked up as key 1002.
      return pack.LookupPackTextOr(Section, ReasonOfErrno + why.System(),
                                   Error::FromErrno(why.System()).Text());
    // Only the codes listed here are looked up in the pack. A new code that is not added falls to
    // the default branch and shows its own words.
    case Error::Code::NotAudioFile:
    case Error::Code::NoPreviewRow:
    case Error::Code::NoTagV1:
    case Error::Code::ShortForTagV2Header:
    case Error::Code::ChangedByAnotherProgram:
    case Error::Code::NotRegularFile:
    case Error::Code::NoMpegFrame:
      return pack.LookupPackTextOr(Section, ReasonOfCode + static_cast<int>(why.code()),
                                   Error::TextOf(why.code()));
    default:
      // The codes that took the place of text reasons keep their words and
      // context as those did.
      return why.Text();
  }
}

}  // namespace vorel::ui
