// The notation of the condition dialog explained into the entity's condition language, over a class built
// in code: what each operator and value becomes, and what a damaged condition is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WhereNotation.h"
#include "sw/core/Error.h"
#include "sw/data/USysDict.h"

namespace sw::clientkit {
namespace {

using namespace std::string_literals;

class WhereNotationTest : public ::testing::Test {
 protected:
  WhereNotationTest() {
    desc.Rec().ClassCaption = "用户";
    desc.Rec().TableName = "tUsrUser";
    Add("用户编码", "UserCode", 1);
    Add("有效", "IsActive", 22).EditKind = ekEnum;
    Add("打印次数", "PrnTimes", 11);
    Add("创建日期", "CreateDate", 21);
    Add("登录时刻", "LoginTime", 24);
    Add("合计", "", 11);
    TSysPropDesc& org = Add("所属组织", "OrgCode", 1);
    org.EditKind = ekLookup3;
    org.RefNameField = "OrgName";
  }
  TSysPropDesc& Add(const std::string& caption, const std::string& field, int dataType) {
    TSysPropDesc& p = desc.AddProp();
    p.PropId = desc.PropCount();
    p.Caption = caption;
    p.FieldName = field;
    p.DataType = static_cast<std::uint8_t>(dataType);
    return p;
  }
  std::string Fault(const std::string& notation) {
    try {
      return "explained as: " + ExplainNotation(desc, notation);
    } catch (const Error& e) {
      return e.what();
    }
  }
  TSysClassDesc desc;
};

TEST_F(WhereNotationTest, ClausesBecomeConditionsOverFieldNames) {
  struct Case {
    const char* notation;
    const char* condition;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"  \n ", ""},
      // Enumeration names and look-up names stay names: the entity's translation turns them into codes.
      {"[有效] = '是'", "IsActive = '是'"},
      {"[所属组织] <> '总部'", "OrgCode <> '总部'"},
      // Numbers are written bare, quoted or not in the notation; texts and dates as quoted literals.
      {"[打印次数] >= 3", "PrnTimes >= 3"},
      {"[打印次数]>='3'", "PrnTimes >= 3"},
      {"[打印次数] < -1.5", "PrnTimes < -1.5"},
      {"[打印次数]>='\n\n2E5 '", "PrnTimes >= 2E5"},
      {"[用户编码] = 'O''Brien'", "UserCode = 'O''Brien'"},
      {"[用户编码] = 'a\tb\r\nc'", "UserCode = 'a\tb\r\nc'"},
      {"[创建日期] <= '2024-05-01'", "CreateDate <= '2024-05-01'"},
      {"[登录时刻] > '08:30:00'", "LoginTime > '08:30:00'"},
      // The text operators.
      {"[用户编码] 包含 'a''b'", "UserCode LIKE '%a''b%'"},
      {"[用户编码] 不包含 'x'", "not (UserCode LIKE '%x%')"},
      {"[用户编码] 开头是 'ad'", "UserCode LIKE 'ad%'"},
      {"[创建日期] 为空 或者 [创建日期] 不为空", "CreateDate is null or CreateDate is not null"},
      // Joining and brackets; the English connectives are read too.
      {"[有效] = '是' 并且 ([用户编码] = 'admin' 或者 [所属组织] = '01')",
       "IsActive = '是' and (UserCode = 'admin' or OrgCode = '01')"},
      {"(([打印次数] > 1)) and [用户编码] = 'a' OR [用户编码] = 'b'",
       "((PrnTimes > 1)) and UserCode = 'a' or UserCode = 'b'"},
      // A caption qualified with the class caption.
      {"[用户.用户编码] = 'a'", "UserCode = 'a'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notation);
    EXPECT_EQ(ExplainNotation(desc, c.notation), c.condition);
  }
}

TEST_F(WhereNotationTest, TheDialogsClausesExplainAsComposed) {
  struct Case {
    const char* caption;
    const char* op;
    const char* value;
    const char* notation;
    const char* condition;
  };
  const std::vector<Case> cases = {
      {"用户编码", "包含", "O'B", "[用户编码] 包含 'O''B'", "UserCode LIKE '%O''B%'"},
      {"打印次数", ">", "2", "[打印次数] > '2'", "PrnTimes > 2"},
      {"创建日期", "为空", "ignored", "[创建日期] 为空", "CreateDate is null"},
      {"有效", "=", "否", "[有效] = '否'", "IsActive = '否'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notation);
    const std::string notation = ClauseNotation(c.caption, c.op, c.value);
    EXPECT_EQ(notation, c.notation);
    EXPECT_EQ(ExplainNotation(desc, notation), c.condition);
  }
  for (const std::string& op : NotationOperators())
    EXPECT_EQ(OperatorTakesValue(op), op != "为空" && op != "不为空") << op;
}

// A damaged condition is refused with a message that names the faulty part; nothing of it reaches SQL.
TEST_F(WhereNotationTest, DamagedConditionsNameTheirFault) {
  struct Case {
    std::string notation;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"[姓名] = '张三'", "条件中的属性 [姓名] 不属于 用户。"},
      {"[用户编码] = 'abc", "条件中的引号没有结束：'abc"},
      {"[用户编码 = 'abc'", "条件中的方括号没有结束：[用户编码 = 'abc'"},
      {"[打印次数] = 1 ]", "条件中多了一个方括号 ]。"},
      {"[用户编码] 'abc'", "条件中 [用户编码] 之后缺少运算符。"},
      {"[用户编码] LIKE 'abc'", "条件中 [用户编码] 之后缺少运算符。"},
      {"[用户编码] =", "条件中 [用户编码] = 之后缺少值。"},
      {"[用户编码] = 并且 [有效] = '是'", "条件中 [用户编码] = 之后缺少值。"},
      {"([用户编码] = 'a'", "条件中的括号不成对：缺少 )。"},
      {"[用户编码] = 'a')", "条件中的括号不成对：多了一个 )。"},
      {"[用户编码] = 'a' [有效] = '是'", "条件中 [有效] 之前缺少 并且 或 或者。"},
      {"[用户编码] = 'a' 并且", "条件在 并且 之后不完整。"},
      {"并且 [用户编码] = 'a'", "条件中 并且 的位置应当是 [属性]。"},
      {"()", "条件中 ) 的位置应当是 [属性]。"},
      {"[打印次数] = 'abc'", "条件中 [打印次数] 的值必须是数字：abc"},
      {"[打印次数] = 1 or 1=1", "条件中 1 的位置应当是 [属性]。"},
      {"[用户编码] = 'a'; drop table tUsrUser", "条件中 ; 之前缺少 并且 或 或者。"},
      {"[打印次数] 包含 '1'", "条件中 [打印次数] 不是文字，不能用 包含。"},
      {"[创建日期] 开头是 '2024'", "条件中 [创建日期] 不是文字，不能用 开头是。"},
      {"[创建日期] > 'yesterday'", "条件中 [创建日期] 的值不是日期或时间：yesterday"},
      {"[登录时刻] = '2024-13-01'", "条件中 [登录时刻] 的值不是日期或时间：2024-13-01"},
      {"[其它.用户编码] = 'a'", "条件中的属性 [其它.用户编码] 不属于 用户。"},
      {"有效用户", "条件中 有效用户 的位置应当是 [属性]。"},
      {"[合计] > 1", "条件中的属性 [合计] 没有字段，不能用于条件。"},
      // Control characters, in a value too: a zero byte would cut the statement short in the database.
      {"[用户编码] = 'a\0b'"s, "条件中有控制字符（代码 0）。"},
      {"[打印次数] = 1\x01", "条件中有控制字符（代码 1）。"},
      {"[用户编码] = 'a\x7f'", "条件中有控制字符（代码 127）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notation);
    EXPECT_EQ(Fault(c.notation), c.message);
  }
  // Brackets nest up to 64 levels; a text of a million brackets is refused, not a stack overflow.
  const std::string clause = "[打印次数] > 1";
  EXPECT_EQ(Fault(std::string(64, '(') + clause + std::string(64, ')')),
            "explained as: " + std::string(64, '(') + "PrnTimes > 1" + std::string(64, ')'));
  EXPECT_EQ(Fault(std::string(65, '(') + clause + std::string(65, ')')), "条件中的括号超过 64 层。");
  EXPECT_EQ(Fault(std::string(1000000, '(')), "条件中的括号超过 64 层。");
}

}  // namespace
}  // namespace sw::clientkit
