// The real staffwatch-server, started on an ephemeral loopback port over a temporary SQLite file or a fresh
// PostgreSQL database, driven call by call through srvlink as the module drives it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "sw/appserver/AppServer.h"
#include "sw/appserver/DeltaApply.h"
#include "sw/appserver/Sessions.h"
#include "sw/client/AdminClient.h"
#include "sw/client/Login.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/USysDict.h"
#include "sw/dataset/Packet.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/formats/PacketZip.h"
#include "sw/formats/UDesCrypt.h"
#include "sw/srvlink/SrvLink.h"

namespace sw::appserver {
namespace {

using test::ServerProcess;

// One server per backend for the whole program; every test logs in afresh.
ServerProcess* ServerFor(const std::string& backend) {
  // The map is a function-local static, so each backend gets one server that lives until the
  // program ends. `servers[backend]` inserts a null pointer the first time a backend is named, and
  // the `!s` test then starts the server once.
  static std::map<std::string, std::unique_ptr<ServerProcess>> servers;
  auto& s = servers[backend];
  if (!s) {
    const auto url = test::FreshDatabaseUrl(backend);
    // When no database URL can be had, the map entry stays null and nullptr is returned; SetUp
    // then skips the test. A later test for the same backend therefore tries `FreshDatabaseUrl`
    // again.
    if (!url) return nullptr;
    // The tests name login positions, as a terminal on a trusted address would.
    s = std::make_unique<ServerProcess>(
        *url, std::vector<std::string>{"--demo", "--max-rows", "3", "--max-packet", "1048576",
                                       "--trust-position-from", "127.0.0.1"});
  }
  // The pointer stays owned by the static map; callers only borrow it, and it stays valid for the
  // rest of the program.
  return s.get();
}

// Deltas of login positions (class 2006).
std::vector<TFieldDef> LoginPosFields() {
  // The column order is the row order that InsertPos and ModifyPos build their value vectors in:
  // user, position, remark, confirm flag. LoginPos holds at most 60 characters, so positions built
  // from a login id plus a short prefix must stay under that.
  return {{"UserID", TFieldType::ftLargeint},
          {"LoginPos", TFieldType::ftString, 60},
          {"Remark", TFieldType::ftString, 200},
          {"IsConfirm", TFieldType::ftString, 1}};
}
// Builds an uncompressed delta holding a single insert. The old row is empty and IsConfirm is
// always "1"; callers compress the result with CompressPacket before sending it.
Variant InsertPos(std::int64_t user, const std::string& pos, const std::string& remark) {
  DeltaWriter w(LoginPosFields());
  const std::vector<Variant> row = {Variant(user), Variant(pos), Variant(remark), Variant("1")};
  w.AddChange(TUpdateKind::ukInsert, {}, row);
  return w.FinishVariant();
}

// The parameter is the backend name, "sqlite" or "postgres", given by INSTANTIATE_TEST_SUITE_P at
// the end of the file.
class ServerCallsTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Tests of one backend share a server and its database, but each test gets a new admin session
  // in login_. Data written by one test can be seen by the next.
  void SetUp() override {
    server_ = ServerFor(GetParam());
    // GTEST_SKIP in SetUp skips the test body, so login_ is never filled for a backend without a
    // server.
    if (server_ == nullptr) GTEST_SKIP() << "no PostgreSQL server binaries here";
    login_ = Login("admin", "admin");
  }

  // A new interface object is made on every call. Helpers can therefore be chained without holding
  // on to a connection.
  std::shared_ptr<DispatchObject> Icomm() {
    return GetServerInterface("127.0.0.1", server_->Port(), kIcommClassId);
  }
  std::shared_ptr<DispatchObject> IGeneral() {
    return GetServerInterface("127.0.0.1", server_->Port(), kIGeneralClassId);
  }
  // Returns the login id of a new session. A refusal comes back as an Error carrying the refusal
  // text, which the login test compares directly.
  std::string Login(const std::string& user, const std::string& password, const std::string& position = "") {
    return client::Login(*Icomm(), user, password, position).loginId;
  }
  // Describes the class in PRC captions, header only (SaveToVariant(false)), and compresses it.
  // The reply of a read then comes back compressed as well; the uncompressed case is tested
  // separately in SearchAndReadReplyShapes.
  static Variant Header(std::int32_t classId) {
    TSysClassDesc d(nullptr, lt_PRC, classId);
    return CompressPacket(d.SaveToVariant(false));
  }
  // A normal search: the packet and the count.
  PacketReader Search(std::int32_t classId, const std::string& where, std::int64_t* count = nullptr,
                      const std::string& fields = "") {
    // The search form of the login id carries a leading "@". The arguments after the header are
    // the field list, an empty slot and the condition. RaiseIfText throws when the server answers
    // with a text instead of the [packet, count] array.
    const Variant r = Icomm()->Call(rcSearchClassData, {"@" + login_, Header(classId), fields, "", where});
    client::RaiseIfText(r);
    if (count) *count = r.AsArray().items.at(1).ToInt64();
    return PacketReader(DecompressPacket(r.AsArray().items.at(0)));
  }
  // The login id here is passed without "@", unlike Search. The reply is int 1 on success, or a
  // text such as kConflictMessage.
  Variant Save(std::int32_t classId, const Variant& delta, const std::string& login = "") {
    return Icomm()->Call(rcSaveClassData,
                         {login.empty() ? login_ : login, Header(classId), CompressPacket(delta), ""});
  }
  // Both the loaded and the new row are sent. SavesInsertModifyDeleteAndRefuseLostUpdates shows
  // that the server keeps changes to different columns, but refuses a change whose old value in a
  // changed column no longer matches the stored one.
  static Variant ModifyPos(std::int64_t user, const std::string& pos, const std::string& oldRemark,
                           const std::string& newRemark, const std::string& oldConfirm = "1",
                           const std::string& newConfirm = "1") {
    DeltaWriter w(LoginPosFields());
    const std::vector<Variant> before = {Variant(user), Variant(pos), Variant(oldRemark),
                                         Variant(oldConfirm)};
    const std::vector<Variant> after = {Variant(user), Variant(pos), Variant(newRemark), Variant(newConfirm)};
    w.AddChange(TUpdateKind::ukModify, before, after);
    return w.FinishVariant();
  }
  std::string RemarkOf(std::int64_t user, const std::string& pos) {
    auto p = Search(2006, "UserID=" + IntToStr(user) + " AND LoginPos=" + QuotedStr(pos));
    if (p.RowCount() == 0) return "<none>";
    return p.Value(0, p.FieldIndex("Remark")).ToString();
  }

