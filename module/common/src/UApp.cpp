/*
 * Gives the application object its user-facing helpers: message boxes of fixed kinds and icons, a
 * yes/no confirmation, date and time checks, packet compression and an append-only network error
 * log. The Show* helpers go through Show to ShowCaptionedBox. Confirm instead asks the current
 * message sink directly and compares the answer with the yes id. Both log writers swallow every
 * exception, so failing to record an error never adds a second failure for the caller.
 */
#include "sw/common/UApp.h"

#include <fstream>

#include "sw/common/USystem.h"
#include "sw/core/CodePage.h"
#include "sw/core/Format.h"
#include "sw/formats/PacketZip.h"

namespace sw {

void TUApp::Show(MessageKind kind, std::string_view text, int flags) const {
  ShowCaptionedBox(kind, text, flags);
}

int TUApp::MsgBox(std::string_view text, int flags) const {
  // The message kind is derived from the caller's flags by KindOfFlags, so the same flags pick
  // both the buttons and how the box is classed.
  return ShowCaptionedBox(KindOfFlags(flags), text, flags);
}

bool TUApp::Confirm(std::string_view text) const {
  // Any answer other than id::kYes gives false.
  return CurrentMessageSink().ShowBox(MessageBoxRequest{MessageKind::Question, std::string(kMessageCaption),
                                                        std::string(text), mb::kYesNo | mb::kIconQuestion}) ==
         id::kYes;
}

void TUApp::ShowInfo(std::string_view text) const {
  Show(MessageKind::Information, text, mb::kOk | mb::kIconInformation);
}

void TUApp::ShowError(std::string_view text) const {
  Show(MessageKind::Error, text, mb::kOk | mb::kIconStop);
}

void TUApp::ShowWarning(std::string_view text) const {
  Show(MessageKind::Warning, text, mb::kOk | mb::kIconExclamation);
}

void TUApp::ShowPrompt(std::string_view text) const {
  Show(MessageKind::Prompt, text, mb::kOk | mb::kIconInformation);
}

bool TUApp::IsDate(std::string_view text) const {
  return sw::IsDate(text);
}

bool TUApp::IsTime(std::string_view text) const {
  return sw::IsTime(text);
}

Variant TUApp::CompressPacket(const Variant& packet) const {
  return sw::CompressPacket(packet);
}

Variant TUApp::DecompressPacket(const Variant& packet) const {
  return sw::DecompressPacket(packet);
}

void TUApp::WriteNetErrLog(std::string_view loginNo, std::string_view location,
                           std::string_view reason) const {
  try {
    // The current time is taken here; WriteNetErrLogAt takes the time as a parameter, so a record
    // can also be written for a given moment.
    WriteNetErrLogAt(loginNo, location, reason, Now());
  } catch (...) {
    // A log of last resort never fails its caller.
  }
}

void TUApp::WriteNetErrLogAt(std::string_view loginNo, std::string_view location, std::string_view reason,
                             TDateTime when) const {
  try {
    std::string record;
    record.append("登录号：").append(loginNo).append("\r\n");
    record.append("时间：").append(FormatDateTime("YYYY-MM-DD HH:MM:SS", when)).append("\r\n");
    record.append("位置：").append(location).append("\r\n");
    // The reason starts on a line of its own after a carriage return.
    record.append("原因：\r").append(reason).append("\r\n");
    // An empty line separates one record from the next in the file.
    record.append("\r\n");
    // The log file sits in the application's directory. Append mode keeps earlier records, and
    // binary mode keeps the \r\n line ends exactly as written.
    const std::string path = TUSystem().GetAppPath() + std::string(kNetErrLogName);
    std::ofstream file(path, std::ios::binary | std::ios::app);
    // A file that cannot be opened drops the record without any report.
    if (!file) return;
    // The record is built as UTF-8 and converted to GBK before writing, so the file's bytes are
    // GBK.
    const std::string bytes = Utf8ToGbk(record);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } catch (...) {
    // A log of last resort never fails its caller.
  }
}

}  // namespace sw
