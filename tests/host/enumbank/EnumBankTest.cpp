/*
 * Tests GetEnumList and EnumListStatement against a scripted test server. SetUp starts the server,
 * puts login id L-1 in the session and points Icomm at the server. Each test sets the reply to
 * kEnumOpenSqlCall, then checks the "code-name" entries built from it, the statement and arguments
 * the server received, and how a text reply, an empty reply or a missing Icomm fail.
 */
#include "sw/enumbank/EnumBank.h"

#include <gtest/gtest.h>

#include "sw/core/Error.h"
#include "sw/dataset/Packet.h"
#include "sw/dispatch/RemoteObject.h"
#include "sw/formats/PacketZip.h"
#include "sw/hostvars/HostVars.h"
#include "sw/testing/TestServer.h"

namespace sw {
namespace {

// Two rows with padded values ("1 " with "启用", "0" with " 停用 "). The expected entries "1-启用" and
// "0-停用" show that both the code and the name are trimmed.
Variant EnumPacket() {
  PacketWriter w;
  w.AddField("EnumValueID", TFieldType::ftString, 10);
  w.AddField("EnumValueName", TFieldType::ftString, 40);
  w.AddText("1 ");
  w.AddText("启用");
  w.EndRow();
  w.AddText("0");
  w.AddText(" 停用 ");
  w.EndRow();
  return w.FinishVariant();
}

class EnumBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Start();
    ClearSession();
    SetStringByName("LoginId", "L-1");
    SetIcomm(std::make_shared<RemoteObject>("127.0.0.1", server.Port(), "Icomm"));
  }
  // Drops the Icomm that SetUp made and empties the session, so the next test starts with neither.
  void TearDown() override {
    SetIcomm(nullptr);
    ClearSession();
  }
  testing::TestServer server;
};

TEST_F(EnumBankTest, FillsCodeDashNameEntriesFromPlainOrCompressedReplies) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    server.Reply("Icomm", kEnumOpenSqlCall, compressed ? CompressPacket(EnumPacket()) : EnumPacket());
    // The list starts with a stale entry, and the expected result shows it is replaced rather than
    // appended to.
    std::vector<std::string> list = {"old entry"};
    GetEnumList("12", "EnumValueID<>'9'", list);
    EXPECT_EQ(list, (std::vector<std::string>{"1-启用", "0-停用"}));
  }
  auto calls = server.CallsOf(kEnumOpenSqlCall);
  ASSERT_EQ(calls.size(), 2u);
  // Only one call is checked, since both loop passes send the same text: the type number goes in
  // bare, and the condition is wrapped in parentheses after an AND.
  EXPECT_EQ(calls[0].args,
            (std::vector<Variant>{"L-1",
                                  "SELECT EnumValueID, EnumValueName FROM tSysEnumValue WHERE EnumTypeID=12"
                                  " AND (EnumValueID<>'9') ORDER BY DispIndex, EnumValueID"}));
}

TEST_F(EnumBankTest, StatementAndFailures) {
  // The spaces around the type number are trimmed, and a condition of only spaces adds no AND
  // clause.
  EXPECT_EQ(EnumListStatement(" 7 ", "  "),
            "SELECT EnumValueID, EnumValueName FROM tSysEnumValue WHERE EnumTypeID=7 ORDER BY DispIndex, "
            "EnumValueID");
  std::vector<std::string> list;
  EXPECT_THROW(GetEnumList("7 OR 1=1", "", list), Error);  // the type number is never pasted unchecked
  // A text reply is taken as the server's refusal and thrown as an Error carrying that same text.
  server.Reply("Icomm", kEnumOpenSqlCall, Variant("表 tSysEnumValue 不存在"));
  try {
    GetEnumList("7", "", list);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "表 tSysEnumValue 不存在");
  }
  // An empty reply means no rows: the list is emptied, so the earlier "x" is gone.
  server.Reply("Icomm", kEnumOpenSqlCall, Variant());
  list = {"x"};
  GetEnumList("7", "", list);
  EXPECT_TRUE(list.empty());
  // Without an Icomm there is no way to reach the server, and the call throws instead of returning
  // an empty list.
  SetIcomm(nullptr);
  EXPECT_THROW(GetEnumList("7", "", list), Error);
}

}  // namespace
}  // namespace sw