  ServerProcess* server_ = nullptr;
  std::string login_;
};

// Each case is a fresh login, and a refusal must carry exactly the expected text.
TEST_P(ServerCallsTest, LoginChecksPasswordActivityAndPositionAndSessionsEnd) {
  struct Case {
    const char* user;
    const char* password;
    const char* position;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"admin", "admin", "", nullptr},
      {"admin", "wrong", "", kLoginBadUser},
      {"nobody", "admin", "", kLoginBadUser},
      {"wangwu", "1234", "", kLoginInactive},
      {"zhangsan", "1234", "POS-0101-01", nullptr},
      {"zhangsan", "1234", "POS-9999", "用户不允许在此位置登录: POS-9999"},
  };
  for (const auto& c : cases) {
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(Login(c.user, c.password, c.position)) << c.user;
    } else {
      try {
        Login(c.user, c.password, c.position);
        // Reached only when Login returned without throwing, which means a refused user was let
        // in.
        ADD_FAILURE() << c.user << " was let in";
      } catch (const Error& e) {
        EXPECT_STREQ(e.what(), c.refusal);
      }
    }
  }
  // The open session is an online user (class 2007) under its session number, the last item of the login
  // reply; the list never shows the token. After logout the token is refused.
  const VariantArray reply = Icomm()->Call(kCallLogin, {"lisi", "1234", ""}).AsArray();
  // Item 0 of the login reply is the token used in later calls; item 7 is the session number that
  // the online list stores.
  const std::string id = reply.items.at(0).ToString();
  const std::int64_t number = reply.items.at(7).ToInt64();
  // The online list (class 2007) is searched by the session number, never by the token.
  auto online = Search(2007, "LoginId=" + IntToStr(number));
  ASSERT_EQ(online.RowCount(), 1u);
  EXPECT_EQ(online.Value(0, online.FieldIndex("UserCode")), Variant("lisi"));
  // Every column of the online row is compared against the token, so the token must appear in no
  // field at all.
  for (std::size_t f = 0; f < online.Fields().size(); ++f) EXPECT_NE(online.Value(0, f).ToString(), id);
  // Logout answers 1 when it ended a live session; ServerAttackTest shows that it answers 0 for an
  // unknown token.
  EXPECT_EQ(Icomm()->Call(kCallLogout, {id}).ToInt32(), 1);
  // After logout, any call needing the session answers with the kSessionInvalid text rather than
  // data.
  EXPECT_EQ(Icomm()->Call(rcGetClassDesc, {id, 2002, 1}), Variant(kSessionInvalid));
}

