// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace vorel::tags {

// The setting "code page of 8-bit tags" that the ID3v1 and ID3v2 readers
// and the ID3v1 writer follow, for the whole process. The programs set it
// from the settings at start and whenever the user changes it; Automatic
// until then. Safe to change while a worker reads.
void SetEightBitCodePage(text::CodePageChoice choice);
text::CodePageChoice EightBitCodePage();

// A decoder of 8-bit text in one code page, for the frame readers that take
// a plain function.
using EightBitDecoder = std::string (*)(std::string_view);
EightBitDecoder EightBitDecoderOf(text::CodePage page);

// Under Automatic, a tag whose own 8-bit texts settle the code page (they
// speak for one side only) is read by them alone; one whose texts speak
// for neither side or for both also weighs the 8-bit texts of the file's
// other tag, so that both tags of a file are read alike.
bool SettlesCodePage(const text::CodePageEvidence& evidence);

// Adds the 8-bit texts of the file's other tag to the evidence.
using OtherTagEvidence = std::function<void(text::CodePageEvidence&)>;

// The five texts of an ID3v1 block (128 bytes starting with "TAG").
void AddTagV1Evidence(std::string_view block, text::CodePageEvidence& evidence);

// Every 8-bit text of an ID3v2 tag in memory (the whole tag, header
// included): the slot frames and the carried text, comment and lyrics
// frames under encoding 0.
void AddTagV2Evidence(std::string_view tagBytes, text::CodePageEvidence& evidence);

}  // namespace vorel::tags
