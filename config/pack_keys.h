// SPDX-License-Identifier: GPL-3.0-or-later
// Every text a language pack holds, by name. A pack keys the text of one of
// the window's controls by that control's number, so the numbers of those
// controls are written here, once: the window names those controls from
// here (ui/control_ids.h), and each section's list of keys
// (language_pack.cpp) is a list of these names. The numbers are the packs'
// file format: a key must never change.
#pragma once

#include <string_view>

namespace vorel::config {

// A text of a language pack: its section and its key, which the file writes
// in decimal.
struct PackKey {
  std::string_view section;
  int key;

  // The key `offset` places further in a run (a combo box's items, the tabs).
  constexpr PackKey Next(int offset) const { return {section, key + offset}; }
};

// The numbers of the window's controls whose texts a pack holds, by the
// panel or page that holds them.
namespace control {

namespace folder {
inline constexpr int About = 10100;
inline constexpr int Browse = 10102;
}  // namespace folder

namespace operations {
inline constexpr int SelectAll = 10201;
inline constexpr int DeselectAll = 10202;
inline constexpr int AllFiles = 10203;
inline constexpr int Execute = 10204;
}  // namespace operations

// Controls that several pages hold under the same number.
namespace shared {
inline constexpr int TransliterationLabel = 10000;
inline constexpr int CaseLabel = 10001;
inline constexpr int ReplaceLabel = 10002;
inline constexpr int WithLabel = 10003;
inline constexpr int StartLabel = 10020;
inline constexpr int StepLabel = 10021;
inline constexpr int DigitsLabel = 10022;
// The placeholder buttons %0 to %5 of the mask row, in a run.
inline constexpr int FirstPlaceholder = 10402;
inline constexpr int PlaceholderCount = 6;
// The language label of the settings page.
inline constexpr int LanguageLabel = 10300;
}  // namespace shared

namespace tag_editor {
inline constexpr int V1Tag = 10308;
inline constexpr int V2Tag = 10328;
// The lock boxes of the ID3v1 fields.
inline constexpr int V1TrackLock = 10309;
inline constexpr int V1TitleLock = 10310;
inline constexpr int V1ArtistLock = 10311;
inline constexpr int V1AlbumLock = 10312;
inline constexpr int V1YearLock = 10313;
inline constexpr int V1CommLock = 10314;
inline constexpr int V1GenreLock = 10315;
// The lock boxes of the ID3v2 fields.
inline constexpr int V2TrackLock = 10329;
inline constexpr int V2TitleLock = 10330;
inline constexpr int V2ArtistLock = 10331;
inline constexpr int V2AlbumLock = 10332;
inline constexpr int V2YearLock = 10333;
inline constexpr int V2CommLock = 10334;
inline constexpr int V2CompLock = 10335;
inline constexpr int V2OrigLock = 10336;
inline constexpr int V2CopyLock = 10337;
inline constexpr int V2UrlLock = 10338;
inline constexpr int V2EncodLock = 10339;
inline constexpr int V2GenreLock = 10340;
// The stream group's values. A pack keys the label before each value by
// the value's number.
inline constexpr int FileSize = 10341;
inline constexpr int MpegVersion = 10342;
inline constexpr int Length = 10343;
inline constexpr int Bitrate = 10344;
inline constexpr int Frequency = 10345;
inline constexpr int Mode = 10346;
inline constexpr int Frames = 10347;
}  // namespace tag_editor

namespace rename {
inline constexpr int MaskGroup = 10440;
inline constexpr int TagSourceLabel = 10441;
inline constexpr int Trim = 10442;
inline constexpr int Random = 10443;
inline constexpr int NumberGroup = 10444;
inline constexpr int NumberPlaceholder = 10460;
inline constexpr int NamePlaceholder = 10461;
}  // namespace rename

namespace tags_from_names {
inline constexpr int MaskGroup = 10500;
inline constexpr int TagSourceLabel = 10501;
inline constexpr int MethodLabel = 10502;
inline constexpr int UsePath = 10503;
inline constexpr int FixedGroup = 10504;
}  // namespace tags_from_names

namespace names_list {
inline constexpr int ReplaceGroup = 10600;
inline constexpr int NumberGroup = 10601;
inline constexpr int TextAfterLabel = 10602;
inline constexpr int CutGroup = 10603;
inline constexpr int Tidy = 10604;
inline constexpr int CutStarts = 10605;
inline constexpr int CutEnds = 10606;
inline constexpr int Clear = 10607;
inline constexpr int Replace = 10620;
inline constexpr int NumberLines = 10621;
}  // namespace names_list

namespace settings {
inline constexpr int IntegrationGroup = 10700;
inline constexpr int IntegrationNote = 10701;
inline constexpr int FileVerbGroup = 10702;
inline constexpr int FolderVerbGroup = 10703;
inline constexpr int Shortcut = 10704;
inline constexpr int CodePageLabel = 10705;
inline constexpr int OldPlayerTextLabel = 10706;
inline constexpr int PaddingLabel = 10707;
inline constexpr int V2VersionLabel = 10708;
inline constexpr int KeepTimes = 10727;
}  // namespace settings

// The undo button of the status bar.
namespace undo {
inline constexpr int Button = 10850;
}  // namespace undo

}  // namespace control

namespace pack {

namespace main {
inline constexpr std::string_view Section = "MAIN";
// The first item of the transliteration and letter-case boxes: no change.
inline constexpr PackKey NoChange{Section, 0};
// The letter-case modes lower, upper, first letter and every word, in a run.
inline constexpr PackKey FirstCaseMode{Section, 10};
inline constexpr int CaseModeCount = 4;
// The tooltips, in the order the window adds them.
inline constexpr PackKey AboutTip{Section, 20};
inline constexpr PackKey BrowseTip{Section, 21};
inline constexpr PackKey SelectAllTip{Section, 22};
inline constexpr PackKey DeselectAllTip{Section, 23};
inline constexpr PackKey AllFilesTip{Section, 24};
inline constexpr PackKey ExecuteTip{Section, 25};
inline constexpr PackKey CopyV1ToV2Tip{Section, 26};
inline constexpr PackKey CopyV2ToV1Tip{Section, 27};
inline constexpr PackKey TrimTip{Section, 28};
inline constexpr PackKey TidyTip{Section, 29};
// The labels the pages share.
inline constexpr PackKey TransliterationLabel{Section, control::shared::TransliterationLabel};
inline constexpr PackKey CaseLabel{Section, control::shared::CaseLabel};
inline constexpr PackKey ReplaceLabel{Section, control::shared::ReplaceLabel};
inline constexpr PackKey WithLabel{Section, control::shared::WithLabel};
inline constexpr PackKey StartLabel{Section, control::shared::StartLabel};
inline constexpr PackKey StepLabel{Section, control::shared::StepLabel};
inline constexpr PackKey DigitsLabel{Section, control::shared::DigitsLabel};
// The string table's items that a pack may replace, keyed by their
// string numbers: the transliteration choices and the tag sources.
inline constexpr PackKey CyrillicToLatin{Section, 805};
inline constexpr PackKey LatinToCyrillic{Section, 806};
inline constexpr PackKey CyrillicToIso{Section, 807};
inline constexpr PackKey RepairCodePage{Section, 808};
inline constexpr PackKey TagSourceV1{Section, 810};
inline constexpr PackKey TagSourceV2{Section, 811};
inline constexpr PackKey TagSourceBoth{Section, 812};
// Texts the templates hold, where a pack has its own: the About button,
// the folder chooser's title (the browse button's number), the ID3v1 lock
// boxes (on the tag editor and the tags-from-names page alike) and the
// words behind the placeholder buttons %0 to %5.
inline constexpr PackKey AboutButton{Section, control::folder::About};
inline constexpr PackKey ChooseFolderTitle{Section, control::folder::Browse};
inline constexpr PackKey V1TrackLock{Section, control::tag_editor::V1TrackLock};
inline constexpr PackKey V1TitleLock{Section, control::tag_editor::V1TitleLock};
inline constexpr PackKey V1ArtistLock{Section, control::tag_editor::V1ArtistLock};
inline constexpr PackKey V1AlbumLock{Section, control::tag_editor::V1AlbumLock};
inline constexpr PackKey V1YearLock{Section, control::tag_editor::V1YearLock};
inline constexpr PackKey V1CommLock{Section, control::tag_editor::V1CommLock};
inline constexpr PackKey V1GenreLock{Section, control::tag_editor::V1GenreLock};
inline constexpr PackKey FirstPlaceholder{Section, control::shared::FirstPlaceholder};
}  // namespace main

namespace exec {
inline constexpr std::string_view Section = "EXEC";
// The names of the five tabs, tag editor to settings, in a run.
inline constexpr PackKey FirstTab{Section, 0};
inline constexpr int TabCount = 5;
// The names list's tab name also names its text.
inline constexpr PackKey NamesListTab = FirstTab.Next(3);
inline constexpr PackKey SelectAll{Section, control::operations::SelectAll};
inline constexpr PackKey DeselectAll{Section, control::operations::DeselectAll};
inline constexpr PackKey AllFiles{Section, control::operations::AllFiles};
inline constexpr PackKey Execute{Section, control::operations::Execute};
}  // namespace exec

namespace rename {
inline constexpr std::string_view Section = "GRREN";
// The headings of the old and new names of a preview.
inline constexpr PackKey OldNameHeading{Section, 0};
inline constexpr PackKey NewNameHeading{Section, 1};
inline constexpr PackKey MaskGroup{Section, control::rename::MaskGroup};
inline constexpr PackKey TagSourceLabel{Section, control::rename::TagSourceLabel};
inline constexpr PackKey Trim{Section, control::rename::Trim};
inline constexpr PackKey Random{Section, control::rename::Random};
inline constexpr PackKey NumberGroup{Section, control::rename::NumberGroup};
// The words behind "%6 " and "%7 ".
inline constexpr PackKey NumberPlaceholder{Section, control::rename::NumberPlaceholder};
inline constexpr PackKey NamePlaceholder{Section, control::rename::NamePlaceholder};
}  // namespace rename

namespace tags_from_names {
inline constexpr std::string_view Section = "GRTAG";
// The fill methods (jobs::FillMethod), in a run.
inline constexpr PackKey FirstMethod{Section, 0};
inline constexpr int MethodCount = 4;
inline constexpr PackKey MaskGroup{Section, control::tags_from_names::MaskGroup};
inline constexpr PackKey TagSourceLabel{Section, control::tags_from_names::TagSourceLabel};
inline constexpr PackKey MethodLabel{Section, control::tags_from_names::MethodLabel};
inline constexpr PackKey UsePath{Section, control::tags_from_names::UsePath};
inline constexpr PackKey FixedGroup{Section, control::tags_from_names::FixedGroup};
}  // namespace tags_from_names

namespace names_list {
inline constexpr std::string_view Section = "NAMETXT";
inline constexpr PackKey ReplaceGroup{Section, control::names_list::ReplaceGroup};
inline constexpr PackKey NumberGroup{Section, control::names_list::NumberGroup};
inline constexpr PackKey TextAfterLabel{Section, control::names_list::TextAfterLabel};
inline constexpr PackKey CutGroup{Section, control::names_list::CutGroup};
inline constexpr PackKey Tidy{Section, control::names_list::Tidy};
inline constexpr PackKey CutStarts{Section, control::names_list::CutStarts};
inline constexpr PackKey CutEnds{Section, control::names_list::CutEnds};
inline constexpr PackKey Clear{Section, control::names_list::Clear};
// The two apply buttons; a pack without them gives both the execute
// button's text.
inline constexpr PackKey Replace{Section, control::names_list::Replace};
inline constexpr PackKey NumberLines{Section, control::names_list::NumberLines};
}  // namespace names_list

namespace settings {
inline constexpr std::string_view Section = "INTEGR";
// The default caption of the two file manager commands.
inline constexpr PackKey DefaultCaption{Section, 0};
// The desktop shortcut's comment.
inline constexpr PackKey ShortcutComment{Section, 1};
// The code pages of 8-bit tags (text::CodePageChoice), in a run.
inline constexpr PackKey FirstCodePage{Section, 30};
inline constexpr int CodePageCount = 3;
// The ID3v2 text for old players: no, yes.
inline constexpr PackKey FirstOldPlayerText{Section, 40};
inline constexpr int OldPlayerTextCount = 2;
inline constexpr PackKey IntegrationGroup{Section, control::settings::IntegrationGroup};
inline constexpr PackKey IntegrationNote{Section, control::settings::IntegrationNote};
inline constexpr PackKey FileVerbGroup{Section, control::settings::FileVerbGroup};
inline constexpr PackKey FolderVerbGroup{Section, control::settings::FolderVerbGroup};
inline constexpr PackKey Shortcut{Section, control::settings::Shortcut};
inline constexpr PackKey CodePageLabel{Section, control::settings::CodePageLabel};
inline constexpr PackKey OldPlayerTextLabel{Section, control::settings::OldPlayerTextLabel};
inline constexpr PackKey KeepTimes{Section, control::settings::KeepTimes};
inline constexpr PackKey PaddingLabel{Section, control::settings::PaddingLabel};
inline constexpr PackKey LanguageLabel{Section, control::shared::LanguageLabel};
}  // namespace settings

// The tag editor's texts that the templates hold.
namespace tag_editor {
inline constexpr std::string_view Section = "TAGINFO";
// The stream group's title.
inline constexpr PackKey StreamGroup{Section, 0};
inline constexpr PackKey V1Tag{Section, control::tag_editor::V1Tag};
inline constexpr PackKey V2Tag{Section, control::tag_editor::V2Tag};
inline constexpr PackKey V2TrackLock{Section, control::tag_editor::V2TrackLock};
inline constexpr PackKey V2TitleLock{Section, control::tag_editor::V2TitleLock};
inline constexpr PackKey V2ArtistLock{Section, control::tag_editor::V2ArtistLock};
inline constexpr PackKey V2AlbumLock{Section, control::tag_editor::V2AlbumLock};
inline constexpr PackKey V2YearLock{Section, control::tag_editor::V2YearLock};
inline constexpr PackKey V2GenreLock{Section, control::tag_editor::V2GenreLock};
inline constexpr PackKey V2CommLock{Section, control::tag_editor::V2CommLock};
inline constexpr PackKey V2CompLock{Section, control::tag_editor::V2CompLock};
inline constexpr PackKey V2OrigLock{Section, control::tag_editor::V2OrigLock};
inline constexpr PackKey V2CopyLock{Section, control::tag_editor::V2CopyLock};
inline constexpr PackKey V2UrlLock{Section, control::tag_editor::V2UrlLock};
inline constexpr PackKey V2EncodLock{Section, control::tag_editor::V2EncodLock};
// The labels before the stream group's values.
inline constexpr PackKey FileSizeLabel{Section, control::tag_editor::FileSize};
inline constexpr PackKey MpegVersionLabel{Section, control::tag_editor::MpegVersion};
inline constexpr PackKey LengthLabel{Section, control::tag_editor::Length};
inline constexpr PackKey BitrateLabel{Section, control::tag_editor::Bitrate};
inline constexpr PackKey FrequencyLabel{Section, control::tag_editor::Frequency};
inline constexpr PackKey ModeLabel{Section, control::tag_editor::Mode};
inline constexpr PackKey FramesLabel{Section, control::tag_editor::Frames};
}  // namespace tag_editor

namespace about {
inline constexpr std::string_view Section = "ABOUT";
inline constexpr PackKey Caption{Section, 0};
inline constexpr PackKey Close{Section, 1};
inline constexpr PackKey Description{Section, 2};
}  // namespace about

// The file list's tag column and context menu, the previews, the cover art
// panel and the frames view.
namespace views {
inline constexpr std::string_view Section = "VIEWS";
inline constexpr int FileHeading = 1;
inline constexpr int TagsHeading = 2;
inline constexpr int NoTags = 3;
inline constexpr int OpenFolder = 10;
inline constexpr int Refresh = 11;
inline constexpr int SelectAll = 12;
inline constexpr int SelectNone = 13;
inline constexpr int FrameHeading = 14;  // the frames view's columns, 14 to 18
inline constexpr int LanguageHeading = 15;
inline constexpr int DescriptionHeading = 16;
inline constexpr int ValueHeading = 17;
inline constexpr int BytesHeading = 18;
inline constexpr int Cover = 20;
inline constexpr int SetPicture = 21;
inline constexpr int SavePicture = 22;
inline constexpr int RemovePicture = 23;
inline constexpr int NoPicture = 24;
inline constexpr int PictureSize = 25;   // %1 x %2 px, %3 bytes
inline constexpr int PictureBytes = 26;  // %1 bytes
inline constexpr int ChoosePicture = 27;
inline constexpr int Images = 28;
inline constexpr int SavePictureTitle = 29;
inline constexpr int AllFrames = 30;
inline constexpr int FramesOf = 31;  // %1: the file's name
inline constexpr int Close = 32;
inline constexpr int RemoveForAll = 33;  // %1 files
inline constexpr int SetForAll = 36;     // %1 files
inline constexpr int NotAPicture = 37;   // %1: the reason
// 40 + the APIC picture type (0 to 20).
inline constexpr int FirstPictureType = 40;
inline constexpr int PictureTypeCount = 21;
}  // namespace views

// The window's feedback: the status bar, the failure list, the tag
// editor's "different values" and its removal question. Reasons have keys
// of their own: our own error codes at ReasonOfCode + the code, error
// numbers at ReasonOfErrno + the number.
namespace status {
inline constexpr std::string_view Section = "STATUS";
enum class Key : int {
  DifferentValues = 1,
  RemoveCaption = 2,
  RemoveV1 = 3,  // %1: the count of files
  RemoveV2 = 4,
  Written = 10,    // %1 files written
  Renamed = 11,    // %1 files renamed
  Unchanged = 12,  // %1 unchanged
  Failed = 13,     // %1 failed
  Cancelled = 14,
  NothingSelected = 15,
  Listing = 20,  // %1 files found so far
  Listed = 21,   // %1 files in the list
  ListingCancelled = 22,
  ListingFailed = 23,  // %1: the reason
  FailuresButton = 30,
  FailuresCaption = 31,
  CopyButton = 32,
  CloseButton = 33,
  CancelButton = 34,
};
inline constexpr int ReasonOfCode = 200;
inline constexpr int ReasonOfErrno = 1000;
}  // namespace status

// The version of written ID3v2 tags: the label and the items keep, 2.3,
// 2.4 (tags::V2Version), in a run.
namespace v2_version {
inline constexpr std::string_view Section = "V2VERSION";
inline constexpr PackKey Label{Section, control::settings::V2VersionLabel};
inline constexpr PackKey FirstChoice{Section, 0};
inline constexpr int ChoiceCount = 3;
}  // namespace v2_version

// Why a preview refuses a new name: one text per refusal (jobs::NameRefusal
// from 0), keyed by the refusal's value.
namespace name_check {
inline constexpr std::string_view Section = "NAMECHECK";
inline constexpr int RefusalCount = 5;
}  // namespace name_check

// Undo: the button and the texts of the outcome.
namespace undo {
inline constexpr std::string_view Section = "UNDO";
inline constexpr PackKey Button{Section, control::undo::Button};
enum class Key : int {
  Tip = 1,  // the button's tool tip
  NothingToUndo = 2,
  PutBackCount = 3,    // %1 files put back
  LeftAloneCount = 4,  // %1 left alone
  FailedCount = 5,     // %1 failed
  PutBack = 6,         // a file's line: put back
  LeftAlone = 7,
  Failed = 8,
  AlreadyBack = 9,
  NotRecorded = 10,       // %1: why the run cannot be undone
  FilesNotRecorded = 11,  // %1 files of the run cannot be undone
  Caption = 12,
  Close = 13,
  RecordUnreadable = 14,  // %1: the reason
  RunKept = 15,           // the run stays in the record, to be tried again
};
}  // namespace undo

}  // namespace pack

}  // namespace vorel::config
