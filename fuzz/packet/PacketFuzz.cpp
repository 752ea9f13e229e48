// Feeds arbitrary bytes to the readers of data and delta packets, which the server runs on every packet a
// client sends (a save's delta, a description) and the client on every reply. sw::Error is the expected
// outcome of most inputs; any other exception, a crash or a sanitizer report is a finding. What is read is
// read to the last value.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sw/core/Error.h"
#include "sw/dataset/Packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    sw::PacketReader packet(bytes);
    for (std::size_t row = 0; row < packet.RowCount(); ++row)
      for (std::size_t field = 0; field < packet.Fields().size(); ++field) {
        (void)packet.IsNull(row, field);
        (void)packet.Value(row, field);
      }
    if (!packet.Fields().empty()) (void)packet.FieldIndex(packet.Fields().front().Name);
  } catch (const sw::Error&) {
  }
  try {
    sw::DeltaReader delta(bytes);
    for (std::size_t change = 0; change < delta.Count(); ++change) {
      (void)delta.Kind(change);
      for (std::size_t field = 0; field < delta.Fields().size(); ++field) {
        (void)delta.OldValue(change, field);
        (void)delta.NewValue(change, field);
        (void)delta.Changed(change, field);
      }
    }
  } catch (const sw::Error&) {
  }
  return 0;
}
