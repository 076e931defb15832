// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/eight_bit.h"

#include <atomic>

namespace vorel::tags {

namespace {

std::atomic<std::uint8_t> chosenPage{static_cast<std::uint8_t>(text::CodePageChoice::Automatic)};

}  // namespace

void SetEightBitCodePage(text::CodePageChoice choice) {
  chosenPage.store(static_cast<std::uint8_t>(choice), std::memory_order_relaxed);
}

text::CodePageChoice EightBitCodePage() {
  return text::MakeCodePageChoice(chosenPage.load(std::memory_order_relaxed));
}

EightBitDecoder EightBitDecoderOf(text::CodePage page) { return EightBitDecoder{page, nullptr}; }

bool SettlesCodePage(const text::CodePageEvidence& evidence) {
  if (evidence.Decide() == text::CodePage::Utf8) return true;
  return (evidence.cyrillic == 0) != (evidence.western == 0);
}

}  // namespace vorel::tags
