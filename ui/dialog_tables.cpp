// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog templates 100 to 108: every control with its number, kind,
// place and size in dialog units, style and template text. Texts that a
// language pack gives are empty here; the pack (or its key number) fills
// them in at start-up.

#include <array>

#include "ui/dialog_layer.h"

namespace vorel::ui {

namespace {

using K = ControlKind;

// A built-in array cannot have zero elements in standard C++, so the empty table is a std::array,
// which converts to the span in DialogDef just as the plain arrays below do. Dialog 100 thus has a
// size and a caption but no controls. Its 380 by 330 units are the room of dialogs 101 and 102
// stacked: both are 380 wide, and 79 + 251 = 330.
constexpr std::array<ControlDef, 0> Main100{};

// The edges here must agree with the growth pair 40, 12 in the entry for 101. Column 40 starts at
// the left edge of 10101 and row 12 at the top of 10103, so a wider panel stretches the path box
// and the list that spans it, while the button ending at 14 + 26 = 40 keeps its width. The list
// ends at 12 + 67 = 79, the dialog's height. If the box or the list moves, the pair has to move
// too.
constexpr ControlDef Folder101[] = {
    {10100, K::Button, 14, 0, 26, 12, StyleNone, "About"},
    {10101, K::Edit, 40, 0, 322, 12, StyleNone, ""},
    {10102, K::ImageButton, 364, 0, 16, 12, StyleNone, ""},
    {10103, K::ListView, 0, 12, 380, 67, StyleNone, ""},
    // The hidden sorted list box 10104 of the template served as the sorter;
    // platform::ListingLess orders the listing instead.
};

// The progress bar covers 13 to 23 and the tab control starts at 22, so the two share the unit
// between 22 and 23. That is why the growth row of 102 is 23 and not 22: the row from 23 down
// belongs to the tab control alone, whereas growing the row at 22 would stretch the progress bar
// as well. The growth column 232 is the left edge of 10204, to the right of the three other
// buttons.
constexpr ControlDef Operations102[] = {
    {10201, K::Button, 14, 0, 54, 12, StyleNone, "Выбрать все"},
    {10202, K::Button, 86, 0, 54, 12, StyleNone, "Отменить все"},
    {10203, K::PushCheck, 158, 0, 50, 12, StyleNone, "Все файлы"},
    {10204, K::Button, 232, 0, 148, 12, StyleNone, "Выполнить"},
    {10210, K::ProgressBar, 0, 13, 380, 10, StyleNone, ""},
    {10211, K::TabControl, 0, 22, 380, 229, StyleNone, ""},
};

constexpr ControlDef TagEditor103[] = {
    // ID3v1 group
    {-1, K::GroupBox, 1, 0, 166, 106, StyleNone, ""},
    {10308, K::CheckBox, 8, 0, 50, 10, StyleNone, "ID3v1 Tag"},
    {10349, K::ImageButton, 136, 8, 30, 12, Flat, ""},
    {10309, K::LockBox, 3, 12, 35, 12, StyleNone, "Track"},
    {10301, K::DigitsEdit, 40, 12, 30, 12, StyleNone, ""},
    {10310, K::LockBox, 3, 25, 35, 12, StyleNone, "Title"},
    {10302, K::Edit, 40, 25, 124, 12, StyleNone, ""},
    {10311, K::LockBox, 3, 38, 35, 12, StyleNone, "Artist"},
    {10303, K::Edit, 40, 38, 124, 12, StyleNone, ""},
    {10312, K::LockBox, 3, 51, 35, 12, StyleNone, "Album"},
    {10304, K::Edit, 40, 51, 124, 12, StyleNone, ""},
    {10313, K::LockBox, 3, 64, 35, 12, StyleNone, "Year"},
    {10305, K::DigitsEdit, 40, 64, 30, 12, StyleNone, ""},
    {10315, K::LockBox, 3, 77, 35, 12, StyleNone, "Genre"},
    {10307, K::ComboList, 40, 77, 124, 80, Sorted, ""},
    {10314, K::LockBox, 3, 91, 35, 12, StyleNone, "Comm"},
    {10306, K::Edit, 40, 91, 124, 12, StyleNone, ""},
    // ID3v2 group
    {10348, K::GroupBox, 169, 0, 206, 196, StyleNone, ""},
    {10328, K::CheckBox, 176, 0, 46, 10, StyleNone, "ID3v2 Tag"},
    {10329, K::LockBox, 171, 12, 35, 12, StyleNone, "Track"},
    {10316, K::Edit, 208, 12, 164, 12, StyleNone, ""},
    {10330, K::LockBox, 171, 25, 35, 12, StyleNone, "Title"},
    {10317, K::Edit, 208, 25, 164, 12, StyleNone, ""},
    {10331, K::LockBox, 171, 38, 35, 12, StyleNone, "Artist"},
    {10318, K::Edit, 208, 38, 164, 12, StyleNone, ""},
    {10332, K::LockBox, 171, 51, 35, 12, StyleNone, "Album"},
    {10319, K::Edit, 208, 51, 164, 12, StyleNone, ""},
    {10333, K::LockBox, 171, 64, 35, 12, StyleNone, "Year"},
    {10320, K::Edit, 208, 64, 40, 12, StyleNone, ""},
    {10340, K::LockBox, 171, 77, 35, 12, StyleNone, "Genre"},
    {10327, K::ComboEdit, 208, 77, 164, 80, Sorted | KeepWidth, ""},
    {10334, K::LockBox, 171, 91, 35, 12, StyleNone, "Comm"},
    {10321, K::MultiEdit, 208, 91, 164, 36, StyleNone, ""},
    {10350, K::ImageButton, 170, 108, 30, 12, Flat, ""},
    {10335, K::LockBox, 171, 128, 35, 12, StyleNone, "Comp"},
    {10322, K::Edit, 208, 128, 164, 12, StyleNone, ""},
    {10336, K::LockBox, 171, 141, 35, 12, StyleNone, "Orig"},
    {10323, K::Edit, 208, 141, 164, 12, StyleNone, ""},
    {10337, K::LockBox, 171, 154, 35, 12, StyleNone, "Copy"},
    {10324, K::Edit, 208, 154, 164, 12, StyleNone, ""},
    {10338, K::LockBox, 171, 167, 35, 12, StyleNone, "Url"},
    {10325, K::Edit, 208, 167, 164, 12, StyleNone, ""},
    {10339, K::LockBox, 171, 180, 35, 12, StyleNone, "Encod"},
    {10326, K::Edit, 208, 180, 164, 12, StyleNone, ""},
    // Stream group
    {-1, K::GroupBox, 1, 107, 166, 89, StyleNone, "MPEG info"},
    {-1, K::LabelRight, 3, 121, 56, 10, StyleNone, "Size (bytes) :"},
    {10341, K::ValueField, 62, 121, 60, 10, StyleNone, ""},
    {-1, K::LabelRight, 3, 131, 56, 10, StyleNone, "MPEG version :"},
    {10342, K::ValueField, 62, 131, 60, 10, StyleNone, ""},
    {-1, K::LabelRight, 3, 141, 56, 10, StyleNone, "Length :"},
    {10343, K::ValueField, 62, 141, 60, 10, StyleNone, ""},
    {-1, K::LabelRight, 3, 151, 56, 10, StyleNone, "Bitrate (kbps) :"},
    {10344, K::ValueField, 62, 151, 60, 10, StyleNone, ""},
    {-1, K::LabelRight, 3, 161, 56, 10, StyleNone, "Freq (Hz) :"},
    {10345, K::ValueField, 62, 161, 60, 10, StyleNone, ""},
    {-1, K::LabelRight, 3, 171, 56, 10, StyleNone, "Mod :"},
    {10346, K::ValueField, 62, 171, 60, 10, StyleNone, ""},
    {-1, K::LabelRight, 3, 181, 56, 10, StyleNone, "Frames :"},
    {10347, K::ValueField, 62, 181, 60, 10, StyleNone, ""},
    // The cover art panel: the focused file's picture, its type and size;
    // set, save as, remove, every frame.
    {10862, K::GroupBox, 124, 113, 42, 67, NoTabStop, ""},
    {10863, K::ImageButton, 124, 181, 10, 12, Flat, ""},
    {10864, K::ImageButton, 134, 181, 10, 12, Flat, ""},
    {10865, K::ImageButton, 144, 181, 10, 12, Flat, ""},
    {10866, K::ImageButton, 154, 181, 10, 12, Flat, ""},
    // Transform row
    {10000, K::Label, 1, 199, 36, 10, StyleNone, ""},
    {10030, K::ComboList, 38, 197, 80, 80, StyleNone, ""},
    {10001, K::Label, 128, 199, 36, 10, StyleNone, ""},
    {10031, K::ComboList, 169, 197, 124, 80, StyleNone, ""},
};

// The six placeholder buttons of the mask row, 32 to 38 wide from (4, 25).
#define VOREL_MASK_BUTTONS                                            \
  {10402, K::Button, 4, 25, 36, 12, StyleNone, "%0 Track"},           \
      {10403, K::Button, 40, 25, 32, 12, StyleNone, "%1 Title"},      \
      {10404, K::Button, 72, 25, 36, 12, StyleNone, "%2 Artist"},     \
      {10405, K::Button, 108, 25, 36, 12, StyleNone, "%3 Album"},     \
      {10406, K::Button, 144, 25, 32, 12, StyleNone, "%4 Year"},      \
      {10407, K::Button, 176, 25, 38, 12, StyleNone, "%5 Comm"}

// The transform and replacement rows shared by the rename and the
// tags-from-names pages.
#define VOREL_TRANSFORM_ROWS                                          \
  {10000, K::Label, 1, 44, 33, 10, StyleNone, ""},                    \
      {10030, K::ComboList, 35, 42, 80, 80, StyleNone, ""},           \
      {10001, K::Label, 134, 44, 30, 10, StyleNone, ""},              \
      {10031, K::ComboList, 165, 42, 128, 80, StyleNone, ""},         \
      {10002, K::Label, 46, 58, 28, 10, StyleNone, ""},               \
      {10454, K::Edit, 75, 56, 40, 12, StyleNone, ""},                \
      {10003, K::Label, 115, 58, 48, 10, StyleNone, ""},              \
      {10455, K::Edit, 165, 56, 44, 12, StyleNone, ""}

// A spin has an empty rectangle because its place comes from its buddy, the entry just before it;
// putting anything between 10448 and 10449 would attach the arrows to the wrong control. The
// growth column is 375, the right edge of group 10444 (295 + 80). Only the list 10456 and check
// box 10443 (300 + 76 = 376) reach beyond it, so the check box carries KeepWidth and the list
// takes the room. Row 69 lies below every other control, the lowest of which end at 68.
constexpr ControlDef Rename104[] = {
    {10440, K::GroupBox, 1, 0, 292, 40, StyleNone, ""},
    {10400, K::ComboEdit, 3, 10, 180, 80, Sorted, ""},
    {10441, K::Label, 190, 12, 14, 10, StyleNone, ""},
    {10401, K::ComboList, 204, 10, 50, 40, StyleNone, ""},
    {10442, K::CheckBox, 260, 10, 30, 12, StyleNone, ""},
    VOREL_MASK_BUTTONS,
    {10460, K::Button, 214, 25, 36, 12, StyleNone, ""},
    {10461, K::Button, 250, 25, 40, 12, StyleNone, ""},
    {10444, K::GroupBox, 295, 0, 80, 55, StyleNone, ""},
    {10020, K::LabelRight, 298, 12, 32, 10, StyleNone, ""},
    {10448, K::DigitsEdit, 332, 10, 40, 12, StyleNone, ""},
    {10449, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    {10021, K::LabelRight, 298, 26, 32, 10, StyleNone, ""},
    {10450, K::DigitsEdit, 332, 24, 40, 12, StyleNone, ""},
    {10451, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    {10022, K::LabelRight, 298, 40, 32, 10, StyleNone, ""},
    {10452, K::DigitsEdit, 332, 38, 40, 12, StyleNone, ""},
    {10453, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    VOREL_TRANSFORM_ROWS,
    {10443, K::CheckBox, 300, 58, 76, 10, KeepWidth, ""},
    {10456, K::ListView, 0, 69, 376, 142, StyleNone, ""},
};

constexpr ControlDef TagsFromNames105[] = {
    {10500, K::GroupBox, 1, 0, 374, 40, KeepWidth, ""},
    {10400, K::ComboEdit, 3, 10, 369, 80, Sorted | KeepWidth, ""},
    VOREL_MASK_BUTTONS,
    {10501, K::Label, 270, 27, 58, 10, StyleNone, ""},
    {10401, K::ComboList, 322, 25, 50, 40, KeepWidth, ""},
    VOREL_TRANSFORM_ROWS,
    {10502, K::Label, 20, 72, 54, 10, StyleNone, ""},
    {10520, K::ComboList, 75, 70, 298, 80, KeepWidth, ""},
    {10503, K::CheckBox, 1, 84, 150, 12, StyleNone, ""},
    {10504, K::GroupBox, 1, 97, 152, 114, StyleNone, ""},
    {10309, K::LockBox, 3, 107, 35, 12, StyleNone, "Track"},
    {10301, K::Edit, 40, 107, 110, 12, StyleNone, ""},
    {10310, K::LockBox, 3, 120, 35, 12, StyleNone, "Title"},
    {10302, K::Edit, 40, 120, 110, 12, StyleNone, ""},
    {10311, K::LockBox, 3, 133, 35, 12, StyleNone, "Artist"},
    {10303, K::Edit, 40, 133, 110, 12, StyleNone, ""},
    {10312, K::LockBox, 3, 146, 35, 12, StyleNone, "Album"},
    {10304, K::Edit, 40, 146, 110, 12, StyleNone, ""},
    {10313, K::LockBox, 3, 159, 35, 12, StyleNone, "Year"},
    {10305, K::Edit, 40, 159, 110, 12, StyleNone, ""},
    {10314, K::LockBox, 3, 172, 35, 12, StyleNone, "Comm"},
    {10306, K::Edit, 40, 172, 110, 12, StyleNone, ""},
    // What the run writes into every selected file, field by field.
    {10861, K::ListView, 155, 99, 221, 112, StyleNone, ""},
};

#undef VOREL_MASK_BUTTONS
#undef VOREL_TRANSFORM_ROWS

constexpr ControlDef NamesList106[] = {
    {10600, K::GroupBox, 1, 0, 235, 25, StyleNone, ""},
    {10002, K::LabelRight, 3, 12, 26, 10, StyleNone, ""},
    {10454, K::Edit, 37, 10, 40, 12, StyleNone, ""},
    {10003, K::Label, 80, 12, 48, 10, StyleNone, ""},
    {10455, K::Edit, 126, 10, 40, 12, StyleNone, ""},
    {10620, K::Button, 184, 10, 48, 12, StyleNone, ""},
    {10601, K::GroupBox, 1, 26, 235, 40, StyleNone, ""},
    {10020, K::LabelRight, 3, 38, 32, 10, StyleNone, ""},
    {10448, K::DigitsEdit, 37, 36, 40, 12, StyleNone, ""},
    {10449, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    {10021, K::LabelRight, 102, 38, 22, 10, StyleNone, ""},
    {10450, K::DigitsEdit, 126, 36, 40, 12, StyleNone, ""},
    {10451, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    {10022, K::LabelRight, 3, 52, 32, 10, StyleNone, ""},
    {10452, K::DigitsEdit, 37, 50, 40, 12, StyleNone, ""},
    {10453, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    {10602, K::Label, 82, 52, 50, 10, StyleNone, ""},
    {10627, K::Edit, 126, 50, 40, 12, StyleNone, ""},
    {10621, K::Button, 184, 36, 48, 12, StyleNone, ""},
    {10603, K::GroupBox, 239, 0, 135, 52, StyleNone, ""},
    {10604, K::Button, 340, 8, 30, 12, StyleNone, ""},
    {10622, K::DigitsEdit, 243, 22, 33, 12, StyleNone, ""},
    {10624, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    {10605, K::Button, 290, 22, 80, 12, StyleNone, ""},
    {10623, K::DigitsEdit, 243, 36, 33, 12, StyleNone, ""},
    {10625, K::UpDown, 0, 0, 0, 0, StyleNone, ""},
    {10606, K::Button, 290, 36, 80, 12, StyleNone, ""},
    {10607, K::Button, 324, 54, 46, 12, StyleNone, ""},
    {10626, K::TextArea, 0, 68, 186, 143, StyleNone, ""},
    // Old -> new name of every selected file, as the run will rename it.
    {10860, K::ListView, 188, 68, 188, 143, StyleNone, ""},
};

constexpr ControlDef Settings107[] = {
    {10700, K::GroupBox, 2, 2, 270, 92, StyleNone, ""},
    {10701, K::LabelCenter, 6, 16, 262, 18, StyleNone, ""},
    {10702, K::GroupBox, 6, 36, 160, 26, StyleNone, ""},
    {10720, K::CheckBox, 10, 46, 10, 12, StyleNone, ""},
    {10721, K::Edit, 22, 46, 140, 12, StyleNone, ""},
    {10703, K::GroupBox, 6, 64, 160, 26, StyleNone, ""},
    {10722, K::CheckBox, 10, 74, 10, 12, StyleNone, ""},
    {10723, K::Edit, 22, 74, 140, 12, StyleNone, ""},
    {10704, K::Button, 187, 60, 80, 30, MultiLine, ""},
    {10300, K::Label, 6, 100, 44, 9, StyleNone, "Language"},
    {10724, K::ComboList, 44, 98, 50, 80, Sorted, ""},
    // The code page of 8-bit tags: Automatic, 1251, Latin-1.
    {10705, K::Label, 6, 116, 100, 9, StyleNone, ""},
    {10725, K::ComboList, 108, 114, 110, 60, StyleNone, ""},
    // The ID3v2 text for old players: UTF-16 beyond ASCII, or code page 1251.
    {10706, K::Label, 6, 134, 120, 9, StyleNone, ""},
    {10726, K::ComboList, 128, 132, 244, 40, StyleNone, ""},
    // Writes give the files back their modification times.
    {10727, K::CheckBox, 6, 150, 244, 10, StyleNone, ""},
    // The padding left behind the frames when a tag is rewritten, in bytes.
    {10707, K::Label, 6, 168, 120, 9, StyleNone, ""},
    {10728, K::DigitsEdit, 128, 166, 40, 12, StyleNone, ""},
    // The version of written ID3v2 tags: keep, 2.3, 2.4.
    {10708, K::Label, 6, 184, 120, 9, StyleNone, ""},
    {10709, K::ComboList, 128, 182, 244, 50, StyleNone, ""},
};

// Three labels share number 10300, so control(10300) reaches just the first, the release date; the
// other two need controls(10300) and are told apart by their order, which makes the order of these
// rows significant. The button ends at 100 + 16 = 116, the dialog's height.
constexpr ControlDef About108[] = {
    {10342, K::LabelCenter, 0, 2, 200, 10, Bold, ""},       // "Vorel " and the version
    {10300, K::LabelCenter, 0, 14, 200, 10, StyleNone, ""},  // the release date
    {10300, K::LabelCenter, 0, 26, 200, 30, StyleNone,
     "This program is intended for making and renamings tags in *.mp3-files; renamings of "
     "*.mp3-files"},
    {10300, K::LabelCenter, 0, 58, 200, 10, StyleNone, ""},  // the author line, from CMake
    {501, K::LabelCenter, 40, 70, 120, 10, StyleNone, ""},   // "mailto:" + e-mail
    {502, K::LabelCenter, 40, 80, 120, 10, StyleNone, ""},   // the web page
    {1, K::DefaultButton, 0, 100, 200, 16, StyleNone, "Close"},
};

// The spans only point at the tables above, which is sound because those have static storage and
// last as long as the program. A growth value left out stays -1, so 103 grows in width alone and
// 107 and 108 in neither direction. A given value must be an edge of some control in that table,
// since the grid's columns and rows start at such edges. Dialog 100 must stay first, as
// DialogTable falls back on the first entry; the order of the rest is free.
constexpr DialogDef Dialogs[] = {
    {100, "Vorel", 380, 330, Main100},
    // The path box and the list take the room of a larger panel.
    {101, "", 380, 79, Folder101, 40, 12},
    // The execute button the width, the tabs the height.
    {102, "", 380, 251, Operations102, 232, 23},
    // The ID3v2 group and its edits (not the year and genre) the width.
    {103, "", 376, 211, TagEditor103, 293},
    // The preview list the width and height.
    {104, "", 376, 211, Rename104, 375, 69},
    // The preview of every selected file the width.
    {105, "", 376, 211, TagsFromNames105, 328},
    // The names text the width and height.
    {106, "", 376, 211, NamesList106, 374, 68},
    {107, "", 376, 211, Settings107},
    {108, "О Программе", 200, 116, About108},
};

}  // namespace

// The reference points into the constant table, so callers may keep its address for the whole run,
// as Dialog can in its def_ pointer.
const DialogDef& DialogTable(int id) {
  for (const DialogDef& d : Dialogs) {
    // Numbers are compared rather than used as an index (id - 100), so gaps or a new order in the
    // table do no harm; with a duplicate number the earlier entry would win.
    if (d.id == id) return d;
  }
  // An unknown number is not reported. Asking for 109 gives the entry with id 100 and an empty
  // control table, so a caller can notice the miss only by comparing the returned id with the one
  // it asked for.
  return Dialogs[0];
}

}  // namespace vorel::ui
