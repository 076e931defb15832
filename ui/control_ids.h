// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the window's controls. The dialog tables (dialog_tables.cpp)
// and the language packs keep the numbers; the window's code names each
// control here, so a wrong name fails to compile and a plain int never
// passes for a control. A control whose text a pack holds takes its number
// from the core's table of pack keys (config/pack_keys.h), where the number
// is written once.
#pragma once

#include <iterator>

#include "config/pack_keys.h"

namespace vorel::ui {

// A control's number in its dialog table. Only a name below (or
// ControlId{n} where a table's number is meant) makes one.
enum class ControlId : int {};

// The number as the tables and the packs keep it.
constexpr int Number(ControlId id) { return static_cast<int>(id); }

// The control `offset` places after `first` in a run of numbered controls
// (the mask buttons, the rows of a page).
constexpr ControlId Offset(ControlId first, int offset) { return ControlId{Number(first) + offset}; }

namespace ids {

// The statics a table leaves unnumbered (-1), found by their rows.
inline constexpr ControlId Unnumbered{-1};

// The folder panel.
namespace folder {
inline constexpr ControlId About{config::control::folder::About};
inline constexpr ControlId PathBox{10101};
inline constexpr ControlId Browse{config::control::folder::Browse};
inline constexpr ControlId FileList{10103};
}  // namespace folder

// The operations panel.
namespace operations {
inline constexpr ControlId SelectAll{config::control::operations::SelectAll};
inline constexpr ControlId DeselectAll{config::control::operations::DeselectAll};
inline constexpr ControlId AllFiles{config::control::operations::AllFiles};
inline constexpr ControlId Execute{config::control::operations::Execute};
inline constexpr ControlId Progress{10210};
inline constexpr ControlId Tabs{10211};
}  // namespace operations

// Controls that several pages hold under the same number.
namespace shared {
// The transform row: transliteration and letter case.
inline constexpr ControlId TransliterationLabel{config::control::shared::TransliterationLabel};
inline constexpr ControlId CaseLabel{config::control::shared::CaseLabel};
inline constexpr ControlId Transliteration{10030};
inline constexpr ControlId Case{10031};
// The replacement row.
inline constexpr ControlId ReplaceLabel{config::control::shared::ReplaceLabel};
inline constexpr ControlId WithLabel{config::control::shared::WithLabel};
inline constexpr ControlId ReplaceWhat{10454};
inline constexpr ControlId ReplaceWith{10455};
// The numbering: start, step and digits, each with its spin arrows.
inline constexpr ControlId StartLabel{config::control::shared::StartLabel};
inline constexpr ControlId StepLabel{config::control::shared::StepLabel};
inline constexpr ControlId DigitsLabel{config::control::shared::DigitsLabel};
inline constexpr ControlId Start{10448};
inline constexpr ControlId StartSpin{10449};
inline constexpr ControlId Step{10450};
inline constexpr ControlId StepSpin{10451};
inline constexpr ControlId Digits{10452};
inline constexpr ControlId DigitsSpin{10453};
// The mask row of the rename and tags-from-names pages: the mask, the tag
// source and the placeholder buttons %0 to %5.
inline constexpr ControlId Mask{10400};
inline constexpr ControlId TagSource{10401};
inline constexpr ControlId FirstPlaceholder{config::control::shared::FirstPlaceholder};
inline constexpr ControlId Placeholders[] = {FirstPlaceholder,
                                             Offset(FirstPlaceholder, 1),
                                             Offset(FirstPlaceholder, 2),
                                             Offset(FirstPlaceholder, 3),
                                             Offset(FirstPlaceholder, 4),
                                             Offset(FirstPlaceholder, 5)};
static_assert(std::size(Placeholders) == config::control::shared::PlaceholderCount);
// The language label of the settings page; the About dialog's statics.
inline constexpr ControlId LanguageLabel{config::control::shared::LanguageLabel};
}  // namespace shared

// The tag editor page. Its ID3v1 rows are also the fixed
// fields of the tags-from-names page.
namespace tag_editor {
inline constexpr ControlId V1Tag{config::control::tag_editor::V1Tag};
inline constexpr ControlId V2Tag{config::control::tag_editor::V2Tag};
inline constexpr ControlId V2Group{10348};
inline constexpr ControlId CopyV1ToV2{10349};
inline constexpr ControlId CopyV2ToV1{10350};
// The ID3v1 fields and their lock boxes.
inline constexpr ControlId V1Track{10301};
inline constexpr ControlId V1Title{10302};
inline constexpr ControlId V1Artist{10303};
inline constexpr ControlId V1Album{10304};
inline constexpr ControlId V1Year{10305};
inline constexpr ControlId V1Comm{10306};
inline constexpr ControlId V1Genre{10307};
inline constexpr ControlId V1TrackLock{config::control::tag_editor::V1TrackLock};
inline constexpr ControlId V1TitleLock{config::control::tag_editor::V1TitleLock};
inline constexpr ControlId V1ArtistLock{config::control::tag_editor::V1ArtistLock};
inline constexpr ControlId V1AlbumLock{config::control::tag_editor::V1AlbumLock};
inline constexpr ControlId V1YearLock{config::control::tag_editor::V1YearLock};
inline constexpr ControlId V1CommLock{config::control::tag_editor::V1CommLock};
inline constexpr ControlId V1GenreLock{config::control::tag_editor::V1GenreLock};
// The ID3v2 fields and their lock boxes.
inline constexpr ControlId V2Track{10316};
inline constexpr ControlId V2Title{10317};
inline constexpr ControlId V2Artist{10318};
inline constexpr ControlId V2Album{10319};
inline constexpr ControlId V2Year{10320};
inline constexpr ControlId V2Comm{10321};
inline constexpr ControlId V2Comp{10322};
inline constexpr ControlId V2Orig{10323};
inline constexpr ControlId V2Copy{10324};
inline constexpr ControlId V2Url{10325};
inline constexpr ControlId V2Encod{10326};
inline constexpr ControlId V2Genre{10327};
inline constexpr ControlId V2TrackLock{config::control::tag_editor::V2TrackLock};
inline constexpr ControlId V2TitleLock{config::control::tag_editor::V2TitleLock};
inline constexpr ControlId V2ArtistLock{config::control::tag_editor::V2ArtistLock};
inline constexpr ControlId V2AlbumLock{config::control::tag_editor::V2AlbumLock};
inline constexpr ControlId V2YearLock{config::control::tag_editor::V2YearLock};
inline constexpr ControlId V2CommLock{config::control::tag_editor::V2CommLock};
inline constexpr ControlId V2CompLock{config::control::tag_editor::V2CompLock};
inline constexpr ControlId V2OrigLock{config::control::tag_editor::V2OrigLock};
inline constexpr ControlId V2CopyLock{config::control::tag_editor::V2CopyLock};
inline constexpr ControlId V2UrlLock{config::control::tag_editor::V2UrlLock};
inline constexpr ControlId V2EncodLock{config::control::tag_editor::V2EncodLock};
inline constexpr ControlId V2GenreLock{config::control::tag_editor::V2GenreLock};
// The stream group's values: size, version, length, bitrate, frequency,
// mode and frames, in a run.
inline constexpr ControlId FileSize{config::control::tag_editor::FileSize};
inline constexpr ControlId MpegVersion{config::control::tag_editor::MpegVersion};
inline constexpr ControlId Length{config::control::tag_editor::Length};
inline constexpr ControlId Bitrate{config::control::tag_editor::Bitrate};
inline constexpr ControlId Frequency{config::control::tag_editor::Frequency};
inline constexpr ControlId Mode{config::control::tag_editor::Mode};
inline constexpr ControlId Frames{config::control::tag_editor::Frames};
inline constexpr ControlId StreamValues[] = {FileSize, MpegVersion, Length, Bitrate,
                                             Frequency, Mode, Frames};
}  // namespace tag_editor

// The rename page.
namespace rename {
inline constexpr ControlId MaskGroup{config::control::rename::MaskGroup};
inline constexpr ControlId TagSourceLabel{config::control::rename::TagSourceLabel};
inline constexpr ControlId Trim{config::control::rename::Trim};
inline constexpr ControlId Random{config::control::rename::Random};
inline constexpr ControlId NumberGroup{config::control::rename::NumberGroup};
inline constexpr ControlId Preview{10456};
// The buttons %6 (the number) and %7 (the file's name) beside the mask row's six.
inline constexpr ControlId NumberPlaceholder{config::control::rename::NumberPlaceholder};
inline constexpr ControlId NamePlaceholder{config::control::rename::NamePlaceholder};
}  // namespace rename

// The tags-from-names page. Its six fixed fields and their
// boxes are the tag editor's ID3v1 rows, track to comment, in a run.
namespace tags_from_names {
inline constexpr ControlId MaskGroup{config::control::tags_from_names::MaskGroup};
inline constexpr ControlId TagSourceLabel{config::control::tags_from_names::TagSourceLabel};
inline constexpr ControlId MethodLabel{config::control::tags_from_names::MethodLabel};
inline constexpr ControlId UsePath{config::control::tags_from_names::UsePath};
inline constexpr ControlId FixedGroup{config::control::tags_from_names::FixedGroup};
inline constexpr ControlId Method{10520};
// Track, title, artist, album, year and comment: each field and the box
// that fixes it.
inline constexpr ControlId FixedFields[] = {tag_editor::V1Track, tag_editor::V1Title,
                                            tag_editor::V1Artist, tag_editor::V1Album,
                                            tag_editor::V1Year, tag_editor::V1Comm};
inline constexpr ControlId FixedBoxes[] = {tag_editor::V1TrackLock, tag_editor::V1TitleLock,
                                           tag_editor::V1ArtistLock, tag_editor::V1AlbumLock,
                                           tag_editor::V1YearLock, tag_editor::V1CommLock};
}  // namespace tags_from_names

// The names list page.
namespace names_list {
inline constexpr ControlId ReplaceGroup{config::control::names_list::ReplaceGroup};
inline constexpr ControlId NumberGroup{config::control::names_list::NumberGroup};
inline constexpr ControlId TextAfterLabel{config::control::names_list::TextAfterLabel};
inline constexpr ControlId CutGroup{config::control::names_list::CutGroup};
inline constexpr ControlId Tidy{config::control::names_list::Tidy};
inline constexpr ControlId CutStarts{config::control::names_list::CutStarts};
inline constexpr ControlId CutEnds{config::control::names_list::CutEnds};
inline constexpr ControlId Clear{config::control::names_list::Clear};
inline constexpr ControlId Replace{config::control::names_list::Replace};
inline constexpr ControlId NumberLines{config::control::names_list::NumberLines};
inline constexpr ControlId CutStartsCount{10622};
inline constexpr ControlId CutEndsCount{10623};
inline constexpr ControlId CutStartsSpin{10624};
inline constexpr ControlId CutEndsSpin{10625};
inline constexpr ControlId NamesText{10626};
inline constexpr ControlId TextAfter{10627};
}  // namespace names_list

// The settings page.
namespace settings {
inline constexpr ControlId IntegrationGroup{config::control::settings::IntegrationGroup};
inline constexpr ControlId IntegrationNote{config::control::settings::IntegrationNote};
inline constexpr ControlId FileVerbGroup{config::control::settings::FileVerbGroup};
inline constexpr ControlId FolderVerbGroup{config::control::settings::FolderVerbGroup};
inline constexpr ControlId Shortcut{config::control::settings::Shortcut};
inline constexpr ControlId FileVerb{10720};
inline constexpr ControlId FileVerbCaption{10721};
inline constexpr ControlId FolderVerb{10722};
inline constexpr ControlId FolderVerbCaption{10723};
inline constexpr ControlId Language{10724};
inline constexpr ControlId CodePageLabel{config::control::settings::CodePageLabel};
inline constexpr ControlId CodePage{10725};
inline constexpr ControlId OldPlayerTextLabel{config::control::settings::OldPlayerTextLabel};
inline constexpr ControlId OldPlayerText{10726};
inline constexpr ControlId KeepTimes{config::control::settings::KeepTimes};
inline constexpr ControlId PaddingLabel{config::control::settings::PaddingLabel};
inline constexpr ControlId Padding{10728};
inline constexpr ControlId V2VersionLabel{config::control::settings::V2VersionLabel};
inline constexpr ControlId V2Version{10709};
}  // namespace settings

// The About dialog: the title, three statics (LanguageLabel's
// number), the e-mail and web lines and the close button.
namespace about {
inline constexpr ControlId Title{10342};
inline constexpr ControlId Statics = shared::LanguageLabel;
inline constexpr ControlId Mail{501};
inline constexpr ControlId Web{502};
inline constexpr ControlId Close{1};
}  // namespace about

}  // namespace ids

}  // namespace vorel::ui
