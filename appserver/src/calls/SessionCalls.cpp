// Login and sessions: the host calls Login and Logout, the connection probes, and the workflow status (the
// one call that carries a user id instead of a login id).
#include <chrono>

#include "calls/CallEnv.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"

namespace sw::appserver {
namespace {

// The address of a peer "address:port" (an IPv6 address keeps its colons).
std::string PeerAddress(const std::string& peer) {
  return peer.substr(0, peer.rfind(':'));
}

// The address as written for IPv4, also when it reached an IPv6 socket ("::ffff:10.0.0.7").
std::string PlainAddress(std::string address) {
  constexpr std::string_view mapped = "::ffff:";
  if (address.size() > mapped.size() && LowerCase(address.substr(0, mapped.size())) == mapped &&
      address.find('.') != std::string::npos)
    address.erase(0, mapped.size());
  return address;
}

// The login position: the client's address, unless the client connects from an address trusted to name its
// terminal and names one. A client cannot otherwise claim a position it is not at.
std::string LoginPosition(const AppServerOptions& options, const std::string& address,
                          const std::string& claimed) {
  if (Trim(claimed).empty()) return address;
  const std::string plain = PlainAddress(address);
  for (const std::string& trusted : options.trustedPositionPeers)
    if (PlainAddress(Trim(trusted)) == plain) return claimed;
  return address;
}

}  // namespace

void AddSessionCalls(CallTable& table, CallEnv& env) {
  table.Add({kIcommObject, kCallLogin, "Login",
             [&env](CallContext& ctx, std::vector<Variant>& args, CallStats& s) {
               const std::string code = TextArg(args, 0);
               const std::string password = TextArg(args, 1);
               const std::string address = PeerAddress(ctx.peer);
               const std::string position =
                   LoginPosition(env.Options(), address, args.size() > 2 ? TextArg(args, 2) : std::string());
               // A user code or address that failed too often waits; its attempts are refused unchecked.
               if (const auto wait = env.Throttle().Wait(code, address)) {
                 const auto seconds = std::chrono::ceil<std::chrono::seconds>(*wait).count();
                 s.detail = "throttled user=" + Trim(code) + " peer=" + address;
                 throw Error(kLoginThrottled + IntToStr(seconds) + " 秒后再试。");
               }
               auto db = env.Pool().Acquire();
               Session se;
               try {
                 se = env.Sessions().Login(*db, code, password, position);
               } catch (const Error& e) {
                 if (std::string_view(e.what()) == kLoginBadUser) {
                   const int failures = env.Throttle().Failed(code, address);
                   s.detail =
                       "failed user=" + Trim(code) + " peer=" + address + " failures=" + IntToStr(failures);
                 }
                 throw;
               }
               env.Throttle().Succeeded(code);
               ctx.authenticated = true;
               s.session = IntToStr(se.loginId);
               s.rows = 1;
               // The token first (the login id the client sends from now on); the session number last.
               return Variant::Array({Variant(se.token), Variant(se.userId), Variant(se.userCode),
                                      Variant(se.userName), Variant(se.orgCode), Variant(se.orgName),
                                      Variant(se.orgType), Variant(se.loginId)});
             },
             CallFailure::Raise});

  table.Add({kIcommObject, kCallLogout, "Logout",
             [&env](CallContext& ctx, std::vector<Variant>& args, CallStats& s) {
               ctx.authenticated = false;
               const std::string token = TextArg(args, 0);
               auto db = env.Pool().Acquire();
               const auto ended = env.Sessions().Logout(*db, token);
               // A refused token is logged as sent (it opens nothing); an ended session by its number.
               s.session = ended ? IntToStr(*ended) : token;
               s.rows = ended ? 1 : 0;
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
