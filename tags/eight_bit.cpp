// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/eight_bit.h"

namespace vorel::tags {

// Makes decoders that collect no evidence, and judges whether the evidence gathered from one tag
// is enough to choose its code page.
EightBitDecoder EightBitDecoderOf(text::CodePage page) { return EightBitDecoder{page, nullptr}; }

bool SettlesCodePage(const text::CodePageEvidence& evidence) {
  if (evidence.Decide() == text::CodePage::Utf8) return true;
  // Counts of 3 and 0 settle it; 3 and 2, or 0 and 0, do not.
  return (evidence.cyrillic == 0) != (evidence.western == 0);
}

}  // namespace vorel::tags
