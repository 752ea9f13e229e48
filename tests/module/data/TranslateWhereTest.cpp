// The pure condition translation: condition texts over a class description built in code become SQL with no
// session and no server; look-ups come in through the functions the caller passes; malformed texts are
// refused with sw::Error.
#include "sw/data/TranslateWhere.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OrderDesc.h"
#include "sw/core/Error.h"

namespace sw {
namespace {

// Orders: a text code, a number, a date text, an enumeration and a look-up by name.
class TranslateWhereTest : public ::testing::Test {
 protected:
  TranslateWhereTest() { testing::FillOrders(desc); }
  TSysClassDesc desc;
};

TEST_F(TranslateWhereTest, ConditionsBecomeSql) {
  struct Case {
    const char* condition;
    const char* sql;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"   ", ""},
      {"[单号]='A1'", "OrderNo = 'A1'"},
      {"[订单.单号] = ' A1 ' AND [tOrder.数量]>=2", "OrderNo = 'A1' AND Qty >= 2"},
      {"[数量]<>0 OR [数量]<-1 OR [数量]>5", "Qty <> 0 OR Qty < -1 OR Qty > 5"},
      {"(([单号]='a' or [单号]='b') and [数量]>1)", "(( OrderNo = 'a' or OrderNo = 'b' ) and Qty > 1 )"},
      {"[单号] like '%a b%'", "OrderNo like '%a b%'"},
      {"[单号]='O''Brien'", "OrderNo = 'O''Brien'"},
      {"[数量]=", "Qty ="},
      {"[数量]=''", "Qty = 0"},
      {"[日期]>=#tOrder.BillDate#", "BillDate >= tOrder.BillDate"},
      {"[日期]>='2024-05-01'", "BillDate >= '2024-05-01'"},
      {"[状态]='已审核'", "Status = '1'"},
      {"[状态]=草稿", "Status = '0'"},
      {"[状态]='9'", "Status = '9'"},
      {"[组织]='总部'", "OrgCode = '总部'"},
      {"[其他.单号]='1'", "[其他.单号] = '1'"},
      {"[未知]='1'", "[未知] = '1'"},
      {"qty=3 and tOrder.OrderNo='Z'", "qty = 3 and tOrder.OrderNo = 'Z'"},
      {"a=1 and b<2", "a = 1 and b < 2"},
      {"PluCode='690'", "PluCode = '690'"},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateWhere(desc, c.condition).Sql, c.sql) << c.condition;
}

TEST_F(TranslateWhereTest, LookupsComeFromTheCaller) {
  WhereLookups lookups;
  std::vector<std::string> asked;
  lookups.findRefKey = [&](const TSysPropDesc& prop, const std::string& name, std::string& key) {
    asked.push_back(prop.FieldName + ":" + name);
    if (name != "总部") return false;
    key = "01";
    return true;
  };
  lookups.findArticle = [](const std::string& value, std::string& plu) {
    if (value != "6901234") return false;
    plu = "P001";
    return true;
  };
  struct Case {
    const char* condition;
    const char* sql;
  };
  const std::vector<Case> cases = {
      {"[组织]='总部'", "OrgCode = '01'"},       {"[组织]='分店'", "OrgCode = '分店'"},
      {"PluCode='6901234'", "PluCode = 'P001'"}, {"tSkuPlu.PLUCODE=6901234", "tSkuPlu.PLUCODE = 'P001'"},
      {"PluCode='7000'", "PluCode = '7000'"},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateWhere(desc, c.condition, lookups).Sql, c.sql) << c.condition;
  EXPECT_EQ(asked, (std::vector<std::string>{"OrgCode:总部", "OrgCode:分店"}));

  // A property finder of the caller replaces the description's own.
  WhereLookups finder;
  finder.findProp = [this](std::string_view reference) {
    return reference == "[明细.行号]" ? desc.Prop(2) : FindPropIn(desc, reference);
  };
  EXPECT_EQ(TranslateWhere(desc, "[明细.行号]=3 AND [单号]='x'", finder).Sql, "Qty = 3 AND OrderNo = 'x'");
}

TEST_F(TranslateWhereTest, LastFieldFollowsTheTokens) {
  TWhereTranslation t = TranslateWhere(desc, "[单号]='1' AND Qty>2");
  EXPECT_EQ(t.LastField, "Qty");
  EXPECT_EQ(TranslateWhere(desc, "[未知]='1'").LastField, "[未知]");
  // A value at the very start belongs to the field the caller says came last; an empty condition keeps it.
  EXPECT_EQ(TranslateWhere(desc, "'5'", {}, "Qty").Sql, "5");
  // ... and, Qty being numeric, must then be a number: a text would be spliced into the SQL.
  EXPECT_THROW(TranslateWhere(desc, "'x'", {}, "Qty"), Error);
  EXPECT_EQ(TranslateWhere(desc, "", {}, "Qty").LastField, "Qty");
}

TEST_F(TranslateWhereTest, MalformedConditionsAreRefused) {
  for (const char* condition : {"[单号]='abc", "'", "[单号", "[单号]='it''s", "a=1 AND [数量"}) {
    EXPECT_THROW(TranslateWhere(desc, condition), Error) << condition;
  }
  // Odd but closed texts translate to something; none of them may crash.
  for (const char* condition : {"]", "[]", "''", "((((", "))", "#", "##", "= = =", "[[a]]", "[a'b']",
                                "'a'[b]", "<><=>=", "AND OR", "[单号]=#", "\t\n", "[单号]='#'"}) {
    EXPECT_NO_THROW(TranslateWhere(desc, condition)) << condition;
  }
}

TEST(SubstituteSessionValuesTest, PlaceholdersFromTheLookup) {
  const std::map<std::string, std::string, std::less<>> session = {
      {"CurOrgCode", "0101"}, {"CurOrgName", "O'Neil店"}, {"CurUserID", "12"}, {"CurOrgType", "1"}};
  std::vector<std::string> asked;
  const SessionLookup lookup = [&](std::string_view name) {
    asked.emplace_back(name);
    auto it = session.find(name);
    return it == session.end() ? std::string() : it->second;
  };
  struct Case {
    const char* text;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"OrgCode=system.OrgCode OR InOrg=System.ORGCODE", "OrgCode='0101' OR InOrg='0101'"},
      {"UserID=SYSTEM.USERID", "UserID=12"},
      {"Name=SYSTEM.ORGNAME", "Name='O''Neil店'"},
      {"t=SYSTEM.ORGTYPE and c=SYSTEM.CKCODE", "t='1' and c=''"},
      {"no placeholder", "no placeholder"},
  };
  for (const Case& c : cases) EXPECT_EQ(SubstituteSessionValues(c.text, lookup), c.result) << c.text;
  // Only the names whose placeholder occurs are asked for.
  EXPECT_EQ(asked,
            (std::vector<std::string>{"CurOrgCode", "CurUserID", "CurOrgName", "CurCkCode", "CurOrgType"}));
}

}  // namespace
}  // namespace sw
