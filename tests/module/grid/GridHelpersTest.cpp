// Sorting by title markers, the shared like filter, and the locate and filter requests the find and filter
// dialogs answer with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QtTestApp.h"
#include "sw/core/MessageSink.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/grid/GridKit.h"
#include "sw/grid/LikeFilter.h"
#include "sw/grid/UDbGrid.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"

namespace sw {
namespace {

// A grid over users: code, name, print count (text, as the filter compares texts) and a memo.
class GridHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    ds.AddFieldDef("UserCode", TFieldType::ftString, 20);
    ds.AddFieldDef("UserName", TFieldType::ftString, 20);
    ds.AddFieldDef("PrnTimes", TFieldType::ftInteger);
    ds.AddFieldDef("Note", TFieldType::ftMemo);
    ds.CreateDataSet();
    ds.AppendRecord({"lisi", "李四", 9, "a"});
    ds.AppendRecord({"ZhangWei", "张伟", 10, "b"});
    ds.AppendRecord({"zhangsan", "张三", 95, "c"});
    ds.First();
    source.SetDataSet(&ds);
    grid.SetDataSource(&source);
    for (const char* f : {"UserCode", "UserName", "PrnTimes", "Note"}) grid.AddColumn(f);
  }

  std::vector<std::string> Codes() {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("UserCode").AsString());
    return out;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& b : sink.Boxes()) out.push_back(std::string(MessageKindName(b.kind)) + ":" + b.text);
    return out;
  }

  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  TClientDataSet ds;
  TDBDataSource source{nullptr, "DSMaster"};
  TDBGridEh grid{nullptr, "dgrdsearch"};
};

// Every eligible column is in the index in column order; down markers only choose the descending ones; the
// memo is left out.
TEST_F(GridHelpersTest, SortByMarkersIndexesEveryEligibleColumn) {
  grid.Column(0).Title.SortMarker = TSortMarkerEh::smDown;
  grid.Column(2).Title.SortMarker = TSortMarkerEh::smDown;
  ds.Last();
  TUDbGrid::SortByMarkers(grid);
  const TIndexDef* idx = ds.IndexDefs().Find("SortIndexEh");
  ASSERT_NE(idx, nullptr);
  EXPECT_EQ(idx->Fields, "UserCode;UserName;PrnTimes");
  EXPECT_EQ(idx->DescFields, "UserCode;PrnTimes");
  EXPECT_EQ(ds.IndexName(), "SortIndexEh");
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(grid.CellText(0, 0), "zhangsan");
  // Sorting again replaces the index.
  grid.Column(0).Title.SortMarker = TSortMarkerEh::smUp;
  TUDbGrid::SortByMarkers(grid);
  EXPECT_EQ(ds.IndexDefs().Find("SortIndexEh")->DescFields, "PrnTimes");
  EXPECT_EQ(grid.CellText(0, 0), "ZhangWei");
  // A closed or detached data set is left alone.
  ds.Close();
  EXPECT_NO_THROW(TUDbGrid::SortByMarkers(grid));
  grid.SetDataSource(nullptr);
  EXPECT_NO_THROW(TUDbGrid::SortByMarkers(grid));
}

TEST(LikeFilterTest, OperatorsCompareTextsByteWise) {
  struct Case {
    std::int16_t op;
    const char* text;
    const char* value;
    bool passes;
  };
  const Case cases[] = {
      {loLess, "10", "9", true},  // byte order, not numbers
      {loLess, "9", "9", false},
      {loLessOrEqual, "9", "9", true},
      {loGreater, "95", "9", true},
      {loGreater, "10", "9", false},
      {loGreaterEqual, "9", "9", true},
      {loEqual, "abc", "ABC", false},  // case-sensitive
      {loEqual, "abc", "abc", true},
      {loContains, "张三丰", "三", true},
      {loContains, "Zhang", "zh", false},
      {loNotEqual, "a", "b", true},
      {loNotEqual, "a", "a", false},
      {7, "a", "a", false},  // an unknown operator lets nothing pass
      {-1, "a", "a", false},
  };
  TLikeFilter f;
  for (const Case& c : cases) {
    f.Operator = c.op;
    f.Value = c.value;
    EXPECT_EQ(f.Accepts(c.text), c.passes) << c.op << " '" << c.text << "' '" << c.value << "'";
  }
}

