// SPDX-License-Identifier: GPL-3.0-or-later
// Tag reading and rewriting, each measured side by side with a reference in
// the same run:
//  - reading the ID3v2 tag, the ID3v1 tag and the MPEG stream properties of
//    2,000 generated files, against TagLib reading the same files (both tags
//    and its audio properties); once with ASCII texts and once with 8-bit
//    texts (encoding 0 and ID3v1) in code page 1251 and in 1252, half each,
//    which the code page detector has to tell apart (a Cyrillic tag is
//    parsed twice, and every tenth file has an ID3v1 tag whose texts leave
//    the page open, so its ID3v2 tag is consulted too);
//  - rewriting the ID3v2 tag of 200 files of 5 MB, against a plain copy of
//    the same files: a copy that ends in the page cache (like cp), the same
//    copy with its data flushed to disk, and a copy fsynced file by file, as
//    the safe rewrite is.
// The closing lines give the figures and their ratios.
//
// VOREL_BENCH_DIR chooses the folder for the generated files (default /tmp);
// they are removed at the end.

#include <benchmark/benchmark.h>

#include "bench/bench_checks.h"
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/journal.h"
#include "tags/file_reader.h"
#include "tags/mpeg_info.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "text/code_page.h"

#ifdef VOREL_HAVE_TAGLIB
#include <taglib/audioproperties.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#endif

namespace {

using namespace vorel::tags;

constexpr int ReadFileCount = 2000;
constexpr int RewriteFileCount = 200;
constexpr std::size_t RewriteFileSize = 5 * 1000 * 1000;

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz, joint stereo, no padding: every
// frame is 144 * 128000 / 44100 = 417 bytes.
constexpr unsigned char FrameHeader[4] = {0xFF, 0xFB, 0x90, 0x64};
constexpr std::size_t FrameBytes = 417;

void AppendBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void AppendFrame(std::string& out, const char* id, const std::string& body) {
  out.append(id, 4);
  AppendBigEndian32(out, static_cast<std::uint32_t>(body.size()));
  out.append(2, '\0');
  out += body;
}

// The 8-bit texts of file n: Cyrillic in code page 1251 for even n,
// Western in 1252 for odd n.
struct EightBitTexts {
  std::string title, artist, album;
};

EightBitTexts MakeEightBitTexts(int n) {
  using vorel::text::CodePage;
  using vorel::text::EncodeEightBit;
  const std::string number = " " + std::to_string(n);
  if (n % 2 == 0) {
    return {EncodeEightBit("Группа крови" + number, CodePage::Cp1251),
            EncodeEightBit("Кино", CodePage::Cp1251),
            EncodeEightBit("Звезда по имени Солнце", CodePage::Cp1251)};
  }
  return {EncodeEightBit("Grüße aus der Hölle" + number, CodePage::Cp1252),
          EncodeEightBit("Björk", CodePage::Cp1252),
          EncodeEightBit("Ágætis byrjun", CodePage::Cp1252)};
}

// A version 3 tag with the common text frames (encoding 0), a comment, a
// small picture and padding, as taggers write them.
std::string MakeTagV2(int n, const EightBitTexts* eightBit = nullptr) {
  std::string frames;
  auto text = [&](const char* id, const std::string& value) {
    AppendFrame(frames, id, std::string(1, '\0') + value);
  };
  text("TIT2", eightBit ? eightBit->title : "Title number " + std::to_string(n));
  text("TPE1", eightBit ? eightBit->artist : "Artist " + std::to_string(n % 97));
  text("TALB", eightBit ? eightBit->album : "Album " + std::to_string(n % 13));
  text("TRCK", std::to_string(n % 20 + 1));
  text("TYER", "1999");
  text("TCON", "(17)");
  AppendFrame(frames, "COMM", std::string("\0eng\0", 5) + "A comment");
  AppendFrame(frames, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(3000, '\x42'));
  frames.append(1024, '\0');  // padding

  std::string tag("ID3\x03\0\0", 6);
  const auto size = static_cast<std::uint32_t>(frames.size());
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<char>((size >> shift) & 0x7F));
  return tag + frames;
}

