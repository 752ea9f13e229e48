// The session check on both backends: tokens that are malformed, unknown, ended, idle or too old are refused
// (and so is every session number); a kept session costs no statement until its confirmation is due; on
// PostgreSQL a logout through one server process is heard by another, and a process whose notice connection
// is lost trusts no kept session.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "sw/appserver/Db.h"
#include "sw/appserver/PasswordHash.h"
#include "sw/appserver/Schema.h"
#include "sw/appserver/Sessions.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

// A connection that counts the statements run through it.
class CountingConnection final : public DbConnection {
 public:
  explicit CountingConnection(std::unique_ptr<DbConnection> inner) : inner_(std::move(inner)) {}
  DbDialect Dialect() const override { return inner_->Dialect(); }
  DbResult Execute(std::string_view sql, const std::vector<Variant>& params = {}) override {
    ++statements;
    return inner_->Execute(sql, params);
  }
  void ExecuteScript(std::string_view sql) override { inner_->ExecuteScript(sql); }
  void SetStatementTimeout(std::chrono::milliseconds timeout) override {
    inner_->SetStatementTimeout(timeout);
  }
  bool IsHealthy() override { return inner_->IsHealthy(); }
  bool InTransaction() override { return inner_->InTransaction(); }
  bool Listen(std::string_view channel) override { return inner_->Listen(channel); }
  void Notify(std::string_view channel, std::string_view text) override { inner_->Notify(channel, text); }
  std::vector<std::string> TakeNotices() override { return inner_->TakeNotices(); }
  int statements = 0;

 private:
  std::unique_ptr<DbConnection> inner_;
};

constexpr auto kNever = std::chrono::hours(1);  // no confirmation falls due within a test
// "admin" as servers before PBKDF2 stored it: SHA-256 iterated 1000 times over a salt.
constexpr const char* kLegacyAdminHash =
    "sha256$1000$00112233445566778899aabbccddeeff$"
    "5886ca0679e737e2d368068fad50fce8d6ed06b51429d82c6fa4fed33b2d9eec";

class SessionStoreTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    if (IsSkipped()) return;
    db_ = std::make_unique<CountingConnection>(connector_->Connect());
    EnsureSchema(*db_);
    db_->Execute(
        "INSERT INTO tUsrUser (UserId, UserCode, UserName, OrgCode, PassHash, IsLimited, IsActive) VALUES "
        "(1, "
        "'u1', 'User 1', '01', ?, '0', '1')",
        {Variant(MakePasswordHash("pw", kMinPasswordIterations))});
  }
  bool Postgres() const { return GetParam() == "postgres"; }
  // A store as one server process has it; `heard` is set to its notice connection once it opens one.
  std::unique_ptr<SessionStore> Store(std::chrono::milliseconds recheck, DbConnection** heard = nullptr,
                                      SessionLimits limits = {}) {
    SessionStore::ConnectFn connect;
    if (Postgres()) {
      connect = [this, heard] {
        auto c = connector_->Connect();
        if (heard) *heard = c.get();
        return c;
      };
    }
    limits.passwordIterations = kMinPasswordIterations;
    return std::make_unique<SessionStore>([this](DbConnection&) { return ++lastId_; }, connect, recheck,
                                          limits);
  }
  std::unique_ptr<CountingConnection> db_;
  std::atomic<std::int64_t> lastId_{100};
};

TEST_P(SessionStoreTest, OnlyOpenSessionsPass) {
  auto store = Store(kNever);
  const Session open = store->Login(*db_, "u1", "pw", "");
  const Session ended = store->Login(*db_, "u1", "pw", "");
  EXPECT_EQ(store->Logout(*db_, ended.token), ended.loginId);
  EXPECT_FALSE(store->Logout(*db_, ended.token)) << "already ended";
  std::string upper = open.token;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string text;
    bool passes;
  } cases[] = {
      {open.token, true},
      {"@" + open.token, true},
      {" " + open.token + " ", true},
      {ended.token, false},
      {IntToStr(open.loginId), false},  // the session number is no token
      {std::string(48, '0'), false},    // never handed out
      {upper, false},
      {open.token.substr(1), false},
      {open.token + "0", false},
      {"", false},
      {"abc", false},
      {"$12", false},
  };
  for (const auto& c : cases) {
    const auto s = store->Find(*db_, c.text);
    EXPECT_EQ(s.has_value(), c.passes) << "\"" << c.text << "\"";
    if (s) {
      EXPECT_EQ(s->userCode, "u1");
    }
  }
}

