/*
 * Defines two commands that read all of standard input, wrap it as a bytes Variant, pass it
 * through CompressPacket or DecompressPacket, and write the resulting bytes to standard output.
 * Both share one filter that refuses any argument with the usage exit code before touching input.
 * Command objects at namespace scope tie each name, usage text and description to its handler.
 */
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

#include "Cli.h"
#include "sw/formats/PacketZip.h"

namespace {

// Both commands filter standard input to standard output, as bytes.
int RunPacketFilter(sw::cli::CliContext& ctx, const char* name,
                    sw::Variant (*transform)(const sw::Variant&)) {
  if (!ctx.args.empty()) {
    ctx.err << "usage: staffwatch-cli " << name << " < IN > OUT\n";
    return sw::cli::kExitUsage;
  }
  // Reads to end of stream, holding the whole input in memory; empty input yields empty bytes.
  const std::string input{std::istreambuf_iterator<char>(ctx.in), std::istreambuf_iterator<char>()};
  const sw::Variant result = transform(sw::Variant::Bytes(std::string_view(input)));
  const std::string bytes = result.BytesAsString();
  ctx.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ctx.out.flush();
  return sw::cli::kExitOk;
}

// These adapters give plain function pointers matching the filter's transform parameter.
sw::Variant Compress(const sw::Variant& v) {
  return sw::CompressPacket(v);
}
sw::Variant Decompress(const sw::Variant& v) {
  return sw::DecompressPacket(v);
}

int RunCompress(sw::cli::CliContext& ctx) {
  return RunPacketFilter(ctx, "compress", &Compress);
}
int RunDecompress(sw::cli::CliContext& ctx) {
  return RunPacketFilter(ctx, "decompress", &Decompress);
}

sw::cli::CliCommand regCompress{"compress", "compress < IN > OUT",
                                "writes standard input as a compressed packet (zlib, level 1)", &RunCompress};
sw::cli::CliCommand regDecompress{
    "decompress", "decompress < IN > OUT",
    "inflates a compressed packet from standard input; malformed input is refused", &RunDecompress};

}  // namespace