// The reply carries what the host publishes as session values, in fixed places.
TEST_P(ServerCallsTest, LoginReplyCarriesTheUserAndTheOrganisation) {
  struct Case {
    const char* user;
    const char* password;
    std::int64_t userId;
    std::vector<std::string> texts;  // user code, user name, organisation code, name and type
  };
  const Case cases[] = {
      {"admin", "admin", 1, {"admin", "系统管理员", "01", "总部", "0"}},
      {"zhangsan", "1234", 2, {"zhangsan", "张三", "0101", "一号门店", "1"}},
  };
  for (const auto& c : cases) {
    const Variant r = Icomm()->Call(kCallLogin, {c.user, c.password, ""});
    ASSERT_TRUE(r.IsArray()) << c.user;
    const auto& items = r.AsArray().items;
    // Eight items: 0 is the token, 1 is the user id, 2 to 6 are the five texts of the case, and 7
    // is the session number.
    ASSERT_EQ(items.size(), 8u) << c.user;
    EXPECT_EQ(items[1].ToInt64(), c.userId);
    for (std::size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(items[i + 2].ToString(), c.texts[i]) << c.user;
  }
}

TEST_P(ServerCallsTest, EveryClassDescriptionReadsBackWholeAndAsHeader) {
  std::set<int> editKinds;
  // The list mixes system, user, log and other class numbers so that, taken together, they cover
  // every edit kind checked at the end.
  for (std::int32_t classId : {7, 1017, 1023, 2001, 2002, 2006, 2007, 2216, 8001, 18062}) {
    const Variant reply = Icomm()->Call(rcGetClassDesc, {login_, classId, 0});
    ASSERT_TRUE(reply.IsBytes()) << classId << ": " << reply.ToString();
    TSysClassDesc desc;
    desc.LoadFromVariant(DecompressPacket(reply),
                         false);  // a full stream is read whole anyway? no: header only
    EXPECT_EQ(desc.ClassID(), classId);
    // The cache token in the header must match what ServerCacheToken computes for the class.
    EXPECT_EQ(desc.ServerCache(), ServerCacheToken(classId));
    EXPECT_EQ(desc.PropCount(), 0) << "the header alone was asked for";
    // The same reply bytes are read a second time, now with properties, so one reply serves both
    // as header and as full description.
    desc.LoadFromVariant(DecompressPacket(reply), true);
    ASSERT_GT(desc.PropCount(), 0) << classId;
    for (const auto& p : desc.Props()) {
      EXPECT_FALSE(p->Caption.empty());
      editKinds.insert(p->EditKind);
    }
  }
  // Across the listed classes, the property edit kinds are exactly 0 to 4, with none missing and
  // none extra.
  EXPECT_EQ(editKinds, (std::set<int>{0, 1, 2, 3, 4}));
  // An unknown class comes back as an "@"-prefixed text instead of bytes.
  EXPECT_EQ(Icomm()->Call(rcGetClassDesc, {login_, 99999, 0}), Variant("@类号 99999 没有定义。"));
}

TEST_P(ServerCallsTest, DescriptionsComeInTheAskedCaptionLanguage) {
  struct Case {
    std::int32_t language;
    TEnumLangType languageType;  // what the description says it holds
    const char* classCaption;
    const char* userCode;  // caption of property 2 of class 2002
  };
  // Languages 0 and 1 both give PRC captions. Language 9 has no captions of its own, so it falls
  // back to the dictionary's captions and reports lt_PRC.
  const Case cases[] = {
      {0, lt_PRC, "用户", "用户编码"}, {1, lt_PRC, "用户", "用户编码"}, {2, lt_USA, "Users", "User code"},
      {3, lt_TW, "用戶", "用戶編碼"},  {9, lt_PRC, "用户", "用户编码"},  // a language without captions of its
                                                                         // own: the dictionary's
  };
  for (const auto& c : cases) {
    const Variant reply = Icomm()->Call(rcGetClassDesc, {login_, 2002, c.language});
    ASSERT_TRUE(reply.IsBytes()) << c.language << ": " << reply.ToString();
    TSysClassDesc desc;
    desc.LoadFromVariant(DecompressPacket(reply), true);
    EXPECT_EQ(desc.Rec().LanguageType, c.languageType) << c.language;
    EXPECT_EQ(desc.Rec().ClassCaption, c.classCaption) << c.language;
    const TSysPropDesc* userCode = desc.FindByFieldName("UserCode");
    ASSERT_NE(userCode, nullptr);
    EXPECT_EQ(userCode->Caption, c.userCode) << c.language;
    // The property count stays 13 in every language; only the captions differ.
    EXPECT_EQ(desc.PropCount(), 13) << "only captions change";
  }
}

TEST_P(ServerCallsTest, SearchAndReadReplyShapes) {
  // Six demo users, three rows at most per reply: the count is the true total.
  std::int64_t count = 0;
  // The server was started with --max-rows 3. Of the 6 demo users only 3 rows arrive, while count
  // still reports all 6.
  auto all = Search(2002, "", &count);
  EXPECT_EQ(all.RowCount(), 3u);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(all.Value(0, all.FieldIndex("UserCode")), Variant("admin")) << "ordered by IndexFields";
  EXPECT_EQ(all.Value(0, all.FieldIndex("EmpId$")), Variant("系统管理员")) << "looked-up name";
  EXPECT_EQ(all.Value(0, all.FieldIndex("EmpCode")), Variant("E001")) << "dependent property";

  // A field list of "UserId,UserCode" trims the packet to those two columns. The condition's
  // trailing space is accepted.
  auto deleted = Search(2002, "IsActive='0' ", &count, "UserId,UserCode");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(deleted.Fields().size(), 2u);

  // Timing mode: the login id without "@", six elements, five server time stamps.
  const Variant timed = Icomm()->Call(rcSearchClassData, {login_, Header(2001), kSearchTimingMode, "", ""});
  ASSERT_TRUE(timed.IsArray());
  ASSERT_EQ(timed.AsArray().items.size(), 6u);
  EXPECT_EQ(PacketReader(DecompressPacket(timed.AsArray().items[0])).RowCount(), 3u);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(timed.AsArray().items[i].Type(), VarType::Date);

  // Read by ";"-separated key values and by condition.
  const struct {
    std::int32_t classId;
    const char* condition;
    std::size_t rows;
  } reads[] = {{2002, "2", 1}, {2006, "2;POS-0101-01", 1}, {2002, "UserCode='lisi'", 1}, {2002, "99", 0}};
  for (const auto& r : reads) {
    const Variant reply = Icomm()->Call(rcReadClassData, {login_, Header(r.classId), r.condition});
    ASSERT_TRUE(reply.IsBytes()) << r.condition << ": " << reply.ToString();
    EXPECT_EQ(PacketReader(DecompressPacket(reply)).RowCount(), r.rows) << r.condition;
  }
  // An uncompressed description gets an uncompressed reply.
  TSysClassDesc plain(nullptr, lt_PRC, 2002);
  // The header is sent without CompressPacket, so the reply packet is read without
  // DecompressPacket.
  const Variant raw = Icomm()->Call(rcReadClassData, {login_, plain.SaveToVariant(false), "1"});
  EXPECT_EQ(PacketReader(raw).RowCount(), 1u);
}

TEST_P(ServerCallsTest, SavesInsertModifyDeleteAndRefuseLostUpdates) {
  // The position is unique to this test's session, so reruns on the shared database never meet an
  // existing key.
  const std::string pos = "T-" + login_;
  EXPECT_EQ(Save(2006, InsertPos(3, pos, "a")), Variant(std::int32_t{1}));
  EXPECT_EQ(RemarkOf(3, pos), "a");
  // Two clients edit the row loaded as ("a", confirm "1"): different columns both stay...
  const std::string other = Login("admin", "admin");
  EXPECT_EQ(Save(2006, ModifyPos(3, pos, "a", "b")), Variant(std::int32_t{1}));
  // This changes only IsConfirm (1 to 0). Its stale remark "a" is not compared, because the delta
  // leaves Remark unchanged.
  EXPECT_EQ(Save(2006, ModifyPos(3, pos, "a", "a", "1", "0"), other), Variant(std::int32_t{1}));
  auto row = Search(2006, "LoginPos=" + QuotedStr(pos));
  EXPECT_EQ(row.Value(0, row.FieldIndex("Remark")), Variant("b"));
  EXPECT_EQ(row.Value(0, row.FieldIndex("IsConfirm")), Variant("0"));
  // ...the same column from a stale value is refused, not overwritten.
  EXPECT_EQ(Save(2006, ModifyPos(3, pos, "a", "c", "0", "0"), other), Variant(kConflictMessage));
  EXPECT_EQ(RemarkOf(3, pos), "b");
  // Delete by key.
  DeltaWriter del(LoginPosFields());
  const std::vector<Variant> old = {Variant(std::int64_t{3}), Variant(pos), Variant("b"), Variant("0")};
  // A delete carries the row as currently stored ("b", "0") and no new row.
  del.AddChange(TUpdateKind::ukDelete, old, {});
  EXPECT_EQ(Save(2006, del.FinishVariant()), Variant(std::int32_t{1}));
  EXPECT_EQ(RemarkOf(3, pos), "<none>");
  // Server-maintained classes are not saved.
  EXPECT_TRUE(Save(2007, InsertPos(3, pos, "x")).IsText());
}

TEST_P(ServerCallsTest, MasterDetailSaveIsAllOrNothing) {
  const std::string pos = "MD-" + login_;
  // Item 0 is the head text, followed by one header per delta in the same order as the deltas
  // array.
  auto descs = Variant::Array({Variant("head text"), Header(2006), Header(2006)});
  // The second delta inserts a row whose key exists already: the whole save fails and nothing stays.
  auto bad = Variant::Array({Variant("head text"), CompressPacket(InsertPos(3, pos, "first")),
                             CompressPacket(InsertPos(2, "POS-0101-01", "dup"))});
  const Variant r = Icomm()->Call(rcSaveMasterDetailData, {login_, descs, bad, "head"});
  ASSERT_TRUE(r.IsText());
  // The first delta's row is absent too, so both deltas were rolled back together.
  EXPECT_EQ(RemarkOf(3, pos), "<none>");
  auto good = Variant::Array({Variant("head text"), CompressPacket(InsertPos(3, pos, "first")),
                              CompressPacket(InsertPos(3, pos + "b", "second"))});
  EXPECT_EQ(Icomm()->Call(rcSaveMasterDetailData, {login_, descs, good, "head"}), Variant(std::int32_t{1}));
  EXPECT_EQ(RemarkOf(3, pos), "first");
  EXPECT_EQ(RemarkOf(3, pos + "b"), "second");
}

TEST_P(ServerCallsTest, StatementsIdsLogsAndPrintCounts) {
  // ExecSQL deciphers its text; the purge statement of a deleted user.
  Variant status(std::int32_t{0});
  // The status out-parameter becomes 1 when the enciphered statement ran. The deleted demo user 5
  // is purged, which GetNewID relies on later.
  Icomm()->Call(rcExecSQL, {ByRef(status), login_,
                            EncryptText("Delete From tUsrUser Where UserId = 5 and IsActive='0'")});
  EXPECT_EQ(status.ToInt32(), 1);
  Icomm()->Call(rcExecSQL, {ByRef(status), login_, EncryptText("Delete From nowhere")});
  EXPECT_EQ(status.ToInt32(), 0);
  // Text not produced by EncryptText cannot be deciphered, so status is 0.
  Icomm()->Call(rcExecSQL, {ByRef(status), login_, "not hex"});
  EXPECT_EQ(status.ToInt32(), 0);
  // Several statements run in one transaction and tell how many rows each changed; when one fails, none of
  // them takes effect.
  const Variant counts =
      Icomm()->Call(rcExecSQL, {ByRef(status), login_,
                                EncryptText("Update tUsrUser Set Remark='a;b' Where UserId in (1, 2); "
                                            "Update tUsrUser Set Remark='c' Where UserId = 999")});
  // The ";" inside 'a;b' does not split the batch: exactly two counts come back, 2 for users 1 and
  // 2 and 0 for user 999.
  EXPECT_EQ(status.ToInt32(), 1);
  EXPECT_EQ(counts, Variant::Array({Variant(std::int64_t{2}), Variant(std::int64_t{0})}));
  Icomm()->Call(rcExecSQL,
                {ByRef(status), login_,
                 EncryptText("Update tUsrUser Set Remark='x' Where UserId = 1; Delete From nowhere")});
  // The second statement fails, so the first one's 'x' is undone; user 1 keeps 'a;b'.
  EXPECT_EQ(status.ToInt32(), 0);
  const PacketReader user1 = Search(2002, "UserId=1");
  ASSERT_EQ(user1.RowCount(), 1u);
  EXPECT_EQ(user1.Value(0, static_cast<std::size_t>(user1.FieldIndex("Remark"))).ToString(), "a;b");
  Icomm()->Call(rcExecSQL,
                {ByRef(status), login_, EncryptText("Update tUsrUser Set Remark='' Where 1=0; COMMIT")});
  // A COMMIT inside the batch makes the batch fail, because the server holds the transaction.
  EXPECT_EQ(status.ToInt32(), 0);

  // QueryData with the rights statement of the module.
  const std::string rights =
      " select (Case When Sum(Cast(R.IsAccess as int))>0 then '1' else '0' end) as IsAccess, (Case When "
      "Sum(Cast(R.IsQuery as int))>0 then '1' else '0' end) as IsQuery  from tUsrRightFunc R, tUsrUserSub S, "
      "tUsrUserGrp G where R.UGrpCode=S.UGrpCode and R.UGrpCode=G.UGrpCode and S.UserID='1'  and "
      "R.FunCode='200204' ";
  Variant label("GetOprRightData"), data;
  // Answers 1 and fills data with a compressed packet; the label is passed by reference next to
  // it.
  EXPECT_EQ(Icomm()->Call(rcQueryData, {login_, ByRef(label), rights, ByRef(data), false}).ToInt32(), 1);
  PacketReader rp(DecompressPacket(data));
  ASSERT_EQ(rp.RowCount(), 1u);
  EXPECT_EQ(rp.Value(0, rp.FieldIndex("IsAccess")).ToString(), "1");
  // A query that fails answers -1.
  EXPECT_EQ(Icomm()
                ->Call(rcQueryData, {login_, ByRef(label), "select * from nowhere", ByRef(data), false})
                .ToInt32(),
            -1);

  // QueryTable on IGeneral: every text enciphered, data always compressed.
  Variant err, rows;
  // All four texts are enciphered. The return value is the row count, and rows gets a compressed
  // packet with the same number of rows.
  const Variant n = IGeneral()->Call(
      rcQueryTable, {ByRef(err), EncryptText(login_), EncryptText("tNavRefFun"),
                     EncryptText("RefFunCode,RefFunName"), EncryptText("FunCode='200201'"), ByRef(rows)});
  EXPECT_EQ(n.ToInt32(), 2);
  EXPECT_EQ(PacketReader(DecompressPacket(rows)).RowCount(), 2u);
  // An unknown table gives a negative count and a non-empty error text in err.
  EXPECT_LT(IGeneral()
                ->Call(rcQueryTable, {ByRef(err), EncryptText(login_), EncryptText("nowhere"),
                                      EncryptText("x"), EncryptText(""), ByRef(rows)})
                .ToInt32(),
            0);
  EXPECT_FALSE(err.ToString().empty());

  // GetPropValue by field and key.
  Variant st, value;
  // Looks up UserName in class 2002 where UserCode is 'lisi', returning it through value.
  Icomm()->Call(rcGetPropValue, {ByRef(st), login_, "UserName", 2002, "UserCode", "lisi", ByRef(value)});
  EXPECT_EQ(value, Variant("李四"));

  // GetNewID: increasing, 64-bit beyond 2^31, errors beginning with "函数".
  const std::int64_t a = std::stoll(Icomm()->Call(rcGetNewID, {login_, 2002, 1}).ToString());
  EXPECT_GT(a, 4);  // beyond the largest stored UserId (5 was purged above)
  // Each call hands out the next number: a, then a + 1.
  EXPECT_EQ(std::stoll(Icomm()->Call(rcGetNewID, {login_, 2002, 1}).ToString()), a + 1);
  // Updating, calling once, then updating again means the checked call starts from LastID
  // 2147483647 in either case. The result of the middle call is not checked.
  Icomm()->Call(rcExecSQL,
                {ByRef(status), login_,
                 EncryptText("update tSysNewID set LastID=2147483647 where ClassID=8001 and PropID=1")});
  Icomm()->Call(rcGetNewID, {login_, 8001, 1});
  Icomm()->Call(rcExecSQL,
                {ByRef(status), login_,
                 EncryptText("update tSysNewID set LastID=2147483647 where ClassID=8001 and PropID=1")});
  // 2147483647 + 1 = 2147483648 comes back whole, so ids go past 2^31 without wrapping.
  EXPECT_EQ(Icomm()->Call(rcGetNewID, {login_, 8001, 1}).ToString(), "2147483648");
  // An unknown login id gets an error text with the fixed prefix instead of a number.
  EXPECT_TRUE(StartsWithText(Icomm()->Call(rcGetNewID, {"999999", 2002, 1}).ToString(), "函数"));

  // Logs feed classes 1017 and 2216.
  const std::string tag = "标记" + login_;
  EXPECT_EQ(Icomm()->Call(rcWriteOprLog, {login_, "用户信息查询", tag}).ToInt32(), 1);
  EXPECT_EQ(Icomm()->Call(rcWriteSysLog, {login_, "TSysClassEntity.Search", "系统日志"}).ToInt32(), 1);
  // Login id "0" has no session, so the log write answers negative.
  EXPECT_LT(Icomm()->Call(rcWriteOprLog, {"0", "x", "y"}).ToInt32(), 0);
  // The tag is unique per test, so exactly one message row must match it.
  EXPECT_EQ(Search(1017, "Message=" + QuotedStr(tag)).RowCount(), 1u);
  auto stat = Search(2216, "UserCode = 'admin'");
  ASSERT_GE(stat.RowCount(), 1u);
  EXPECT_GE(stat.Value(0, stat.FieldIndex("OprCount")).ToInt64(), 1);

  // SetPrintTimes: rows updated, or -2 when no row matched.
  Variant perr, when = Variant::Date(Now()), times(std::int32_t{1});
  // The answer is the number of rows whose print date and count were updated; UserId=3 matches
  // one.
  EXPECT_EQ(Icomm()
                ->Call(rcSetPrintTimes, {login_, ByRef(perr), 2002, "PrnDate", "PrnTimes", ByRef(when),
                                         ByRef(times), "UserId=3"})
                .ToInt32(),
            1);
  EXPECT_EQ(Icomm()
                ->Call(rcSetPrintTimes, {login_, ByRef(perr), 2002, "PrnDate", "PrnTimes", ByRef(when),
                                         ByRef(times), "UserId=-7"})
                .ToInt32(),
            -2);
  // An empty condition would count a print on every row: refused with a reason, nothing changed.
  const auto printTimes = [this] {
    auto rows = Search(2002, "UserId>0");
    std::string text;
    for (std::size_t r = 0; r < rows.RowCount(); ++r)
      text += rows.Value(r, rows.FieldIndex("PrnTimes")).ToString() + ";";
    return text;
  };
  const std::string timesBefore = printTimes();
  // Both an empty and a blank condition answer -1, and perr then holds the reason text.
  for (const char* empty : {"", "   "}) {
    perr = Variant("");
    EXPECT_EQ(Icomm()
                  ->Call(rcSetPrintTimes,
                         {login_, ByRef(perr), 2002, "PrnDate", "PrnTimes", ByRef(when), ByRef(times), empty})
                  .ToInt32(),
              -1);
    EXPECT_NE(perr.ToString().find("条件为空"), std::string::npos) << perr.ToString();
  }
  EXPECT_EQ(printTimes(), timesBefore);

  // Workflow status and probes.
  Variant keys(""), wdata, wtext;
  // Asks for the workflow status of class 2002 and expects 0.
  EXPECT_EQ(Icomm()
                ->Call(rcGetWflStatus,
                       {"1", ByRef(keys), "01", "200201", "", 2002, "0", "1=1", ByRef(wdata), ByRef(wtext)})
                .ToInt32(),
            0);
  EXPECT_NO_THROW(Icomm()->Call(rcCheckConnection, {}));
  EXPECT_NO_THROW(IGeneral()->Call(rcCheckGeneralConnection, {}));
}

// Sends one raw frame on a new connection and closes it.
void SendRaw(int port, const std::string& payload, bool withLength) {
  // A bare TCP connection to the server's loopback port, bypassing srvlink.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string frame;
    if (withLength) {
      // The 4-byte length prefix is copied in the machine's own byte order.
      const std::uint32_t n = static_cast<std::uint32_t>(payload.size());
      frame.append(reinterpret_cast<const char*>(&n), 4);
    }
    frame += payload;
    (void)!write(fd, frame.data(), frame.size());
    char buf[256];
    (void)!read(fd, buf, sizeof buf);
  }
  // close runs even when connect failed, so the descriptor is released either way.
  close(fd);
}

