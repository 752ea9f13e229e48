// Login and sessions: the host calls Login and Logout, the connection probes, and the workflow status (the
// one call that carries a user id instead of a login id).
#include "calls/CallEnv.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/server/CallNumbers.h"

namespace sw::appserver {

void AddSessionCalls(CallTable& table, CallEnv& env) {
  table.Add({kIcommObject, kCallLogin, "Login",
             [&env](CallContext& ctx, std::vector<Variant>& args, CallStats& s) {
               const std::string code = TextArg(args, 0);
               const std::string password = TextArg(args, 1);
               std::string position = args.size() > 2 ? TextArg(args, 2) : std::string();
               if (Trim(position).empty()) position = ctx.peer.substr(0, ctx.peer.rfind(':'));
               auto db = env.Pool().Acquire();
               const Session se = env.Sessions().Login(*db, code, password, position);
               s.session = IntToStr(se.loginId);
               s.rows = 1;
               return Variant::Array({Variant(IntToStr(se.loginId)), Variant(se.userId), Variant(se.userCode),
                                      Variant(se.userName), Variant(se.orgCode), Variant(se.orgName),
                                      Variant(se.orgType)});
             },
             CallFailure::Raise});

  table.Add({kIcommObject, kCallLogout, "Logout",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               s.session = TextArg(args, 0);
               const auto id = ParseLoginId(s.session);
               auto db = env.Pool().Acquire();
               s.rows = id && env.Sessions().Logout(*db, *id) ? 1 : 0;
               return Variant(static_cast<std::int32_t>(s.rows));
             },
             CallFailure::FixedReply, Variant(std::int32_t{0})});

  auto probe = [](CallContext&, std::vector<Variant>&, CallStats&) { return Variant(std::int16_t{1}); };
  table.Add({kIcommObject, rcCheckConnection, "CheckConnection", probe, CallFailure::Unlogged});
  table.Add(
      {kIGeneralObject, rcCheckGeneralConnection, "CheckGeneralConnection", probe, CallFailure::Unlogged});

  table.Add({kIcommObject, rcGetWflStatus, "GetWflStatus",
             [](CallContext&, std::vector<Variant>& args, CallStats& s) {
               // No workflow is defined in this system: no status data for any function. The call carries
               // the user id rather than a login id, so there is no session to check.
               Arg(args, 9);
               s.session = "user:" + TextArg(args, 0);
               args[1] = Variant(std::string());
               args[8] = Variant();
               args[9] = Variant(std::string());
               return Variant(std::int32_t{0});
             },
             CallFailure::FixedReply, Variant(std::int32_t{0})});
}

}  // namespace sw::appserver
