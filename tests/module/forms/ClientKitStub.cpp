// A stand-in for the clientkit add-on in the list form tests, loaded by file name. The test steers it through
// the environment:
//   SW_CK_DIALOG   the condition the dialog returns (result 1, mode 1); unset: the dialog is cancelled (-1);
//   SW_CK_EXPLAIN  "-1": the explanation is refused; else the explanation is "(" + the text + ")".
#include <cstdlib>
#include <cstring>
#include <string>

#include "sw/grid/ClientKitApi.h"

extern "C" {

__attribute__((visibility("default"))) int ShowFrmWhere(sw::TSysClassEntity*, const char*,
                                                        ClientKitTextSink sink, void* context, int* mode) {
  const char* reply = std::getenv("SW_CK_DIALOG");
  if (reply == nullptr) return -1;
  sink(context, reply, std::strlen(reply));
  if (mode != nullptr) *mode = 1;
  return 1;
}

__attribute__((visibility("default"))) int ExplainWhere(sw::TSysClassEntity*, const char* text,
                                                        ClientKitTextSink sink, void* context) {
  const char* refuse = std::getenv("SW_CK_EXPLAIN");
  if (refuse != nullptr && std::strcmp(refuse, "-1") == 0) return -1;
  const std::string out = "(" + std::string(text != nullptr ? text : "") + ")";
  sink(context, out.c_str(), out.size());
  return 1;
}
}