TEST_P(ServerCallsTest, BadInputsGetAnErrorAndTheNextCallWorks) {
  const Variant desc = Header(2002);
  // The full description packet is cut in half, which leaves a header whose contents end early.
  auto truncated = DecompressPacket(Icomm()->Call(rcGetClassDesc, {login_, 2002, 0})).AsBytes().bytes;
  truncated.resize(truncated.size() / 2);
  // The last 4 bytes are dropped from 5000 compressed 'x' bytes, so the stream ends before its
  // trailer.
  auto cutZip = CompressPacket(Variant::Bytes(std::string(5000, 'x'))).AsBytes().bytes;
  cutZip.resize(cutZip.size() - 4);
  // 1048577 zero bytes compress to very little but inflate one byte past the server's 1048576
  // limit.
  std::vector<std::uint8_t> bomb(1048577, 0);  // one byte over the server's --max-packet
  const Variant bigZip = CompressPacket(Variant::Bytes(std::move(bomb)));
  struct Case {
    const char* what;
    std::function<Variant()> call;
  };
  const std::vector<Case> cases = {
      {"garbage frame",
       [&] {
         // Raw-frame cases return an "@" text themselves. Their check is the call that follows,
         // which must still work on the same server.
         SendRaw(server_->Port(), "\x01\x01garbage!", true);
         return Variant("@");
       }},
      {"oversized length",
       [&] {
         // No length prefix is added, so these four bytes are what the server reads as a length.
         // Read little-endian, they give 2147483647.
         SendRaw(server_->Port(), "\xff\xff\xff\x7f", false);
         return Variant("@");
       }},
      {"truncated description",
       [&] {
         return Icomm()->Call(rcReadClassData, {login_, CompressPacket(Variant::Bytes(truncated)), "1"});
       }},
      {"truncated zlib",
       [&] {
         return Icomm()->Call(rcReadClassData, {login_, Variant::Bytes(cutZip), "1"});
       }},
      {"inflates too far",
       [&] {
         return Icomm()->Call(rcReadClassData, {login_, bigZip, "1"});
       }},
      {"text for a packet",
       [&] {
         return Icomm()->Call(rcReadClassData, {login_, "abc", "1"});
       }},
      {"garbage delta",
       [&] {
         return Icomm()->Call(rcSaveClassData, {login_, desc, Variant::Bytes("garbage"), ""});
       }},
      {"wrong class number",
       [&] {
         return Icomm()->Call(rcSearchClassData, {"@" + login_, Header(424242), "", "", ""});
       }},
      {"unknown field",
       [&] {
         return Icomm()->Call(rcSearchClassData, {"@" + login_, desc, "NoSuchField", "", ""});
       }},
      {"broken SQL condition",
       [&] {
         return Icomm()->Call(rcSearchClassData, {"@" + login_, desc, "", "", "UserCode =="});
       }},
      {"broken SQL",
       [&] {
         return Icomm()->Call(rcOpenSQL, {login_, "SELEC * FROM tUsrUser"});
       }},
      {"two statements",
       [&] {
         // A second statement after ";" makes OpenSQL answer with a text instead of running either
         // statement.
         return Icomm()->Call(rcOpenSQL, {login_, "SELECT 1; DELETE FROM tUsrUser"});
       }},
      {"unknown login id",
       [&] {
         return Icomm()->Call(rcOpenSQL, {"123456789", "SELECT 1"});
       }},
      {"login id not a number",
       [&] {
         return Icomm()->Call(rcOpenSQL, {"abc", "SELECT 1"});
       }},
      {"missing arguments", [&] { return Icomm()->Call(rcSearchClassData, {"@" + login_}); }},
      {"array for a text",
       [&] {
         return Icomm()->Call(rcGetClassDesc, {login_, Variant::Array({}), 0});
       }},
  };
  // After every bad input, a normal description call must return bytes, so neither the server nor
  // the session is harmed.
  for (const auto& c : cases) {
    const Variant r = c.call();
    EXPECT_TRUE(r.IsText()) << c.what;
    const Variant ok = Icomm()->Call(rcGetClassDesc, {login_, 2001, 0});
    EXPECT_TRUE(ok.IsBytes()) << "after " << c.what << ": " << ok.ToString();
  }
  // An unknown call number surfaces as a client-side Error, not as a text reply.
  EXPECT_THROW(Icomm()->Call(4711, {}), Error) << "unknown call number";
  EXPECT_TRUE(Icomm()->Call(rcGetClassDesc, {login_, 2001, 0}).IsBytes());
  // The user's own data is intact.
  EXPECT_EQ(Search(2002, "UserCode='admin'").RowCount(), 1u);
}

