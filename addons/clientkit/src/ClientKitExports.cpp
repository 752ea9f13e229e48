// The exported functions of libclientkit.so (C linkage, the signatures of sw/grid/ClientKitApi.h).
#include <string>
#include <type_traits>

#include "ClientKitCalls.h"
#include "sw/grid/ClientKitApi.h"

namespace {

std::string Text(const char* s) {
  // A null pointer from the C caller is treated as an empty text.
  return s != nullptr ? std::string(s) : std::string();
}

void Answer(const std::string& text, ClientKitTextSink sink, void* context) {
  // The pointer passed to the sink is valid only during the sink call, because `text` belongs to
  // the caller of Answer. With no sink the answer is dropped.
  if (sink != nullptr) sink(context, text.c_str(), text.size());
}

}  // namespace

#define SW_CLIENTKIT_EXPORT extern "C" __attribute__((visibility("default")))

SW_CLIENTKIT_EXPORT int ShowFrmWhere(sw::TSysClassEntity* entity, const char* text, ClientKitTextSink sink,
                                     void* context, int* mode) {
  std::string condition = Text(text);
  int ignored = 0;
  // A null `mode` still lets the dialog run; the mode is then written to a local and discarded.
  const int result = sw::clientkit::ShowWhere(entity, condition, mode != nullptr ? *mode : ignored);
  // Only an accepted dialog hands the condition back; on cancel or -1 the sink is not called.
  if (result > 0) Answer(condition, sink, context);
  return result;
}

SW_CLIENTKIT_EXPORT int ExplainWhere(sw::TSysClassEntity* entity, const char* text, ClientKitTextSink sink,
                                     void* context) {
  const std::string in = Text(text);
  std::string condition = in;
  const int result = sw::clientkit::Explain(entity, condition);
  // The sink is called only when explanation changed the text. A blank input left as it was, or a
  // failure, sends nothing.
  if (result >= 0 && condition != in) Answer(condition, sink, context);
  return result;
}

// The signatures above are those of the contract; a mismatch fails the build here.
static_assert(std::is_same_v<decltype(&ShowFrmWhere), TShowFrmWhere>);
static_assert(std::is_same_v<decltype(&ExplainWhere), TExplainWhere>);
