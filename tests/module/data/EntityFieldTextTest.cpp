// Field text of the entity: display and input by data type, the input path with its checks, and look-ups
// (plain, article search, secondary bar codes) against canned statement results.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/data/sysBaseBL.h"
#include "sw/dataset/Packet.h"

namespace sw {
namespace {

// An entity whose statements are answered from a table of canned results: the first rule whose key occurs
// in the statement answers it; statements without a rule return an empty packet of one column.
class CannedEntity : public TSysClassEntity {
 public:
  // The class description starts empty here; SetUp fills its properties and loads the packet
  // before each test.
  CannedEntity() : TSysClassEntity(3001) {}

  // Each statement is recorded before it is answered. Tests can then check the exact text sent, or
  // clear statements first and check that none was sent. Rules are tried in vector order and
  // matched by substring, so an earlier short key shadows any later rule whose key contains it.
  bool OpenClientDataSet(TClientDataSet& target, const std::string& sql) override {
    statements.push_back(sql);
    for (const auto& [key, packet] : answers)
      if (sql.find(key) != std::string::npos) {
        target.SetData(packet);
        return true;
      }
    // The fallback is a packet with one column named Nothing and no rows; the article test expects
    // a search answered this way to find nothing.
    PacketWriter w;
    w.AddField("Nothing", TFieldType::ftString, 10);
    target.SetData(w.FinishVariant());
    return true;
  }

  // Pairs of a statement substring and the packet that answers it; a vector keeps the order in
  // which rules are tried.
  std::vector<std::pair<std::string, Variant>> answers;
  // Every statement passed to OpenClientDataSet, in call order; the article test indexes it to
  // check the second and third statements of one look-up.
  std::vector<std::string> statements;
};

// Builds a packet of 40-character text columns. Each row should give one value per field in field
// order, because values are written in sequence and EndRow closes the row.
Variant TextRows(const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& rows) {
  PacketWriter w;
  for (const std::string& f : fields) w.AddField(f, TFieldType::ftString, 40);
  for (const auto& row : rows) {
    for (const std::string& v : row) w.AddText(v);
    w.EndRow();
  }
  return w.FinishVariant();
}

// One row of the fixture's property table: field name, caption, data type, edit kind and the
// column type used in the packet.
struct PropSpec {
  const char* field;
  const char* caption;
  int dataType;
  int editKind;
  TFieldType storage;
};

// One property per display rule; every column is bound to its description once the packet loads.
class FieldTextTest : public ::testing::Test {
 protected:
  // Property ids are assigned 1 to 16 in table order, so Org gets id 11, and OrgType and OrgTel
  // refer to it by that id.
  void SetUp() override {
    TSysClassDesc& d = entity.ClassDesc();
    d.Rec().TableName = "tTest";
    d.Rec().ClassCaption = "测试";
    const std::vector<PropSpec> specs = {
        {"Flag", "启用", 1, 1, TFieldType::ftString},     {"Amount", "金额", 13, 0, TFieldType::ftFloat},
        {"Day", "日期", 23, 0, TFieldType::ftString},     {"Code", "编码", 1, 0, TFieldType::ftString},
        {"Active", "有效", 22, 0, TFieldType::ftString},  {"Price", "单价", 13, 0, TFieldType::ftFloat},
        {"Kind", "类型", 1, 1, TFieldType::ftString},     {"Qty", "数量", 11, 0, TFieldType::ftInteger},
        {"Stamp", "时间", 21, 0, TFieldType::ftDateTime}, {"Fmt", "格式", 1, 0, TFieldType::ftString},
        {"Org", "组织", 1, 3, TFieldType::ftString},      {"OrgType", "组织类型", 1, 4, TFieldType::ftString},
        {"OrgTel", "电话", 1, 4, TFieldType::ftString},   {"Plu", "商品", 1, 2, TFieldType::ftString},
        {"At", "时刻", 24, 0, TFieldType::ftString},      {"Big", "编号", 16, 0, TFieldType::ftLargeint},
    };
    PacketWriter w;
    int id = 0;
    for (const PropSpec& s : specs) {
      TSysPropDesc& p = d.AddProp();
      p.PropId = ++id;
      p.FieldName = s.field;
      p.Caption = s.caption;
      p.DataType = static_cast<std::uint8_t>(s.dataType);
      p.EditKind = static_cast<std::uint8_t>(s.editKind);
      p.TableName = "tTest";
      // Only text columns get a size of 40; numeric and date columns are added with size 0.
      w.AddField(s.field, s.storage, s.storage == TFieldType::ftString ? 40 : 0);
    }
    // Org$ and Plu$ have no property of their own. The tests read Org$ for the name that goes with
    // the Org code.
    w.AddField("Org$", TFieldType::ftString, 40);
    w.AddField("Plu$", TFieldType::ftString, 40);
    // Flag and Kind both use edit kind 1. Kind also gets an explicit list whose entries start with
    // the stored code and a dash.
    Prop("Flag").RefId = 1;
    Prop("Amount").Decimals = 2;
    Prop("Amount").ZeroAsBlank = 1;
    Prop("Day").Required = 1;
    // MaxLength counts characters, not bytes: the input test stores 编码长文本 as 编码长.
    Prop("Code").MaxLength = 3;
    // The format names the Fmt column between at signs, so Price is shown with the format text
    // held in Fmt on the current row. When Fmt is null, the Decimals rule gives the text.
    Prop("Price").DisplayFormat = "@Fmt@";
    Prop("Price").Decimals = 2;
    Prop("Kind").RefId = 2;
    Prop("Kind").EnumList = {"1-普通", "2-管理员"};
    Prop("Qty").ZeroAsBlank = 1;
    // Org is a look-up on tOrg: the typed code is matched against OrgCode, and the name is taken
    // from OrgName.
    TSysPropDesc& org = Prop("Org");
    org.RefTable = "tOrg";
    org.RefKeyField = "OrgCode";
    org.RefKeyType = 1;
    org.RefNameField = "OrgName";
    // OrgType and OrgTel point at Org by its property id and name the column of the Org look-up
    // row to copy. The look-up test expects them filled from the OrgType and Tel columns, and
    // emptied along with the code.
    TSysPropDesc& type = Prop("OrgType");
    type.RefId = org.PropId;
    type.RefKeyField = "OrgType";
    TSysPropDesc& tel = Prop("OrgTel");
    tel.RefId = org.PropId;
    tel.RefKeyField = "Tel";
    // With RefMode 2 on TSKUPLU, the look-up searches code, cargo number and bar code together,
    // then secondary bar codes, as the article test traces.
    TSysPropDesc& plu = Prop("Plu");
    plu.RefTable = "TSKUPLU";
    plu.RefMode = 2;
    plu.RefKeyField = "PluCode";
    plu.RefNameField = "PluName";
    ASSERT_TRUE(entity.SetClassData(w.FinishVariant()));
    // After Append the entity is inserting a new row; the default-value and refused-input tests
    // rely on that state.
    entity.Append();
  }

