#pragma once
// The compound file (structured storage, version 3: 512-byte sectors) that holds an Excel 97-2003 workbook:
// a root storage with one stream, written straight to the file as it is produced.
//
// The stream is written in runs of whole sectors, in any order; Finish chains the runs in the order the
// stream needs (the workbook's sheets are written while their rows are read, its globals, which must come
// first in the stream, only afterwards). The sector allocation table may take any number of sectors: beyond
// the 109 that the header lists, further ones are chained through DIFAT sectors, so streams of any size the
// format can hold are written correctly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sw/dispatch/Wire.h"

namespace sw::gridkit {

// Little-endian writers shared by the compound file and the workbook records inside it.
inline void U8(std::string& out, std::uint8_t v) {
  out.push_back(static_cast<char>(v));
}
inline void U16(std::string& out, std::uint16_t v) {
  AppendLittleEndian(out, v);
}
inline void U32(std::string& out, std::uint32_t v) {
  AppendLittleEndian(out, v);
}

class SaveFile;

class CompoundFileWriter {
 public:
  // Reserves the header's place at the start of the file (it is written by Finish).
  explicit CompoundFileWriter(SaveFile& file);

  // Starts a run; the bytes written until EndRun are a part of the stream.
  void BeginRun();
  void Write(std::string_view bytes);
  // Pads the run with zero bytes to whole sectors; returns its number (0, 1, ...) and its padded size.
  std::size_t EndRun(std::uint64_t* paddedBytes = nullptr);

  // Writes the directory (the root and the stream `streamName`, at most 31 ASCII characters), the allocation
  // tables and the header; the stream is the runs in `order`. A stream shorter than 4096 bytes gets zero
  // sectors at its end, so that it lives in regular sectors and no mini stream is needed.
  void Finish(std::string_view streamName, const std::vector<std::size_t>& order);

 private:
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t sectors = 0;
  };
  SaveFile& file_;
  std::vector<Run> runs_;
  std::uint32_t sectorsWritten_ = 0;
  std::uint64_t runBytes_ = 0;
};

}  // namespace sw::gridkit
