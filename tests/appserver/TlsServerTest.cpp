// The server over TLS, against a real server process: the host's connections (srvlink, with the session's
// CA file or pin) log in and refuse a server that fails the checks, and someone on the network sees no user
// code, password, login id or SQL text of a session — which the same capture of a session in clear shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturingRelay.h"
#include "TestCerts.h"
#include "TestSupport.h"
#include "sw/client/Login.h"
#include "sw/core/Error.h"
#include "sw/dispatch/RemoteObject.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/hostvars/HostVars.h"
#include "sw/srvlink/SrvLink.h"

namespace sw::appserver {
namespace {

using sw::test::MakeTestCertificates;

std::vector<std::string> TlsOptions() {
  const auto& certs = MakeTestCertificates();
  return {"--demo", "--tls-cert", certs.certFile, "--tls-key", certs.keyFile};
}

// The host's way in: the session names the server and how to check it, srvlink connects, the host logs in.
std::string HostLogin(int port, const std::string& ca, const std::string& pin) {
  ClearSession();
  SetStringByName("AppServerTlsCa", ca);
  SetStringByName("AppServerTlsPin", pin);
  FreeConnection("127.0.0.1", port, kIcommClassId);
  try {
    const std::string id =
        client::Login(*GetServerInterface("127.0.0.1", port, kIcommClassId), "zhangsan", "1234").loginId;
    ClearSession();
    return id;
  } catch (...) {
    ClearSession();
    throw;
  }
}

TEST(TlsServer, TheHostLogsInOverTlsAndRefusesAServerThatFailsTheChecks) {
  const auto& certs = MakeTestCertificates();
  test::ServerProcess server(*test::FreshDatabaseUrl("sqlite"), TlsOptions());
  EXPECT_EQ(HostLogin(server.Port(), certs.caFile, "").size(), 48u);
  EXPECT_EQ(HostLogin(server.Port(), "", certs.fingerprint).size(), 48u);
  const struct {
    const char* name;
    std::string ca, pin;
    const char* reason;
  } refused[] = {
      {"another authority", certs.otherCaFile, "", "the server's certificate failed verification"},
      {"another certificate's pin", "", CertificateFingerprint(certs.otherCertFile),
       "does not match the pinned fingerprint"},
  };
  for (const auto& c : refused) {
    try {
      HostLogin(server.Port(), c.ca, c.pin);
      ADD_FAILURE() << c.name << ": logged in";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // The session without TLS keys speaks in clear, which the TLS server does not answer.
  EXPECT_THROW(HostLogin(server.Port(), "", ""), Error);
  EXPECT_EQ(HostLogin(server.Port(), certs.caFile, "").size(), 48u);
}

TEST(TlsServer, ACaptureOfATlsSessionShowsNoSecrets) {
  const auto& certs = MakeTestCertificates();
  const std::string sql = "SELECT UserCode, UserName FROM tUsrUser WHERE UserCode='zhangsan'";
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "TLS" : "in clear");
    test::ServerProcess server(*test::FreshDatabaseUrl("sqlite"),
                               encrypted ? TlsOptions() : std::vector<std::string>{"--demo"});
    sw::test::CapturingRelay relay(server.Port());
    RemoteOptions options;
    options.tls.enabled = encrypted;
    options.tls.caFile = certs.caFile;
    std::string token;
    {
      RemoteObject icomm("127.0.0.1", relay.Port(), std::string(kIcommObject), options);
      token = client::Login(icomm, "zhangsan", "1234").loginId;
      const Variant reply = icomm.Call(rcOpenSQL, {token, sql});
      EXPECT_FALSE(reply.IsText()) << reply.ToString();
      client::LogoutQuietly(icomm, token);
    }
    server.Stop();
    const std::string captured = relay.Captured();
    for (const std::string& secret :
         {std::string("zhangsan"), std::string("1234"), token, sql, std::string("tUsrUser")}) {
      EXPECT_EQ(captured.find(secret) != std::string::npos, !encrypted) << secret;
    }
  }
}

}  // namespace
}  // namespace sw::appserver
