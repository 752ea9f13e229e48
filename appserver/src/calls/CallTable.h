#pragma once
// The table of the server's calls. Each file of calls/ adds the calls of one theme to the table through its
// Add...Calls function (listed in kCallGroups); AppServer::Register hands every entry to the dispatcher,
// wrapped so that the call is timed, logged and its failure answered the way the entry says.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sw/core/Variant.h"
#include "sw/dispatch/Dispatcher.h"

namespace sw::appserver {

class CallEnv;

// What one call writes to its log line.
struct CallStats {
  std::string session;  // the session number of the caller ("" before it is known)
  const char* name = "";
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::int64_t rows = 0;
  std::string error;
  std::string detail;        // written after the error (why a login was refused, for instance)
  bool sessionOpen = false;  // the call carried the token of an open session
};

// How a call answers when its body raises an error.
enum class CallFailure : std::uint8_t {
  TextReply,   // the error text is the reply
  FixedReply,  // the entry's failure value is the reply, and `onError` fills the by-reference outputs
  Raise,       // the error travels to the client as an error frame
  Unlogged,    // a probe: no log line, errors travel as error frames
};

using CallBody = std::function<Variant(CallContext&, std::vector<Variant>&, CallStats&)>;
using CallErrorOut = std::function<void(std::vector<Variant>& args, const std::string& error)>;

struct CallDef {
  CallDef(std::string_view object, std::int32_t number, const char* name, CallBody body,
          CallFailure failure = CallFailure::TextReply, Variant failureReply = {}, CallErrorOut onError = {})
      : object(object),
        number(number),
        name(name),
        body(std::move(body)),
        failure(failure),
        failureReply(std::move(failureReply)),
        onError(std::move(onError)) {}
  std::string_view object;
  std::int32_t number = 0;
  const char* name = "";
  CallBody body;
  CallFailure failure = CallFailure::TextReply;
  Variant failureReply;  // FixedReply
  CallErrorOut onError;  // FixedReply; may be empty
};

class CallTable {
 public:
  void Add(CallDef def) { calls_.push_back(std::move(def)); }
  const std::vector<CallDef>& Calls() const { return calls_; }

 private:
  std::vector<CallDef> calls_;
};

// The call groups, one per file of calls/.
void AddSessionCalls(CallTable& table, CallEnv& env);     // SessionCalls.cpp: login, logout, probes
void AddClassDataCalls(CallTable& table, CallEnv& env);   // ClassDataCalls.cpp: class data and searches
void AddSqlCalls(CallTable& table, CallEnv& env);         // SqlCalls.cpp: SQL and queries
void AddLogCalls(CallTable& table, CallEnv& env);         // LogCalls.cpp: logs and print counts
void AddQueryTableCalls(CallTable& table, CallEnv& env);  // QueryTableCalls.cpp: query tables

inline constexpr void (*kCallGroups[])(CallTable&, CallEnv&) = {
    AddSessionCalls, AddClassDataCalls, AddSqlCalls, AddLogCalls, AddQueryTableCalls,
};

// Arguments as the calls read them; a missing or mistyped argument raises sw::Error with a clear text.
const Variant& Arg(const std::vector<Variant>& args, std::size_t i);
std::string TextArg(const std::vector<Variant>& args, std::size_t i);
std::int32_t IntArg(const std::vector<Variant>& args, std::size_t i);

}  // namespace sw::appserver
