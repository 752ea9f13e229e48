#include "CompoundFile.h"

#include <cstdint>

#include "sw/core/Error.h"
#include "sw/dispatch/Wire.h"

namespace sw::gridkit {

namespace {

constexpr std::size_t kSector = 512;
constexpr std::uint32_t kIdsPerSector = kSector / 4;       // 128 sector ids in a FAT sector
constexpr std::uint32_t kHeaderDifat = 109;                // FAT sectors the header lists itself
constexpr std::uint32_t kIdsPerDifat = kIdsPerSector - 1;  // the last id chains to the next DIFAT sector
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

void U8(std::string& out, std::uint8_t v) {
  out.push_back(static_cast<char>(v));
}
void U16(std::string& out, std::uint16_t v) {
  AppendLittleEndian(out, v);
}
void U32(std::string& out, std::uint32_t v) {
  AppendLittleEndian(out, v);
}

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

std::string CompoundFileWithStream(std::string_view streamName, std::string stream) {
  if (streamName.empty() || streamName.size() > 31) throw Error("Compound file stream name is not valid");
  if (stream.size() < kMiniStreamCutoff) stream.resize(kMiniStreamCutoff, '\0');
  if (stream.size() > 0x7FFFFFFFu) throw Error("The workbook is too large for an .xls file");
  const auto size = static_cast<std::uint32_t>(stream.size());
  const std::uint32_t dataSectors = (size + kSector - 1) / kSector;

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
  out.reserve(kSector * (1 + static_cast<std::size_t>(sectors)));
  // Header.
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

  // The stream, padded to whole sectors.
  out.append(stream);
  out.append(static_cast<std::size_t>(dataSectors) * kSector - size, '\0');

  // Directory: the root storage, the stream, two unused entries.
  DirectoryEntry(out, "Root Entry", 5, 1, kEndOfChain, 0);
  DirectoryEntry(out, streamName, 2, kNoStream, 0, size);
  DirectoryEntry(out, {}, 0, kNoStream, 0, 0);
  DirectoryEntry(out, {}, 0, kNoStream, 0, 0);

  // FAT: the stream's chain, the directory's end, the FAT and DIFAT sectors marked, the rest free.
  for (std::uint32_t i = 0; i < fat * kIdsPerSector; ++i) {
    std::uint32_t v = kFreeSect;
    if (i < dataSectors)
      v = i + 1 < dataSectors ? i + 1 : kEndOfChain;
    else if (i == dirSector)
      v = kEndOfChain;
    else if (i >= firstFat && i < firstDifat)
      v = kFatSect;
    else if (i >= firstDifat && i < sectors)
      v = kDifSect;
    U32(out, v);
  }

  // DIFAT sectors: the FAT sectors after the first 109, 127 per sector, each sector chaining to the next.
  for (std::uint32_t d = 0; d < difat; ++d) {
    for (std::uint32_t k = 0; k < kIdsPerDifat; ++k) {
      const std::uint32_t index = kHeaderDifat + d * kIdsPerDifat + k;
      U32(out, index < fat ? firstFat + index : kFreeSect);
    }
    U32(out, d + 1 < difat ? firstDifat + d + 1 : kEndOfChain);
  }
  return out;
}

}  // namespace sw::gridkit