  // Dereferences without a check, so the name must be one of the fixture's properties.
  TSysPropDesc& Prop(const char* field) { return *entity.ClassDesc().FindByFieldName(field); }
  TField& Field(const char* name) { return entity.FieldByName(name); }

  CannedEntity entity;
  RecordingMessageSink sink;
  // The scoped sink sends message boxes to sink while the fixture lives. It is declared after
  // sink, so it is built after sink and destroyed before it.
  ScopedMessageSink scoped{sink};
};

TEST_F(FieldTextTest, DisplayTextByDataTypeAndFormat) {
  struct Case {
    const char* field;
    Variant value;
    const char* fmt;  // value of the Fmt column, read by the formula format of Price
    const char* shown;
  };
  // Worked values: with Decimals 2, 3.14159 shows 3.14 and -2.5 shows -2.50. A zero Amount or Qty
  // shows blank because ZeroAsBlank is set. Active shows Y and n as 1 and 0, and null as 0. Day
  // pads 2009-2-3 to 2009-02-03.
  const std::vector<Case> cases = {
      {"Flag", Variant("1"), "", "是"},
      {"Flag", Variant("0"), "", "否"},
      {"Amount", Variant(0.0), "", ""},
      {"Amount", Variant(3.14159), "", "3.14"},
      {"Amount", Variant(-2.5), "", "-2.50"},
      {"Active", Variant("Y"), "", "1"},
      {"Active", Variant("n"), "", "0"},
      {"Active", Variant::Null(), "", "0"},
      {"Qty", Variant(std::int32_t{0}), "", ""},
      {"Qty", Variant(std::int32_t{7}), "", "7"},
      {"Stamp", Variant::Date(EncodeDateTime(2009, 2, 3, 4, 5, 6)), "", "2009-02-03 04:05:06"},
      {"Day", Variant("2009-2-3"), "", "2009-02-03"},
      {"At", Variant("4:05:06"), "", "04:05:06"},
      {"Price", Variant(2.0), "#0.000", "2.000"},
      {"Price", Variant(2.0), "", "2.00"},  // the formula gives no text: the decimals rule
      {"Big", Variant(std::int64_t{1234567}), "", "1234567"},
      {"Day", Variant("no date"), "", ""},  // a value that cannot be shown shows nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.shown);
    Field(c.field).SetValue(c.value);
    // Fmt is set on every case so a format from one case cannot carry into the next; an empty
    // format is stored as null.
    Field("Fmt").SetValue(std::string(c.fmt).empty() ? Variant::Null() : Variant(c.fmt));
    EXPECT_EQ(entity.DisplayText(Prop(c.field)), c.shown);
    // An enumeration field shows its list entry instead (the next test).
    if (Prop(c.field).EditKind != ekEnum) {
      EXPECT_EQ(Field(c.field).DisplayText(), c.shown);
    }
  }
}

// Kind shows the list entry whose code is 2, while Text gives the bare code. Org joins its code
// and the name held in Org$ with a dash: 01 and 总部 give 01-总部.
TEST_F(FieldTextTest, EnumerationAndLookupShowCodeAndName) {
  Field("Kind").SetValue(Variant("2"));
  EXPECT_EQ(Field("Kind").DisplayText(), "2-管理员");
  EXPECT_EQ(Field("Kind").Text(), "2");
  Field("Org").SetValue(Variant("01"));
  Field("Org$").SetValue(Variant("总部"));
  EXPECT_EQ(Field("Org").DisplayText(), "01-总部");
}

TEST_F(FieldTextTest, DefaultValueShowsWhileInsertingWithoutQuotePairs) {
  struct Case {
    const char* defaultValue;
    const char* shown;
  };
  // One pair of enclosing quotes is removed, straight or curly and in any pairing; inner quotes
  // stay, so 'a'b' gives a'b.
  const std::vector<Case> cases = {{"'abc'", "abc"}, {"‘abc’", "abc"}, {"‘abc‘", "abc"},
                                   {"’abc’", "abc"}, {"abc", "abc"},   {"'a'b'", "a'b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultValue);
    // Setting the default on the description changes the text of the inserting row at once, with
    // no Post.
    Prop("Code").DefaultValue = c.defaultValue;
    EXPECT_EQ(Field("Code").Text(), c.shown);
    EXPECT_EQ(Field("Code").DisplayText(), c.shown);
  }
}

TEST_F(FieldTextTest, InputStoresByDataType) {
  struct Case {
    const char* field;
    const char* typed;
    const char* stored;
  };
  // Amount cuts to two decimals instead of rounding: -0.019 is stored as -0.01. An impossible date
  // on an empty Day is stored as 1900-01-01. Kind keeps only the code before the dash of a list
  // entry.
  const std::vector<Case> cases = {
      {"Flag", "真", "1"},
      {"Flag", "是", "1"},
      {"Flag", "", "0"},
      {"Flag", "N", "0"},
      {"Amount", "1.239.5", "1.23"},
      {"Amount", "1.23", "1.23"},
      {"Amount", "-0.019", "-0.01"},
      {"Amount", "", "0"},
      {"Code", "编码长文本", "编码长"},
      {"Day", "2009-2-3", "2009-02-03"},
      {"Day", "2009-02-30", "1900-01-01"},
      {"At", "7:08:09", "07:08:09"},
      {"Kind", "2-管理员", "2"},
      {"Active", "y", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // Each case starts from an empty field, so the stored value comes from this input alone.
    Field(c.field).Clear();
    Field(c.field).SetText(c.typed);
    EXPECT_EQ(Field(c.field).AsString(), c.stored);
  }
}

TEST_F(FieldTextTest, InvalidDateOnFilledFieldChangesNothing) {
  // On a filled Day, an impossible date such as February 30 leaves the old value in place, unlike
  // the empty-field case in the input test.
  Field("Day").SetText("2009-02-03");
  Field("Day").SetText("2009-02-30");
  EXPECT_EQ(Field("Day").AsString(), "2009-02-03");
}

TEST_F(FieldTextTest, RefusedInputKeepsTypedTextAndOldValue) {
  // A required empty value: the message names the caption, the field keeps its value and the typed text
  // shows again while inserting.
  Prop("Code").Required = 1;
  // Text of blanks only counts as empty. The input is refused by throwing Abort after exactly one
  // message box.
  EXPECT_THROW(Field("Code").SetText("  "), Abort);
  EXPECT_TRUE(Field("Code").IsNull());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "属性\"编码\"的值不能为空！");
  EXPECT_EQ(entity.ErrorText, "属性\"编码\"的值不能为空！");
  EXPECT_EQ(Field("Code").Text(), "  ");

  // A number that is none.
  EXPECT_THROW(Field("Amount").SetText("abc"), Abort);
  EXPECT_TRUE(Field("Amount").IsNull());
  EXPECT_EQ(Prop("Amount").BadText, "abc");

  // A code that must exist in its enumeration.
  Prop("Kind").MustExist = 1;
  // With MustExist, a code that is not in the enumeration list is refused with the longer message;
  // a listed code is accepted afterwards.
  EXPECT_THROW(Field("Kind").SetText("9"), Abort);
  EXPECT_EQ(sink.Boxes().back().text,
            "您录入的项目“类型”的值“9”不存在或不符合限制条件，请检查。\r具体限制条件请参阅软件使用说明书。");
  Field("Kind").SetText("1");
  EXPECT_EQ(Field("Kind").AsString(), "1");
}

TEST_F(FieldTextTest, CheckAtPostFillsErrorTextOnly) {
  Prop("Code").Required = 1;
  // CheckValue reports failure through its return value and ErrorText and shows no box, unlike the
  // input path of SetText.
  EXPECT_FALSE(entity.CheckValue(Prop("Code"), "", false, Variant()));
  EXPECT_EQ(entity.ErrorText, "属性\"编码\"的值不能为空！");
  EXPECT_TRUE(sink.Boxes().empty());
  Prop("Code").AutoKind = 1;  // filled by the server
  // A property filled by the server passes even when its value is empty.
  EXPECT_TRUE(entity.CheckValue(Prop("Code"), "", false, Variant()));
}

TEST_F(FieldTextTest, LookupFillsNameAndDependents) {
  entity.answers = {
      {"FROM tOrg", TextRows({"OrgCode", "OrgName", "OrgType", "Tel"}, {{"0'1", "总部", "H", "110"}})}};
  // The typed text is cut at the dash to the code 0'1. The quote is doubled in the statement, and
  // the found row fills the code, the name and both dependents.
  Field("Org").SetText("0'1-whatever");
  ASSERT_FALSE(entity.statements.empty());
  EXPECT_EQ(entity.statements.back(), " SELECT * FROM tOrg WHERE OrgCode='0''1'");
  EXPECT_EQ(Field("Org").AsString(), "0'1");
  EXPECT_EQ(Field("Org$").AsString(), "总部");
  EXPECT_EQ(Field("OrgType").AsString(), "H");
  EXPECT_EQ(Field("OrgTel").AsString(), "110");

  // Emptying the code empties the name and the dependents.
  Field("Org").SetText("");
  EXPECT_TRUE(Field("Org$").IsNull());
  EXPECT_TRUE(Field("OrgType").IsNull());
  EXPECT_TRUE(Field("OrgTel").IsNull());

  // With query kind 0 the typed code stays without name.
  entity.ClassDesc().SetQueryKind(0);
  entity.statements.clear();
  Field("Org").SetText("02");
  // Query kind 0 sends no statement, so the code is stored as typed and no name is filled.
  EXPECT_TRUE(entity.statements.empty());
  EXPECT_EQ(Field("Org").AsString(), "02");
  EXPECT_TRUE(Field("Org$").IsNull());
}

// With key type 11 the code is written bare in the statement. Text that is not a number is
// therefore refused before any statement is sent, while 12 goes out unquoted.
TEST_F(FieldTextTest, LookupOfNumericKeyRefusesText) {
  Prop("Org").RefKeyType = 11;
  TClientDataSet rows;
  std::string name, key;
  EXPECT_FALSE(entity.LookupQuery(rows, Prop("Org"), true, "1 OR 1=1", name, key));
  EXPECT_TRUE(entity.statements.empty());
  EXPECT_TRUE(entity.LookupQuery(rows, Prop("Org"), true, "12", name, key));
  EXPECT_EQ(entity.statements.back(), " SELECT * FROM tOrg WHERE OrgCode=12");
}

TEST_F(FieldTextTest, ArticleSearchByCodeBarCodeAndSecondaryBarCode) {
  TSysPropDesc& plu = Prop("Plu");
  TClientDataSet rows;
  std::string name, key;

  // Found by its bar code in the article table: the PluCode of the row whose BarCode matches.
  entity.answers = {{"FROM TSKUPLU WHERE (PluCode=",
                     TextRows({"PluCode", "BarCode", "CargoNo"}, {{"A1", "X", "C"}, {"B2", "690", "D"}})}};
  std::string typed = "690";
  // ExistsInLookup overwrites typed with the found PluCode.
  EXPECT_TRUE(entity.ExistsInLookup(plu, typed));
  EXPECT_EQ(typed, "B2");
  EXPECT_EQ(entity.statements.back(),
            " SELECT PluCode,BarCode,CargoNo FROM TSKUPLU WHERE (PluCode='690' Or CargoNo='690' Or "
            "BarCode='690') and IsActive='1' ");

  // The condition translation finds article codes the same way.
  std::string article;
  EXPECT_TRUE(entity.FindArticleCode("690", article));
  EXPECT_EQ(article, "B2");

  // Found only by a secondary bar code: resolved through tSkuMulBar, key field "BarCode".
  entity.answers = {{"FROM tSkuMulBar", TextRows({"PluID"}, {{"42"}})},
                    {"WHERE PluID =42", TextRows({"PluCode"}, {{"P42"}})}};
  entity.statements.clear();
  // The first statement searches TSKUPLU and gets the empty fallback. The second finds the PluID
  // through the secondary bar code, with its quote doubled. The third turns PluID 42 into its
  // PluCode. The result reports the key field that matched.
  EXPECT_TRUE(entity.LookupQuery(rows, plu, true, "9'9", name, key));
  EXPECT_EQ(name, "P42");
  EXPECT_EQ(key, "BarCode");
  ASSERT_EQ(entity.statements.size(), 3u);
  EXPECT_EQ(entity.statements[1],
            " SELECT PluID FROM tSkuMulBar WHERE BarCode='9''9' AND EXISTS(SELECT 1 FROM TSKUPLU WHERE "
            "PluID=tSkuMulBar.PluID and IsActive='1' )");
  EXPECT_EQ(entity.statements[2], " SELECT PluCode FROM TSKUPLU WHERE PluID =42");

  // Found nowhere: not found, and an empty result with the right columns.
  entity.answers.clear();
  typed = "nothing";
  EXPECT_FALSE(entity.ExistsInLookup(plu, typed));
  // A failed search ends with a statement whose condition 1=2 selects no rows, which still gives a
  // result with the PluCode column.
  EXPECT_EQ(entity.statements.back(), " SELECT PluCode FROM TSKUPLU WHERE 1=2");
  EXPECT_FALSE(entity.FindArticleCode("nothing", article));
}

TEST_F(FieldTextTest, PickListOfLookupListsCodeAndName) {
  // The second code has a trailing space; the expected list and codes show it trimmed to 02.
  entity.answers = {{"SELECT OrgCode,OrgName FROM tOrg",
                     TextRows({"OrgCode", "OrgName"}, {{"01", "总部"}, {"02 ", "分店"}})}};
  std::vector<std::string> list, codes;
  entity.GetPickList(Prop("Org"), list, &codes);
  EXPECT_EQ(list, (std::vector<std::string>{"01-总部", "02-分店"}));
  EXPECT_EQ(codes, (std::vector<std::string>{"01", "02"}));
  // The output vectors are refilled, not appended to: for the enumeration property, codes then
  // holds only the codes before the dash of its two list entries.
  entity.GetPickList(Prop("Kind"), list, &codes);
  EXPECT_EQ(codes, (std::vector<std::string>{"1", "2"}));
}

TEST_F(FieldTextTest, ExpressionTextRunsAfterInput) {
  // After the input is stored, the property's expression runs and may set other fields: Code ab
  // makes Fmt "set by ab".
  Prop("Code").ExpText = "Fmt = \"set by \" + Code";
  Field("Code").SetText("ab");
  EXPECT_EQ(Field("Fmt").AsString(), "set by ab");
}

}  // namespace
}  // namespace sw
