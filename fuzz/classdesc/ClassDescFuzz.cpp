// Feeds arbitrary bytes to the class-description reader, which the server runs on the description every
// search, read and save carries, and the client on every description it is sent. sw::Error is the expected
// outcome of most inputs; any other exception, a crash or a sanitizer report is a finding. A description that
// loads is written and read again and must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sw/core/Error.h"
#include "sw/data/USysDict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sw::Variant packet = sw::Variant::Bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  for (bool full : {false, true}) {
    sw::TSysClassDesc desc;
    try {
      desc.LoadFromVariant(packet, full);
    } catch (const sw::Error&) {
      continue;
    }
    sw::Variant saved;
    try {
      saved = desc.SaveToVariant(full);
    } catch (const sw::Error&) {
      continue;  // a value the format cannot hold (text that does not convert back)
    }
    sw::TSysClassDesc again;
    again.LoadFromVariant(saved, full);  // what was written must read back
    if (again.SaveToVariant(full) != saved) std::abort();
  }
  return 0;
}
