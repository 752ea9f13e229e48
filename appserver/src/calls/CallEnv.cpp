/*
 * Implements the argument readers shared by every call and CallEnv's session and packet rules. Arg
 * checks bounds, and TextArg and IntArg build on it, so a missing or mistyped argument becomes an
 * Error that names its one-based position. OpenSession looks the caller's token up in the session
 * store and records the result in the call's stats. Unpack and PackFor inflate incoming packets
 * and compress replies by the flag each session remembers.
 */
#include "calls/CallEnv.h"

#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/formats/PacketZip.h"

namespace sw::appserver {

const Variant& Arg(const std::vector<Variant>& args, std::size_t i) {
  // Positions in messages are one-based: asking for index 2 of a two-element vector reports the
  // 3rd argument.
  if (i >= args.size()) throw Error("@调用参数不足: 需要第 " + IntToStr(i + 1) + " 个参数。");
  return args[i];
}

std::string TextArg(const std::vector<Variant>& args, std::size_t i) {
  const Variant& v = Arg(args, i);
  if (v.IsBlank()) return {};
  if (v.IsArray() || v.IsBytes()) throw Error("@第 " + IntToStr(i + 1) + " 个参数应为文本。");
  return v.ToString();
}

std::int32_t IntArg(const std::vector<Variant>& args, std::size_t i) {
  const Variant& v = Arg(args, i);
  try {
    return v.ToInt32();
  } catch (const Error&) {
    throw Error("@第 " + IntToStr(i + 1) + " 个参数应为整数。");
  }
}

Session CallEnv::OpenSession(DbConnection& db, const std::string& loginId, CallStats& stats) {
  auto found = sessions_.Find(db, loginId);
  if (!found) {
    stats.session = loginId;
    throw Error(kSessionInvalid);
  }
  stats.session = IntToStr(found->loginId);
  stats.sessionOpen = true;
  return std::move(*found);
}

Variant CallEnv::Unpack(const Variant& packet, bool& zipped) const {
  zipped = false;
  if (packet.IsBlank()) return packet;
  if (!packet.IsBytes()) throw Error("@数据包格式错误: 应为字节数组。");
  // If inflating fails and the packet has at most 8 bytes, the error is swallowed and the bytes
  // are returned unchanged with zipped still false.
  if (LooksZipped(packet)) {
    try {
      Variant out = DecompressPacket(packet, options_.maxPacket);
      zipped = true;
      return out;
    } catch (const Error& e) {
      // A class description may begin with bytes that look like a zlib header; a real zlib stream that
      // fails (truncated, corrupt, too large) is refused.
      if (packet.AsBytes().bytes.size() > 8) throw Error(std::string("@数据包解压错误: ") + e.what());
    }
  }
  return packet;
}

Variant CallEnv::PackFor(const Session& session, const Variant& packet) {
  return sessions_.ZipReplies(session.loginId) ? CompressPacket(packet) : packet;
}

}  // namespace sw::appserver
