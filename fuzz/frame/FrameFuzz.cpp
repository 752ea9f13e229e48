// Feeds arbitrary bytes to the frame decoder the server runs on every call it receives: the length prefix,
// the call and reply payloads and a lone variant. sw::Error is the expected outcome of most inputs; any other
// exception, a crash or a sanitizer report is a finding. A payload that decodes must encode back to the same
// bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sw/core/Error.h"
#include "sw/dispatch/Wire.h"

namespace {

template <class Frame, class Decode, class Encode>
void RoundTrip(std::string_view payload, Decode decode, Encode encode) {
  Frame frame;
  try {
    frame = decode(payload);
  } catch (const sw::Error&) {
    return;
  }
  // What decodes is canonical: encoding it gives the bytes back (a double's NaN keeps its bits too).
  if (encode(frame) != payload) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size >= sw::kFrameHeaderSize) {
    std::uint8_t header[sw::kFrameHeaderSize];
    for (std::size_t i = 0; i < sw::kFrameHeaderSize; ++i) header[i] = data[i];
    try {
      const std::uint32_t length = sw::ParseFrameHeader(header, 64u * 1024u);
      if (length == 0 || length > 64u * 1024u) std::abort();
    } catch (const sw::Error&) {
    }
  }
  // The whole input as a payload, and what follows a length prefix as one.
  for (std::string_view payload : {bytes, bytes.substr(std::min(size, sw::kFrameHeaderSize))}) {
    RoundTrip<sw::CallFrame>(
        payload, [](std::string_view p) { return sw::DecodeCall(p); },
        [](const sw::CallFrame& f) { return sw::EncodeCall(f); });
    RoundTrip<sw::ReplyFrame>(
        payload, [](std::string_view p) { return sw::DecodeReply(p); },
        [](const sw::ReplyFrame& f) { return sw::EncodeReply(f); });
    try {
      sw::DecodeVariant(payload);
    } catch (const sw::Error&) {
    }
  }
  return 0;
}