// Back-to-back frames whose bytes never form a frame sync of their own.
std::string MakeFrames(std::size_t bytes) {
  std::string audio;
  audio.reserve(bytes + FrameBytes);
  std::uint32_t noise = 12345;
  while (audio.size() < bytes) {
    audio.append(reinterpret_cast<const char*>(FrameHeader), 4);
    for (std::size_t i = 4; i < FrameBytes; ++i) {
      noise = noise * 1103515245u + 12345u;
      audio.push_back(static_cast<char>((noise >> 16) & 0x7F));
    }
  }
  audio.resize(bytes - bytes % FrameBytes);
  return audio;
}

std::string MakeTagV1(int n, const EightBitTexts* eightBit = nullptr) {
  std::string block(128, '\0');
  block.replace(0, 3, "TAG");
  std::string title = eightBit ? eightBit->title : "Title number " + std::to_string(n);
  std::string artist = eightBit ? eightBit->artist : "Artist";
  // "Ó" or "У" alone: these texts leave the page to the ID3v2 tag.
  if (eightBit && n % 10 == 0) title = "\xD3 " + std::to_string(n), artist = "";
  block.replace(3, std::min<std::size_t>(title.size(), 30), title.substr(0, 30));
  block.replace(33, artist.size(), artist);
  block[126] = static_cast<char>(n % 20 + 1);
  block[127] = 17;
  return block;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// `head` at the start, `tail` at `tailOffset`, a hole between them.
bool WriteSparseFile(const std::string& path, const std::string& head, std::uint64_t tailOffset,
                     const std::string& tail) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
            ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(tailOffset)) ==
                static_cast<ssize_t>(tail.size());
  return ::close(fd) == 0 && ok;
}

