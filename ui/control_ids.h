// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the window's controls. The dialog tables (dialog_tables.cpp)
// and the language packs keep the numbers; the window's code names each
// control here, so a wrong name fails to compile and a plain int never
// passes for a control.
#pragma once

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

// The folder panel (dialog 101).
namespace folder {
inline constexpr ControlId About{10100};
inline constexpr ControlId PathBox{10101};
inline constexpr ControlId Browse{10102};
inline constexpr ControlId FileList{10103};
}  // namespace folder

// The operations panel (dialog 102).
namespace operations {
inline constexpr ControlId SelectAll{10201};
inline constexpr ControlId DeselectAll{10202};
inline constexpr ControlId AllFiles{10203};
inline constexpr ControlId Execute{10204};
inline constexpr ControlId Progress{10210};
inline constexpr ControlId Tabs{10211};
}  // namespace operations

// Controls that several pages (103 to 106) hold under the same number.
namespace shared {
// The transform row: transliteration and letter case.
inline constexpr ControlId TransliterationLabel{10000};
inline constexpr ControlId CaseLabel{10001};
inline constexpr ControlId Transliteration{10030};
inline constexpr ControlId Case{10031};
// The replacement row.
inline constexpr ControlId ReplaceLabel{10002};
inline constexpr ControlId WithLabel{10003};
inline constexpr ControlId ReplaceWhat{10454};
inline constexpr ControlId ReplaceWith{10455};
// The numbering: start, step and digits, each with its spin arrows.
inline constexpr ControlId StartLabel{10020};
inline constexpr ControlId StepLabel{10021};
inline constexpr ControlId DigitsLabel{10022};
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
inline constexpr ControlId Placeholders[] = {ControlId{10402}, ControlId{10403}, ControlId{10404},
                                             ControlId{10405}, ControlId{10406}, ControlId{10407}};
// The language label of the settings page; the About dialog's statics.
inline constexpr ControlId LanguageLabel{10300};
}  // namespace shared

// The tag editor page (dialog 103). Its ID3v1 rows are also the fixed
// fields of the tags-from-names page.
namespace tag_editor {
inline constexpr ControlId V1Tag{10308};
inline constexpr ControlId V2Tag{10328};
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
inline constexpr ControlId V1TrackLock{10309};
inline constexpr ControlId V1TitleLock{10310};
inline constexpr ControlId V1ArtistLock{10311};
inline constexpr ControlId V1AlbumLock{10312};
inline constexpr ControlId V1YearLock{10313};
inline constexpr ControlId V1CommLock{10314};
inline constexpr ControlId V1GenreLock{10315};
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
inline constexpr ControlId V2TrackLock{10329};
inline constexpr ControlId V2TitleLock{10330};
inline constexpr ControlId V2ArtistLock{10331};
inline constexpr ControlId V2AlbumLock{10332};
inline constexpr ControlId V2YearLock{10333};
inline constexpr ControlId V2CommLock{10334};
inline constexpr ControlId V2CompLock{10335};
inline constexpr ControlId V2OrigLock{10336};
inline constexpr ControlId V2CopyLock{10337};
inline constexpr ControlId V2UrlLock{10338};
inline constexpr ControlId V2EncodLock{10339};
inline constexpr ControlId V2GenreLock{10340};
// The stream group's values: size, version, length, bitrate, frequency,
// mode and frames, in a run.
inline constexpr ControlId FileSize{10341};
inline constexpr ControlId MpegVersion{10342};
inline constexpr ControlId Length{10343};
inline constexpr ControlId Bitrate{10344};
inline constexpr ControlId Frequency{10345};
inline constexpr ControlId Mode{10346};
inline constexpr ControlId Frames{10347};
inline constexpr ControlId StreamValues[] = {FileSize, MpegVersion, Length, Bitrate,
                                             Frequency, Mode, Frames};
}  // namespace tag_editor

// The rename page (dialog 104).
namespace rename {
inline constexpr ControlId MaskGroup{10440};
inline constexpr ControlId TagSourceLabel{10441};
inline constexpr ControlId Trim{10442};
inline constexpr ControlId Random{10443};
inline constexpr ControlId NumberGroup{10444};
inline constexpr ControlId Preview{10456};
// The buttons %6 (the number) and %7 (the file's name) beside the mask row's six.
inline constexpr ControlId NumberPlaceholder{10460};
inline constexpr ControlId NamePlaceholder{10461};
}  // namespace rename

// The tags-from-names page (dialog 105). Its six fixed fields and their
// boxes are the tag editor's ID3v1 rows, track to comment, in a run.
namespace tags_from_names {
inline constexpr ControlId MaskGroup{10500};
inline constexpr ControlId TagSourceLabel{10501};
inline constexpr ControlId MethodLabel{10502};
inline constexpr ControlId UsePath{10503};
inline constexpr ControlId FixedGroup{10504};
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

// The names list page (dialog 106).
namespace names_list {
inline constexpr ControlId ReplaceGroup{10600};
inline constexpr ControlId NumberGroup{10601};
inline constexpr ControlId TextAfterLabel{10602};
inline constexpr ControlId CutGroup{10603};
inline constexpr ControlId Tidy{10604};
inline constexpr ControlId CutStarts{10605};
inline constexpr ControlId CutEnds{10606};
inline constexpr ControlId Clear{10607};
inline constexpr ControlId Replace{10620};
inline constexpr ControlId NumberLines{10621};
inline constexpr ControlId CutStartsCount{10622};
inline constexpr ControlId CutEndsCount{10623};
inline constexpr ControlId CutStartsSpin{10624};
inline constexpr ControlId CutEndsSpin{10625};
inline constexpr ControlId NamesText{10626};
inline constexpr ControlId TextAfter{10627};
}  // namespace names_list

// The settings page (dialog 107).
namespace settings {
inline constexpr ControlId IntegrationGroup{10700};
inline constexpr ControlId IntegrationNote{10701};
inline constexpr ControlId FileVerbGroup{10702};
inline constexpr ControlId FolderVerbGroup{10703};
inline constexpr ControlId Shortcut{10704};
inline constexpr ControlId FileVerb{10720};
inline constexpr ControlId FileVerbCaption{10721};
inline constexpr ControlId FolderVerb{10722};
inline constexpr ControlId FolderVerbCaption{10723};
inline constexpr ControlId Language{10724};
inline constexpr ControlId CodePageLabel{10705};
inline constexpr ControlId CodePage{10725};
inline constexpr ControlId OldPlayerTextLabel{10706};
inline constexpr ControlId OldPlayerText{10726};
inline constexpr ControlId KeepTimes{10727};
inline constexpr ControlId PaddingLabel{10707};
inline constexpr ControlId Padding{10728};
inline constexpr ControlId V2VersionLabel{10708};
inline constexpr ControlId V2Version{10709};
}  // namespace settings

// The About dialog (dialog 108): the title, three statics (LanguageLabel's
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