TEST_P(SessionStoreTest, AKeptSessionCostsNoStatementUntilItsConfirmationIsDue) {
  const struct {
    std::chrono::milliseconds recheck;
    int statementsPerCheck;  // the row read and the call statistics written
  } cases[] = {{kNever, 0}, {std::chrono::milliseconds(0), 2}};
  for (const auto& c : cases) {
    auto store = Store(c.recheck);
    const Session s = store->Login(*db_, "u1", "pw", "");
    store->Find(*db_, s.token);  // a notice connection opens on the first check
    db_->statements = 0;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(store->Find(*db_, s.token));
    EXPECT_EQ(db_->statements, 10 * c.statementsPerCheck) << c.recheck.count() << " ms";
  }
}

TEST_P(SessionStoreTest, ATokenScanFindsNothingAndEndsNothing) {
  auto store = Store(kNever);
  std::vector<Session> open;
  for (int i = 0; i < 3; ++i) open.push_back(store->Login(*db_, "u1", "pw", ""));
  const std::vector<std::string> guesses = test::LoginIdGuesses(200, 500);
  for (const std::string& g : guesses) {
    EXPECT_FALSE(store->Find(*db_, g)) << g;
    EXPECT_FALSE(store->Logout(*db_, g)) << g;
  }
  for (const Session& s : open) EXPECT_TRUE(store->Find(*db_, s.token)) << "a scan ends no session";
  // The table keeps the token's hash only: no column of any row holds a token.
  const DbResult rows = db_->Execute("SELECT * FROM tSysOnline");
  ASSERT_EQ(rows.rows.size(), open.size());
  for (const auto& row : rows.rows) {
    for (const Variant& v : row) {
      for (const Session& s : open) EXPECT_EQ(v.ToString().find(s.token), std::string::npos);
    }
  }
}

TEST_P(SessionStoreTest, EndedIdleAndOldSessionsAreRefusedForGood) {
  using std::chrono::milliseconds;
  // Limits well above the time of a login and a check on a slow (sanitized, loaded) build, and a wait past
  // them.
  const struct {
    const char* how;
    SessionLimits limits;
  } cases[] = {
      {"logout", {}},
      {"idle", {milliseconds(700), std::chrono::hours(1)}},
      {"lifetime", {std::chrono::hours(1), milliseconds(700)}},
  };
  for (const auto& c : cases) {
    auto store = Store(kNever, nullptr, c.limits);
    const Session s = store->Login(*db_, "u1", "pw", "");
    ASSERT_TRUE(store->Find(*db_, s.token)) << c.how;
    const Session other = store->Login(*db_, "u1", "pw", "");
    if (std::string_view(c.how) == "logout") {
      ASSERT_TRUE(store->Logout(*db_, s.token));
    } else {
      std::this_thread::sleep_for(milliseconds(900));
    }
    EXPECT_FALSE(store->Find(*db_, s.token)) << c.how;
    EXPECT_FALSE(store->Find(*db_, s.token)) << c.how << ": still refused";
    EXPECT_FALSE(Store(kNever, nullptr, c.limits)->Find(*db_, s.token))
        << c.how << ": refused after a restart";
    const DbResult row =
        db_->Execute("SELECT IsOnline FROM tSysOnline WHERE LoginId = ?", {Variant(s.loginId)});
    EXPECT_EQ(row.rows.at(0).at(0).ToString(), "0") << c.how << ": offline in the online list";
    // A logout ends only its own session.
    if (std::string_view(c.how) == "logout") {
      EXPECT_TRUE(store->Find(*db_, other.token));
    }
  }
}