// The generated files, made on first use and removed at exit.
class Workspace {
 public:
  static Workspace& Get() {
    static Workspace workspace;
    return workspace;
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Files of about 4 MB: the tag, 30 frames, a hole that takes no disk
  // space (neither reader looks there), 30 more frames and the ID3v1 block.
  const std::vector<std::string>& ReadFiles() { return MakeReadFiles("read", false, readFiles_); }
  const std::vector<std::string>& EightBitReadFiles() {
    return MakeReadFiles("read8", true, eightBitReadFiles_);
  }

  const std::vector<std::string>& RewriteFiles() {
    if (rewriteFiles_.empty()) {
      std::filesystem::create_directories(root_ + "/rewrite");
      const std::string audio = MakeFrames(RewriteFileSize);
      for (int i = 0; i < RewriteFileCount; ++i) {
        std::string path = root_ + "/rewrite/" + std::to_string(i) + ".mp3";
        std::string tag = MakeTagV2(i);
        std::string body = tag + audio.substr(0, RewriteFileSize - tag.size() - 128) + MakeTagV1(i);
        if (!WriteWholeFile(path, body)) std::abort();
        rewriteFiles_.push_back(path);
      }
      ::sync();
    }
    return rewriteFiles_;
  }

  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  Workspace() {
    const char* base = std::getenv("VOREL_BENCH_DIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/vorel_bench_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }

  const std::vector<std::string>& MakeReadFiles(const std::string& folder, bool eightBit,
                                                std::vector<std::string>& files) {
    if (files.empty()) {
      std::filesystem::create_directories(root_ + "/" + folder);
      const std::string frames = MakeFrames(30 * FrameBytes);
      const std::uint64_t tailOffset = 9600 * FrameBytes;
      for (int i = 0; i < ReadFileCount; ++i) {
        std::string path = root_ + "/" + folder + "/" + std::to_string(i) + ".mp3";
        const EightBitTexts texts = MakeEightBitTexts(i);
        const EightBitTexts* chosen = eightBit ? &texts : nullptr;
        std::string head = MakeTagV2(i, chosen) + frames;
        if (!WriteSparseFile(path, head, head.size() + tailOffset, frames + MakeTagV1(i, chosen))) {
          std::abort();
        }
        files.push_back(path);
      }
    }
    return files;
  }

  std::string root_;
  std::vector<std::string> readFiles_;
  std::vector<std::string> eightBitReadFiles_;
  std::vector<std::string> rewriteFiles_;
};

// ------------------------------------------------------------------ reading

void ReadVorel(benchmark::State& state, const std::vector<std::string>& files) {
  std::uint64_t seconds = 0;
  for (auto _ : state) {
    for (const std::string& path : files) {
      // One open of the file for the three readers, as vorel-cli show and
      // the tag cache read.
      TagV2 v2;
      TagV1 v1;
      MpegInfo info;
      FileReader file;
      if (!file.Open(path)) continue;
      (void)ReadTagV2(v2, file, {});
      (void)ReadTagV1(v1, file, {});
      if (ReadMpegInfo(info, file)) seconds += LengthSeconds(info);
      benchmark::DoNotOptimize(v2.text[SlotTitle]);
      benchmark::DoNotOptimize(v1.title);
    }
  }
  if (seconds == 0) state.SkipWithError("no stream was read");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
void BM_ReadVorel(benchmark::State& state) { ReadVorel(state, Workspace::Get().ReadFiles()); }
void BM_ReadVorel8Bit(benchmark::State& state) { ReadVorel(state, Workspace::Get().EightBitReadFiles()); }
BENCHMARK(BM_ReadVorel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVorel8Bit)->Unit(benchmark::kMillisecond);

#ifdef VOREL_HAVE_TAGLIB
void ReadTagLib(benchmark::State& state, const std::vector<std::string>& files) {
  std::uint64_t seconds = 0;
  for (auto _ : state) {
    for (const std::string& path : files) {
      TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Average);
      TagLib::ID3v2::Tag* v2 = file.ID3v2Tag();
      TagLib::ID3v1::Tag* v1 = file.ID3v1Tag();
      if (v2) benchmark::DoNotOptimize(v2->title());
      if (v1) benchmark::DoNotOptimize(v1->title());
      if (file.audioProperties()) seconds += file.audioProperties()->lengthInSeconds();
    }
  }
  if (seconds == 0) state.SkipWithError("no stream was read");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
void BM_ReadTagLib(benchmark::State& state) { ReadTagLib(state, Workspace::Get().ReadFiles()); }
void BM_ReadTagLib8Bit(benchmark::State& state) { ReadTagLib(state, Workspace::Get().EightBitReadFiles()); }
BENCHMARK(BM_ReadTagLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTagLib8Bit)->Unit(benchmark::kMillisecond);
#endif

// ------------------------------------------------------------------ rewriting

// Each iteration handles every file once and ends with sync(), so that the
// writes of one iteration reach the disk before the next begins and no
// benchmark pays for another's. Only the cache-only copy leaves that sync
// out of its time: it measures a copy that is done before its data are on disk.
void FinishIteration(benchmark::State& state, bool timed) {
  if (!timed) state.PauseTiming();
  ::sync();
  if (!timed) state.ResumeTiming();
}

void SetProcessed(benchmark::State& state, std::size_t files) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files) *
                          static_cast<std::int64_t>(RewriteFileSize));
}

void BM_RewriteTagV2(benchmark::State& state) {
  const auto& files = Workspace::Get().RewriteFiles();
  // The benchmark's own journal, as a program keeps one.
  static vorel::platform::Journal journal(vorel::platform::OwnJournalFolder());
  const vorel::tags::TagWriteContext writes{{}, &journal};
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (const std::string& path : files) {
      TagV2 tag;
      (void)ReadTagV2(tag, path, {});
      SetTagText(tag, SlotTitle, "Rewritten title, round " + std::to_string(round));
      if (const vorel::Result<void> written = WriteTagV2(tag, path, writes); !written) {
        state.SkipWithError(("cannot write " + path + ": " + written.error().Text()).c_str());
        return;
      }
    }
    FinishIteration(state, true);
  }
  SetProcessed(state, files.size());
}