// Eight clients mix searches, saves and log writes; afterwards every write is there. SW_STRESS_SECONDS sets
// the duration (the suite keeps it short; 30 for the full run).
TEST_P(ServerCallsTest, ConcurrentClientsLoseNoWrite) {
  // Unset, the run lasts 3.0 s, that is 3000 ms. A value atof cannot read gives 0, and then no
  // client makes a call.
  const char* env = std::getenv("SW_STRESS_SECONDS");
  const double seconds = env ? std::atof(env) : 3.0;
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  // The prefix ties positions and log rows to this test's session, so the final counts see only
  // this run.
  const std::string run = "C" + login_ + "-";
  std::atomic<int> errors{0};
  // Each thread writes only its own slot t, so the vectors need no lock; errors is shared and
  // therefore atomic.
  std::vector<int> inserted(8, 0), logged(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      try {
        // Each thread has its own client and session, so eight sessions run at once.
        client::AdminClient c(client::ParseHostPort(server_->Address()), "admin", "admin");
        TSysClassDesc h2006(nullptr, lt_PRC, 2006), h2002(nullptr, lt_PRC, 2002);
        const Variant d2006 = CompressPacket(h2006.SaveToVariant(false));
        const Variant d2002 = CompressPacket(h2002.SaveToVariant(false));
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
          Variant r;
          // Calls rotate with i % 3: 0 searches, 1 inserts, 2 logs. For example, i = 4 inserts
          // position run + t + "-4", unique per thread and step, so inserts never collide on a
          // key.
          switch (i % 3) {
            case 0:
              r = c.Icomm().Call(rcSearchClassData, {"@" + c.LoginId(), d2002, "", "", "IsActive='1'"});
              if (!r.IsArray()) ++errors;
              break;
            case 1: {
              const std::string pos = run + IntToStr(t) + "-" + IntToStr(i);
              r = c.Icomm().Call(rcSaveClassData,
                                 {c.LoginId(), d2006, CompressPacket(InsertPos(1, pos, "s")), ""});
              if (r == Variant(std::int32_t{1})) {
                ++inserted[t];
              } else {
                ++errors;
              }
              break;
            }
            default:
              r = c.Icomm().Call(rcWriteOprLog, {c.LoginId(), run, "stress"});
              if (r.ToInt32() == 1) {
                ++logged[t];
              } else {
                ++errors;
              }
          }
        }
      } catch (const std::exception& e) {
        ++errors;
        ADD_FAILURE() << e.what();
      }
    });
  }
  // The counters are read only after every thread has joined.
  for (auto& th : threads) th.join();
  EXPECT_EQ(errors.load(), 0);
  int ins = 0, logs = 0;
  for (int t = 0; t < 8; ++t) {
    ins += inserted[t];
    logs += logged[t];
  }
  EXPECT_GT(ins, 0);
  Variant data, label("");
  Icomm()->Call(rcQueryData,
                {login_, ByRef(label), "select count(*) from tUsrLoginPos where LoginPos like '" + run + "%'",
                 ByRef(data), false});
  // The rows stored with this run's prefix must equal the inserts answered with 1: none lost, none
  // extra.
  EXPECT_EQ(PacketReader(DecompressPacket(data)).Value(0, 0).ToInt64(), ins);
  Icomm()->Call(rcQueryData,
                {login_, ByRef(label), "select count(*) from tSysOprLog where Source = '" + run + "'",
                 ByRef(data), false});
  EXPECT_EQ(PacketReader(DecompressPacket(data)).Value(0, 0).ToInt64(), logs);
}