TEST_F(GridHelpersTest, LocateRequestsFindOrTellWhy) {
  // Case-insensitive and partial: the first code that starts with "zhang" in any case.
  EXPECT_TRUE(ApplyLocateRequest(grid, "x|UserCode|zhang|0|1"));
  EXPECT_EQ(ds.FieldByName("UserCode").AsString(), "ZhangWei");
  // Case-sensitive partial skips it.
  ds.First();
  EXPECT_TRUE(ApplyLocateRequest(grid, "x|UserCode|zhang|1|1"));
  EXPECT_EQ(ds.FieldByName("UserCode").AsString(), "zhangsan");
  EXPECT_TRUE(sink.Boxes().empty());
  // Exact and case-sensitive: nothing, and the user is told.
  EXPECT_FALSE(ApplyLocateRequest(grid, "x|UserCode|zhang|1|0"));
  // A request that does not fit the fields.
  EXPECT_FALSE(ApplyLocateRequest(grid, "x|NoSuchField|zhang|0|1"));
  EXPECT_FALSE(ApplyLocateRequest(grid, "x|UserCode;UserName|zhang|0|1"));
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"information:没有找到相应的数据行！", "information:数据类型不一致！",
                                      "information:数据类型不一致！"}));
  // A cancelled dialog (at most one character) does nothing.
  sink.Clear();
  EXPECT_FALSE(ApplyLocateRequest(grid, ""));
  EXPECT_FALSE(ApplyLocateRequest(grid, "x"));
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(GridHelpersTest, OperatorModeFiltersByTheSharedLikeFilter) {
  // "PrnTimes < 9" over 9, 10 and 95: only "10" sorts before "9".
  ApplyFilterRequest(grid, "001|PrnTimes < 9");
  EXPECT_TRUE(ds.Filtered());
  EXPECT_EQ(ds.Filter(), "");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"ZhangWei"}));
  EXPECT_EQ(LikeFilter().FieldName, "PrnTimes");
  EXPECT_EQ(LikeFilter().Operator, loLess);
  // "> 9": 10 is dropped, 95 kept.
  ApplyFilterRequest(grid, "001|PrnTimes > 9");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"zhangsan"}));
  // The longer operator texts are told apart from the shorter ones.
  ApplyFilterRequest(grid, "001|PrnTimes <= 9");
  EXPECT_EQ(LikeFilter().Operator, loLessOrEqual);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"lisi", "ZhangWei"}));
  ApplyFilterRequest(grid, "001|UserName 包含 张");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"ZhangWei", "zhangsan"}));
  // The one instance serves every data set: the last filter set wins for all.
  TClientDataSet other;
  other.AddFieldDef("UserName", TFieldType::ftString, 20);
  other.CreateDataSet();
  other.AppendRecord({"李四"});
  TDBDataSource otherSource;
  otherSource.SetDataSet(&other);
  TDBGridEh otherGrid;
  otherGrid.SetDataSource(&otherSource);
  ApplyFilterRequest(otherGrid, "001|UserName = 李四");
  ds.Refresh();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"lisi"}));
  // An empty condition turns filtering off.
  ApplyFilterRequest(grid, "001|");
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(Codes().size(), 3u);
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(GridHelpersTest, ExpressionModeContainsOrFilterExpression) {
  ApplyFilterRequest(grid, "000|UserName 包含 张");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"ZhangWei", "zhangsan"}));
  EXPECT_EQ(LikeFilter().Operator, loContains);
  EXPECT_EQ(LikeFilter().Value, "张");
  // Any other condition is the data set's filter expression; the record filter goes.
  ApplyFilterRequest(grid, "000|PrnTimes > 9");
  EXPECT_EQ(ds.Filter(), "PrnTimes > 9");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"ZhangWei", "zhangsan"}));  // numbers compare as numbers here
  // Flags shorter than three characters are not operator mode.
  ApplyFilterRequest(grid, "1|UserCode = 'lisi'");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"lisi"}));
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(GridHelpersTest, WrongConditionsAreRefusedWithAMessage) {
  for (const char* request :
       {"000|PrnTimes >>> 9", "000|NoSuchField = 1", "001|NoSuchField < 9", "000|NoSuchField 包含 a"}) {
    sink.Clear();
    ApplyFilterRequest(grid, request);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"error:错误的过滤条件!"})) << request;
    EXPECT_FALSE(ds.Filtered()) << request;
    EXPECT_EQ(Codes().size(), 3u) << request;
  }
}

}  // namespace
}  // namespace sw
