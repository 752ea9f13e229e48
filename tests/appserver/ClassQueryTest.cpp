// Statements built from a class description: what a read condition becomes, and names that may not reach SQL.
#include <gtest/gtest.h>

#include "sw/appserver/ClassQuery.h"
#include "sw/core/Error.h"

namespace sw::appserver {
namespace {

// Class 2006 with two key properties (UserID with DataType 16, LoginPos with DataType 1) and a
// non-key Remark; IndexFields becomes the ORDER BY unchanged.
ClassDef TwoKeyClass() {
  ClassDef c;
  c.rec.ClassID = 2006;
  c.rec.TableName = "tUsrLoginPos";
  c.rec.IndexFields = "UserID,LoginPos DESC";
  TSysPropDescRec a, b, r;
  a.PropId = 1;
  a.FieldName = "UserID";
  a.DataType = 16;
  a.IsKey = 1;
  b.PropId = 2;
  b.FieldName = "LoginPos";
  b.DataType = 1;
  b.IsKey = 1;
  r.PropId = 3;
  r.FieldName = "Remark";
  r.DataType = 1;
  c.props = {a, b, r};
  return c;
}

TEST(ClassQuery, ReadConditionIsKeyValuesOrSql) {
  struct Case {
    const char* condition;
    const char* where;  // expected text after " WHERE "; "" for none
    std::size_t params;
  };
  // As these cases show, only the shapes of the second and third cases become key values bound as
  // trimmed parameters; every other condition, even one whose semicolon gives exactly two parts,
  // goes into WHERE verbatim with no parameters.
  const Case cases[] = {
      {"", "", 0},
      {"7;POS-1", "tUsrLoginPos.UserID = ? AND tUsrLoginPos.LoginPos = ?", 2},
      {" 7 ; POS 1 ", "tUsrLoginPos.UserID = ? AND tUsrLoginPos.LoginPos = ?", 2},
      {"7", "7", 0},  // one value for two keys: taken as SQL (and the database judges it)
      {"UserID=7;x", "UserID=7;x", 0},
      {"UserID in (1;2)", "UserID in (1;2)", 0},
      {"LoginPos like 'a;b'", "LoginPos like 'a;b'", 0},
  };
  for (const auto& c : cases) {
    // A fresh plan for each case, because ApplyReadCondition adds to the plan it is given.
    SelectPlan plan = BuildClassSelect(TwoKeyClass(), "", "");
    ApplyReadCondition(TwoKeyClass(), c.condition, plan);
    const auto at = plan.select.find(" WHERE ");
    // at + 7 skips the seven characters of " WHERE ".
    EXPECT_EQ(at == std::string::npos ? "" : plan.select.substr(at + 7), c.where) << c.condition;
    EXPECT_EQ(plan.params.size(), c.params) << c.condition;
  }
  SelectPlan plan = BuildClassSelect(TwoKeyClass(), "", "");
  // The quote in O'Hara reaches params[1] unchanged, so no escaping is done in the SQL text.
  ApplyReadCondition(TwoKeyClass(), "7;O'Hara", plan);
  EXPECT_EQ(plan.params.at(1), Variant("O'Hara")) << "a value is a parameter, never SQL text";
  EXPECT_EQ(plan.orderBy, " ORDER BY UserID,LoginPos DESC");
}

TEST(ClassQuery, NamesThatAreNotPlainSqlNamesAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(ClassDef&);
    const char* fields;
  };
  // Each case spoils exactly one name: table, field or order; "SIDEWAYS" is not an accepted order
  // word, and the last case asks for a field the class lacks.
  const Case cases[] = {
      {"table", [](ClassDef& c) { c.rec.TableName = "t; DROP TABLE x"; }, ""},
      {"field", [](ClassDef& c) { c.props[2].FieldName = "Remark) FROM x --"; }, ""},
      {"order", [](ClassDef& c) { c.rec.IndexFields = "UserID; DELETE FROM tUsrUser"; }, ""},
      {"order word", [](ClassDef& c) { c.rec.IndexFields = "UserID SIDEWAYS"; }, ""},
      {"unknown field", [](ClassDef&) {}, "UserID,NoSuchField"},
  };
  for (const auto& c : cases) {
    ClassDef cls = TwoKeyClass();
    c.spoil(cls);
    EXPECT_THROW(BuildClassSelect(cls, c.fields, ""), Error) << c.what;
  }
  // Field names match without regard to case: "remark" repeats "Remark", and the fields keep the
  // order they were first named in.
  const SelectPlan plan = BuildClassSelect(TwoKeyClass(), "Remark,UserID,remark", "");
  ASSERT_EQ(plan.fields.size(), 2u) << "a field named twice travels once";
  EXPECT_EQ(plan.fields[0].Name, "Remark");
  // fields[1] is UserID, whose DataType 16 comes back as ftLargeint.
  EXPECT_EQ(plan.fields[1].DataType, TFieldType::ftLargeint);
}

// The login positions with the user's code (a kind-4 dependent of the user look-up) and the user's name.
ClassDef LookedUpClass() {
  // UserID becomes an EditKind 2 look-up into tUsrUser showing UserName; UserCode is an EditKind 4
  // property whose RefId 1 is the PropId of UserID.
  ClassDef c = TwoKeyClass();
  TSysPropDescRec& user = c.props[0];
  user.EditKind = 2;
  user.RefTable = "tUsrUser";
  user.RefKeyField = "UserId";
  user.RefNameField = "UserName";
  TSysPropDescRec code;
  code.PropId = 4;
  code.FieldName = "UserCode";
  code.TableName = "tUsrUser";
  code.DataType = 1;
  code.EditKind = 4;
  code.RefId = 1;
  c.props.push_back(code);
  return c;
}

TEST(ClassQuery, ConditionOnLookedUpColumnsReadsFromADerivedTable) {
  // Each look-up column comes from a scalar subquery, with MAX giving one value per key; the
  // derived table keeps the alias tUsrLoginPos, so conditions qualified with the table name still
  // resolve.
  const std::string derived =
      "SELECT tUsrLoginPos.UserID, tUsrLoginPos.LoginPos, tUsrLoginPos.Remark, "
      "tUsrLoginPos.UserCode, tUsrLoginPos.UserID$ FROM (SELECT tUsrLoginPos.*, "
      "(SELECT MAX(R.UserCode) FROM tUsrUser R WHERE R.UserId = tUsrLoginPos.UserID) AS "
      "UserCode, (SELECT MAX(R.UserName) FROM tUsrUser R WHERE R.UserId = "
      "tUsrLoginPos.UserID) AS UserID$ FROM tUsrLoginPos) tUsrLoginPos";
  struct Case {
    const char* condition;
    bool derived;
  };
  // The derived form is used only when the condition names a computed column (UserCode or UserID$)
  // outside quoted text, in any letter case and as a whole word: UserCodes does not count, and a
  // quote doubled inside a text does not end it.
  const Case cases[] = {
      {"", false},
      {"Remark='x'", false},
      {"Remark='UserCode' OR Remark='it''s UserID$'", false},  // the names inside quoted texts
      {"UserCodes=1", false},
      {"usercode='zhangsan'", true},
      {"tUsrLoginPos.UserCode='zhangsan'", true},
      {"Remark='x' AND UserID$ LIKE '张%'", true},
      {"Remark='it''s' AND UserCode='a'", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    const SelectPlan plan = BuildClassSelect(LookedUpClass(), "", c.condition);
    EXPECT_EQ(plan.select.starts_with(derived), c.derived) << plan.select;
    // The condition is appended as written either way; with no condition, the statement ends at
    // the table name or alias.
    EXPECT_EQ(plan.select.ends_with(*c.condition ? std::string(" WHERE ") + c.condition : "tUsrLoginPos"),
              true)
        << plan.select;
    EXPECT_EQ(plan.orderBy, " ORDER BY UserID,LoginPos DESC");
    // Three table columns, then UserCode, then the look-up's name column UserID$ last.
    ASSERT_EQ(plan.fields.size(), 5u);
    EXPECT_EQ(plan.fields[4].Name, "UserID$");
  }
  // A read by key values stays on the table; a read by a condition naming a computed column does not.
  SelectPlan byKey = BuildClassSelect(LookedUpClass(), "", "");
  // Key values bind the two key columns, which the table itself holds, so no computed column is
  // needed.
  ApplyReadCondition(LookedUpClass(), "7;POS-1", byKey);
  EXPECT_FALSE(byKey.select.starts_with(derived));
  SelectPlan byCode = BuildClassSelect(LookedUpClass(), "", "");
  ApplyReadCondition(LookedUpClass(), "UserCode='zhangsan'", byCode);
  EXPECT_TRUE(byCode.select.starts_with(derived)) << byCode.select;
}

}  // namespace
}  // namespace sw::appserver