// The name generator makes the test names end in "sqlite" or "postgres".
INSTANTIATE_TEST_SUITE_P(Backends, ServerCallsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(ServerProcess, StopsCleanlyOnSigtermAndReusesItsDatabase) {
  // A new file in a fresh temporary directory, so only the two servers below ever open it.
  const std::string url = "sqlite:" + test::MakeTempDir("restart") + "/db.sqlite";
  {
    // The first server lives only inside this block, so it is gone before the second opens the
    // same file.
    test::ServerProcess first(url, {"--demo"});
    client::AdminClient c(client::ParseHostPort(first.Address()), "admin", "admin");
    EXPECT_EQ(c.ExecSql("update tUsrUser set Remark='kept' where UserId=3"), 1);
  }
  // The second server is started without --demo, and must still return what the first one stored.
  test::ServerProcess second(url);
  {
    client::AdminClient c(client::ParseHostPort(second.Address()), "admin", "admin");
    std::int64_t total = 0;
    PacketReader p(c.Search(2002, "UserId=3", total));
    EXPECT_EQ(p.Value(0, p.FieldIndex("Remark")), Variant("kept"));
  }
  // Stop returns a wait status; WIFEXITED and WEXITSTATUS check that the process exited normally
  // with 0.
  const int status = second.Stop();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// 8 clients save as fast as they can, then SIGTERM; the stored saves are compared with the acknowledged ones.
void StormAndStop(const std::string& url, const std::string& prefix) {
  // With --drain-timeout 30000 the server has up to 30 s to finish the calls in progress when it
  // is stopped.
  test::ServerProcess server(url, {"--demo", "--drain-timeout", "30000"});
  TSysClassDesc desc(nullptr, lt_PRC, 2006);
  const Variant header = CompressPacket(desc.SaveToVariant(false));
  // The main thread polls this count without the mutex, so it is atomic.
  std::atomic<int> acknowledgedCount{0};
  std::mutex mutex;
  // Both sets are shared by all client threads and touched only under the mutex.
  std::set<std::string> acknowledged, unanswered;
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      try {
        client::AdminClient c(client::ParseHostPort(server.Address()), "admin", "admin");
        // There is no end condition; each client runs until the stop makes a call fail.
        for (int i = 0;; ++i) {
          const std::string pos = prefix + IntToStr(t) + "-" + IntToStr(i);
          Variant reply;
          try {
            reply = c.Icomm().Call(rcSaveClassData,
                                   {c.LoginId(), header, CompressPacket(InsertPos(1, pos, "s")), ""});
          } catch (const Error&) {
            std::lock_guard lock(mutex);
            unanswered.insert(pos);  // the stop took the connection: this save may or may not be stored
            return;
          }
          // ASSERT in a lambda ends only that client thread; the others keep saving.
          ASSERT_EQ(reply, Variant(std::int32_t{1})) << reply.ToString();
          std::lock_guard lock(mutex);
          acknowledged.insert(pos);
          ++acknowledgedCount;
        }
      } catch (const Error&) {
        // The stop came before this client had logged in.
      }
    });
  }
  // The stop comes after 200 acknowledged saves, or after 60 s if fewer arrive, so it usually
  // lands in the middle of saves.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (acknowledgedCount < 200 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const int status = server.Stop();
  // Clients are joined after the stop; each ends through its failed call or its failed login.
  for (auto& c : clients) c.join();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::set<std::string> stored;
  auto db = OpenDbConnector(url)->Connect();
  for (const auto& row :
       db->Execute("SELECT LoginPos FROM tUsrLoginPos WHERE LoginPos LIKE '" + prefix + "%'").rows)
    stored.insert(row.at(0).ToString());
  // Every acknowledged save must be stored.
  for (const std::string& pos : acknowledged)
    EXPECT_EQ(stored.count(pos), 1u) << pos << " acknowledged, not stored";
  // Every stored save must have been acknowledged. Unanswered positions are in neither set, so a
  // stored unanswered save fails this check.
  for (const std::string& pos : stored)
    EXPECT_EQ(acknowledged.count(pos), 1u) << pos << " stored, not acknowledged";
  ::testing::Test::RecordProperty("acknowledged", static_cast<int>(acknowledged.size()));
  ::testing::Test::RecordProperty("unanswered", static_cast<int>(unanswered.size()));
}

// SIGTERM while 8 clients save as fast as they can: the server drains, so every save a client got "1" for is
// stored, and every stored save was answered (none committed whose reply was cut off by the stop).
TEST(ServerProcess, SigtermDuringASaveStormLosesNoAcknowledgement) {
  // Three stops, each of a server on the same file, so that a stop finds saves in progress in most runs.
  const std::string url = "sqlite:" + test::MakeTempDir("storm") + "/db.sqlite";
  // Each round has its own prefix ("S0-", "S1-", "S2-"), so the LIKE in one round never counts
  // rows from another round on the same file.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    StormAndStop(url, "S" + IntToStr(round) + "-");
  }
}

}  // namespace
}  // namespace sw::appserver
