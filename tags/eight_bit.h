// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/code_page.h"

namespace vorel::tags {

// How the readers take a file's tags: the setting "code page of 8-bit
// tags" for the ID3v1 block and the ID3v2 strings under encoding 0. The
// program's edge fills it (the window from its settings, vorel-cli from
// --code-page) and hands it to each read; an edit writes its ID3v1 block
// in the code page it was read with (TagFileEdit).
struct ReadOptions {
  text::CodePageChoice codePage = text::CodePageChoice::Automatic;

  bool operator==(const ReadOptions&) const = default;
};

// How one parse decodes its 8-bit strings (encoding 0): in `page`, and,
// while the page is still being decided, with each string added to
// `evidence` as it is read. Handed down the parse by value; nothing of it
// outlives the parse.
struct EightBitDecoder {
  text::CodePage page = text::CodePage::Cp1252;
  text::CodePageEvidence* evidence = nullptr;

  std::string operator()(std::string_view bytes) const {
    if (evidence) evidence->Add(bytes);
    return text::DecodeEightBit(bytes, page);
  }
};
EightBitDecoder EightBitDecoderOf(text::CodePage page);

// Any decoder of 8-bit strings (an EightBitDecoder, a function of the
// bytes), for the frame readers that take one for the length of a call. It
// refers to the decoder it was made from and is not kept.
class EightBitDecoderRef {
 public:
  using Function = std::string (*)(std::string_view);

  template <typename Decoder>
    requires(std::is_class_v<Decoder> && !std::same_as<Decoder, EightBitDecoderRef> &&
             std::is_invocable_r_v<std::string, const Decoder&, std::string_view>)
  EightBitDecoderRef(const Decoder& decoder)  // NOLINT(google-explicit-constructor)
      : decoder_(&decoder), decode_([](const void* d, std::string_view bytes) -> std::string {
          return (*static_cast<const Decoder*>(d))(bytes);
        }) {}
  EightBitDecoderRef(Function function)  // NOLINT(google-explicit-constructor)
      : function_(function) {}

  std::string operator()(std::string_view bytes) const {
    return function_ ? function_(bytes) : decode_(decoder_, bytes);
  }

 private:
  Function function_ = nullptr;
  const void* decoder_ = nullptr;
  std::string (*decode_)(const void*, std::string_view) = nullptr;
};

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
