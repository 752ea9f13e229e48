/*
 * Holds the process-wide message sink switch and the two stock sinks. The current sink is an
 * atomic pointer, and null stands for the stderr sink, so boxes can be shown before any sink is
 * set. Both stock sinks decide from the button bits alone whether a box asks for a choice.
 */
#include "sw/core/MessageSink.h"

#include <atomic>
#include <iostream>

namespace sw {
namespace {

// SetMessageSink exchanges this pointer and hands back the previous one, which ScopedMessageSink
// puts back.
std::atomic<MessageSink*> g_sink{nullptr};

// A function-local static is built on first use, so it exists whenever a box is shown with no sink
// set.
StderrMessageSink& DefaultSink() {
  static StderrMessageSink sink;
  return sink;
}

// The icon bits are masked away: kOkCancel (1) and kYesNo (4) count as choices, while kIconStop
// with kOk (0x10) does not.
bool OffersChoice(int flags) {
  return (flags & mb::kButtonMask) != mb::kOk;
}

}  // namespace

const char* MessageKindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::Question:
      return "question";
    case MessageKind::Information:
      return "information";
    case MessageKind::Error:
      return "error";
    case MessageKind::Warning:
      return "warning";
    case MessageKind::Prompt:
      return "prompt";
    case MessageKind::Plain:
      return "plain";
  }
  // Reached only for a value outside the enum.
  return "plain";
}

// Only the icon bits decide. kYesNo alone (0x04) gives Plain, any flags with kIconQuestion (0x20)
// give Question, and Prompt never comes from flags.
MessageKind KindOfFlags(int flags) {
  switch (flags & mb::kIconMask) {
    case mb::kIconQuestion:
      return MessageKind::Question;
    case mb::kIconStop:
      return MessageKind::Error;
    case mb::kIconExclamation:
      return MessageKind::Warning;
    case mb::kIconInformation:
      return MessageKind::Information;
    default:
      return MessageKind::Plain;
  }
}

MessageSink& CurrentMessageSink() {
  MessageSink* sink = g_sink.load();
  return sink ? *sink : DefaultSink();
}

MessageSink* SetMessageSink(MessageSink* sink) {
  return g_sink.exchange(sink);
}

int ShowCaptionedBox(MessageKind kind, std::string_view text, int flags) {
  return CurrentMessageSink().ShowBox(
      MessageBoxRequest{kind, std::string(kMessageCaption), std::string(text), flags});
}

int StderrMessageSink::ShowBox(const MessageBoxRequest& box) {
  std::cerr << "[" << MessageKindName(box.kind) << "] " << box.caption << ": " << box.text << '\n';
  // Every choice gets kNo, even on an OK/Cancel box.
  return OffersChoice(box.flags) ? id::kNo : id::kOk;
}

void StderrMessageSink::Beep() {
  std::cerr << '\a' << std::flush;
}

void StderrMessageSink::ShowMessage(const std::string& text) {
  std::cerr << text << '\n';
}

// Each box is recorded before it is answered, so Boxes() lists single-OK boxes too; only boxes
// with a choice use up scripted answers.
int RecordingMessageSink::ShowBox(const MessageBoxRequest& box) {
  boxes_.push_back(box);
  if (!OffersChoice(box.flags)) return id::kOk;
  if (answers_.empty()) return defaultAnswer_;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

// The default answer stays as set.
void RecordingMessageSink::Clear() {
  boxes_.clear();
  messages_.clear();
  answers_.clear();
  beeps_ = 0;
}

}  // namespace sw