TEST_P(SessionStoreTest, RowsOfIdleAndTokenlessSessionsAreSweptOffline) {
  auto store = Store(kNever, nullptr, {std::chrono::milliseconds(100), std::chrono::hours(1)});
  const Session s = store->Login(*db_, "u1", "pw", "");
  // A session row as servers before tokens wrote it.
  db_->Execute(
      "INSERT INTO tSysOnline (LoginId, UserId, UserCode, LoginTime, LastTime, IsOnline, CallCount) VALUES "
      "(7, 1, 'u1', '2020-01-01 08:00:00', '2020-01-01 08:00:00', '1', 0)");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(store->Sweep(*db_), 2);
  EXPECT_EQ(db_->Execute("SELECT COUNT(*) FROM tSysOnline WHERE IsOnline = '1'").rows.at(0).at(0).ToInt64(),
            0);
  EXPECT_FALSE(store->Find(*db_, s.token));
}

TEST_P(SessionStoreTest, EveryRefusedLoginCostsOneKeyDerivation) {
  auto store = Store(kNever);
  db_->Execute(
      "INSERT INTO tUsrUser (UserId, UserCode, UserName, OrgCode, PassHash, IsLimited, IsActive) VALUES "
      "(2, 'old', 'Old', '01', ?, '0', '1'), (3, 'none', 'None', '01', NULL, '0', '1')",
      {Variant(std::string(kLegacyAdminHash))});
  // Whatever is stored for the user code, or whether it exists at all, a refusal costs the same work.
  for (const char* code : {"u1", "old", "none", "nobody"}) {
    const std::uint64_t before = PasswordKeyDerivations();
    EXPECT_THROW(store->Login(*db_, code, "wrong", ""), Error) << code;
    EXPECT_EQ(PasswordKeyDerivations() - before, 1u) << code;
  }
}

TEST_P(SessionStoreTest, AnOldPasswordKeyIsUpgradedAtTheNextLogin) {
  auto store = Store(kNever);
  db_->Execute("UPDATE tUsrUser SET PassHash = ? WHERE UserCode = 'u1'",
               {Variant(std::string(kLegacyAdminHash))});
  EXPECT_THROW(store->Login(*db_, "u1", "wrong", ""), Error);
  const auto stored = [&] {
    return db_->Execute("SELECT PassHash FROM tUsrUser WHERE UserCode = 'u1'").rows.at(0).at(0).ToString();
  };
  EXPECT_EQ(stored(), kLegacyAdminHash) << "a refused login changes nothing";
  EXPECT_TRUE(store->Find(*db_, store->Login(*db_, "u1", "admin", "").token));
  EXPECT_TRUE(StartsWithText(stored(), "pbkdf2-sha256$1000$")) << stored();
  EXPECT_NO_THROW(store->Login(*db_, "u1", "admin", ""));
  EXPECT_THROW(store->Login(*db_, "u1", "wrong", ""), Error);
}

TEST_P(SessionStoreTest, ALogoutThroughAnotherProcessIsHeard) {
  if (!Postgres()) GTEST_SKIP() << "an SQLite file is served by one process";
  DbConnection* heard = nullptr;
  auto here = Store(kNever);
  auto there = Store(kNever, &heard);
  auto thereDb = connector_->Connect();
  const Session s = here->Login(*db_, "u1", "pw", "");
  ASSERT_TRUE(there->Find(*thereDb, s.token)) << "a login through another process is found";
  ASSERT_NE(heard, nullptr);
  ASSERT_TRUE(here->Logout(*db_, s.token));
  // PostgreSQL delivers the notice on its own; a statement on the listening connection makes sure it has.
  heard->Execute("SELECT 1");
  EXPECT_FALSE(there->Find(*thereDb, s.token));

  // A session ended without a notice (by hand), while the notice connection is lost: kept sessions are not
  // trusted then, so the row is read.
  const Session t = here->Login(*db_, "u1", "pw", "");
  ASSERT_TRUE(there->Find(*thereDb, t.token));
  const std::int64_t pid = heard->Execute("SELECT pg_backend_pid()").rows.at(0).at(0).ToInt64();
  db_->Execute("UPDATE tSysOnline SET IsOnline = '0' WHERE LoginId = ?", {Variant(t.loginId)});
  db_->Execute("SELECT pg_terminate_backend(?, 10000)", {Variant(pid)});
  EXPECT_FALSE(there->Find(*thereDb, t.token));
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionStoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sw::appserver
