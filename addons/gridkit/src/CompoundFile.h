#pragma once
// The compound file (structured storage, version 3: 512-byte sectors) that holds an Excel 97-2003 workbook:
// a root storage with one stream. The sector allocation table may take any number of sectors: beyond the 109
// that the header lists, further ones are chained through DIFAT sectors, so streams of any size that fits in
// the format are written correctly.
#include <string>
#include <string_view>

namespace sw::gridkit {

// The whole compound file holding `stream` under `streamName` (at most 31 ASCII characters). A stream
// shorter than 4096 bytes is padded with zero bytes to that size, so that it lives in regular sectors and no
// mini stream is needed.
std::string CompoundFileWithStream(std::string_view streamName, std::string stream);

}  // namespace sw::gridkit
