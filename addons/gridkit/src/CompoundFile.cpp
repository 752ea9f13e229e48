#include "CompoundFile.h"

#include <string>

#include "SaveFile.h"
#include "sw/core/Error.h"
#include "sw/dispatch/Wire.h"

namespace sw::gridkit {

namespace {

constexpr std::size_t kSector = 512;
constexpr std::uint32_t kIdsPerSector = kSector / 4;       // 128 sector ids in a FAT sector
constexpr std::uint32_t kHeaderDifat = 109;                // FAT sectors the header lists itself
constexpr std::uint32_t kIdsPerDifat = kIdsPerSector - 1;  // the last id chains to the next DIFAT sector
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kMaxSectors = 0x7FFFFFFFu / kSector;  // streams stay below 2 GiB
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// One 128-byte directory entry; an empty name makes an unused entry.
void DirectoryEntry(std::string& out, std::string_view name, std::uint8_t type, std::uint32_t child,
                    std::uint32_t start, std::uint32_t size) {
  const std::size_t begin = out.size();
  for (char ch : name) U16(out, static_cast<unsigned char>(ch));
  out.resize(begin + 64, '\0');
  U16(out, name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
  U8(out, type);
  U8(out, 1);           // black: a tree of one node below the root is trivially balanced
  U32(out, kNoStream);  // left sibling
  U32(out, kNoStream);  // right sibling
  U32(out, child);
  out.append(16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and modification times
  U32(out, start);
  U32(out, size);
  U32(out, 0);  // high part of the size (version 3)
}

}  // namespace

CompoundFileWriter::CompoundFileWriter(SaveFile& file) : file_(file) {
  file_.Write(std::string(kSector, '\0'));
}

void CompoundFileWriter::BeginRun() {
  runBytes_ = 0;
}

void CompoundFileWriter::Write(std::string_view bytes) {
  runBytes_ += bytes.size();
  if (sectorsWritten_ + runBytes_ / kSector >= kMaxSectors)
    throw Error("The workbook is too large for an .xls file");
  file_.Write(bytes);
}

std::size_t CompoundFileWriter::EndRun(std::uint64_t* paddedBytes) {
  const auto sectors = static_cast<std::uint32_t>((runBytes_ + kSector - 1) / kSector);
  const std::uint64_t padded = static_cast<std::uint64_t>(sectors) * kSector;
  file_.Write(std::string(padded - runBytes_, '\0'));
  runs_.push_back({sectorsWritten_, sectors});
  sectorsWritten_ += sectors;
  if (paddedBytes != nullptr) *paddedBytes = padded;
  return runs_.size() - 1;
}

void CompoundFileWriter::Finish(std::string_view streamName, const std::vector<std::size_t>& order) {
  if (streamName.empty() || streamName.size() > 31) throw Error("Compound file stream name is not valid");
  // The stream's sectors in stream order, then zero sectors up to the mini stream cutoff.
  std::vector<std::uint32_t> chain;
  for (std::size_t r : order)
    for (std::uint32_t k = 0; k < runs_.at(r).sectors; ++k) chain.push_back(runs_[r].first + k);
  while (chain.size() * kSector < kMiniStreamCutoff) {
    file_.Write(std::string(kSector, '\0'));
    chain.push_back(sectorsWritten_++);
  }
  const std::uint32_t dataSectors = sectorsWritten_;
  const auto size = static_cast<std::uint32_t>(chain.size() * kSector);

  // FAT sectors f and DIFAT sectors d must cover every sector: data, the directory sector and themselves.
  std::uint32_t fat = 1, difat = 0;
  while (fat * kIdsPerSector < dataSectors + 1 + fat + difat) {
    ++fat;
    difat = fat > kHeaderDifat ? (fat - kHeaderDifat + kIdsPerDifat - 1) / kIdsPerDifat : 0;
  }
  const std::uint32_t dirSector = dataSectors;
  const std::uint32_t firstFat = dirSector + 1;
  const std::uint32_t firstDifat = firstFat + fat;
  const std::uint32_t sectors = firstDifat + difat;

  std::string out;
  // Directory: the root storage, the stream, two unused entries.
  DirectoryEntry(out, "Root Entry", 5, 1, kEndOfChain, 0);
  DirectoryEntry(out, streamName, 2, kNoStream, chain.empty() ? kEndOfChain : chain.front(), size);
  DirectoryEntry(out, {}, 0, kNoStream, 0, 0);
  DirectoryEntry(out, {}, 0, kNoStream, 0, 0);

  // FAT: the stream's chain, the directory's end, the FAT and DIFAT sectors marked, the rest free.
  std::vector<std::uint32_t> table(static_cast<std::size_t>(fat) * kIdsPerSector, kFreeSect);
  for (std::size_t i = 0; i < chain.size(); ++i)
    table[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
  table[dirSector] = kEndOfChain;
  for (std::uint32_t i = firstFat; i < firstDifat; ++i) table[i] = kFatSect;
  for (std::uint32_t i = firstDifat; i < sectors; ++i) table[i] = kDifSect;
  out.reserve(out.size() + table.size() * 4 + static_cast<std::size_t>(difat) * kSector);
  for (std::uint32_t v : table) U32(out, v);

  // DIFAT sectors: the FAT sectors after the first 109, 127 per sector, each sector chaining to the next.
  for (std::uint32_t d = 0; d < difat; ++d) {
    for (std::uint32_t k = 0; k < kIdsPerDifat; ++k) {
      const std::uint32_t index = kHeaderDifat + d * kIdsPerDifat + k;
      U32(out, index < fat ? firstFat + index : kFreeSect);
    }
    U32(out, d + 1 < difat ? firstDifat + d + 1 : kEndOfChain);
  }
  file_.Write(out);

  // Header.
  out.clear();
  out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.append(16, '\0');  // class id
  U16(out, 0x003E);      // minor version
  U16(out, 0x0003);      // major version 3: 512-byte sectors
  U16(out, 0xFFFE);      // little-endian
  U16(out, 9);           // sector size 2^9
  U16(out, 6);           // mini sector size 2^6
  out.append(6, '\0');
  U32(out, 0);  // directory sectors (always 0 in version 3)
  U32(out, fat);
  U32(out, dirSector);
  U32(out, 0);  // transaction signature
  U32(out, kMiniStreamCutoff);
  U32(out, kEndOfChain);  // no mini FAT
  U32(out, 0);
  U32(out, difat > 0 ? firstDifat : kEndOfChain);
  U32(out, difat);
  for (std::uint32_t i = 0; i < kHeaderDifat; ++i) U32(out, i < fat ? firstFat + i : kFreeSect);
  file_.WriteAt(0, out);
}

}  // namespace sw::gridkit