enum class CopyKind {
  CacheOnly,  // like cp: done when the data are in the page cache
  SyncAtEnd,  // the same copy, the batch's data flushed to disk at its end
  FsyncEach,  // every copy made durable with fsync before the next, as the rewrite does
};

// A plain copy of a file into a new file beside it, through one buffer.
// The copy is always a new file: ext4 flushes a file truncated over old
// data when it is closed, which would turn the page-cache copy into a
// synced one.
bool CopyFile(const std::string& from, const std::string& to, bool durable) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  static std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  if (durable && ::fsync(out) != 0) ok = false;
  ::close(in);
  return ::close(out) == 0 && ok;
}

// Removes the copies of the last iteration and puts the removal on disk,
// outside the time.
void RemoveCopies(const std::vector<std::string>& files) {
  for (const std::string& path : files) ::unlink((path + ".copy").c_str());
  ::sync();
}

void CopyBenchmark(benchmark::State& state, CopyKind kind) {
  const auto& files = Workspace::Get().RewriteFiles();
  RemoveCopies(files);
  for (auto _ : state) {
    state.PauseTiming();
    RemoveCopies(files);
    state.ResumeTiming();
    for (const std::string& path : files) {
      if (!CopyFile(path, path + ".copy", kind == CopyKind::FsyncEach)) {
        state.SkipWithError(("cannot copy " + path).c_str());
        return;
      }
    }
    FinishIteration(state, kind != CopyKind::CacheOnly);
  }
  RemoveCopies(files);
  SetProcessed(state, files.size());
}

void BM_PlainCopy(benchmark::State& state) { CopyBenchmark(state, CopyKind::CacheOnly); }
void BM_PlainCopySynced(benchmark::State& state) { CopyBenchmark(state, CopyKind::SyncAtEnd); }
void BM_CopyWithFsync(benchmark::State& state) { CopyBenchmark(state, CopyKind::FsyncEach); }

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RewriteTagV2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainCopySynced)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CopyWithFsync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ------------------------------------------------------------------ summary

// Remembers the real time per iteration of every benchmark for the summary.
class SummaryReporter : public vorel::bench::CheckedReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
        seconds_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    CheckedReporter::ReportRuns(runs);
  }

  void Summary() const {
    auto find = [&](const char* name) {
      auto it = seconds_.find(name);
      return it == seconds_.end() ? 0.0 : it->second;
    };
    std::printf("\nSummary\n");
    for (const char* kind : {"", "8Bit"}) {
      const double vorel = find(("BM_ReadVorel" + std::string(kind)).c_str());
      const double taglib = find(("BM_ReadTagLib" + std::string(kind)).c_str());
      if (vorel <= 0) continue;
      std::printf("read %d files (both tags and the stream, %s texts): vorel %.0f files/s",
                  ReadFileCount, *kind ? "8-bit 1251/1252" : "ASCII", ReadFileCount / vorel);
      if (taglib > 0) {
        std::printf(", TagLib %.0f files/s, ratio %.2fx (target >= 3x)", ReadFileCount / taglib,
                    taglib / vorel);
      }
      std::printf("\n");
    }
    const double rewrite = find("BM_RewriteTagV2");
    struct Reference {
      const char* name;
      const char* label;
    };
    const Reference references[] = {
        {"BM_PlainCopy", "plain copy into new files, page cache only"},
        {"BM_PlainCopySynced", "plain copy into new files, synced at the end"},
        {"BM_CopyWithFsync", "copy into new files with fsync per file"},
    };
    if (rewrite > 0) {
      std::printf("rewrite the ID3v2 tag of %d files of 5 MB: %.0f ms (target <= 1.3x the copy)\n",
                  RewriteFileCount, rewrite * 1000);
      for (const Reference& ref : references) {
        const double copy = find(ref.name);
        if (copy > 0) {
          std::printf("  against %s: %.0f ms, ratio %.2fx\n", ref.label, copy * 1000,
                      rewrite / copy);
        }
      }
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  const int status = vorel::bench::RunChecked(reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return status;
}
