// Expectations about what the forms left outside themselves: a file they wrote, and the last line of the
// server's operation log.
#include <filesystem>
#include <system_error>

#include "Steps.h"
#include "sw/core/Error.h"
#include "sw/dataset/Packet.h"
#include "sw/enumbank/EnumBank.h"

namespace sw::host {

namespace {

void File(ScriptContext&, const Words& w) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(w[2], ec)) throw Error("file " + w[2] + " does not exist");
  if (fs::file_size(w[2], ec) == 0 || ec) throw Error("file " + w[2] + " is empty");
}

// The message of the operation-log line the server stored last (class 1017, table tSysOprLog), read with the
// host's login.
void Log(ScriptContext&, const Words& w) {
  const Variant packet = OpenSqlPacket("SELECT Message FROM tSysOprLog ORDER BY LogId DESC LIMIT 1");
  if (packet.IsBlank()) throw Error("the server's operation log is empty");
  PacketReader rows(packet);
  if (rows.RowCount() == 0) throw Error("the server's operation log is empty");
  const int message = rows.FieldIndex("Message");
  if (message < 0) throw Error("the operation log has no Message column");
  const Variant text = rows.Value(0, static_cast<std::size_t>(message));
  Expect("last operation log", text.IsBlank() ? std::string() : text.ToString(), w[2]);
}

}  // namespace

std::vector<StepDef> OutcomeSteps() {
  return {
      {"expect file", 3, "expect file PATH", File},
      {"expect log", 3, "expect log TEXT", Log},
  };
}

}  // namespace sw::host
