#pragma once
// The real libgridkit.so behind the module's wrappers: a grid over three users with Chinese names (one column
// hidden, one with a stacked title, a footer with a fixed text and a sum), a temporary directory that is
// also the user's configuration directory, the application object and a scripted modal driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "RunCommand.h"
#include "sw/core/DateTime.h"
#include "sw/core/MessageSink.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/grid/GridKit.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"

namespace sw::test {

namespace fs = std::filesystem;

// The export read back by a standard reader (read_export.py), as JSON.
inline QJsonObject ReadBack(const std::string& format, const fs::path& file) {
  const std::string out =
      RunCommand(std::string(SW_PYTHON) + " " + SW_READ_EXPORT + " " + format + " '" + file.string() + "'");
  return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

class GridKitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp();
    dir = fs::temp_directory_path() / ("sw_gridkit_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    SetGridKitLibraryFile(SW_GRIDKIT_LIBRARY);
    previousApp = SetApplication(&app);

    ds.AddFieldDef("UserCode", TFieldType::ftString, 20);
    ds.AddFieldDef("UserName", TFieldType::ftString, 40);
    ds.AddFieldDef("Amount", TFieldType::ftFloat);
    ds.AddFieldDef("Birthday", TFieldType::ftDate);
    ds.AddFieldDef("Note", TFieldType::ftString, 40);
    ds.CreateDataSet();
    ds.AppendRecord({"zhangsan", "张三", 1234.5, Variant::Date(EncodeDate(2001, 2, 3)), "甲"});
    ds.AppendRecord({"lisi", "李四, \"小李\"", 10.0, Variant::Date(EncodeDate(1999, 12, 31)), "乙"});
    ds.AppendRecord({"wangwu", "王五\t<b>&</b>", -3.25, Variant::Null(), "丙"});
    ds.First();
    source.SetDataSet(&ds);
    grid.SetDataSource(&source);
    grid.AddColumn("UserName", "姓名");
    grid.AddColumn("UserCode", "用户|编码");
    grid.AddColumn("Note", "备注").Visible = false;
    grid.AddColumn("Amount", "金额");
    grid.AddColumn("Birthday", "出生日期");
    grid.Column(0).Footer = {TFooterValueType::fvtStaticText, "合计", ""};
    grid.Column(3).Footer.ValueType = TFooterValueType::fvtSum;
    grid.Options().FooterRowCount = 1;
    grid.ColumnsChanged();
  }

  void TearDown() override {
    SetGridKitLibraryFile("");
    SetApplication(previousApp);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
  }

  // The texts the grid shows: titles of the visible columns, every row, the footer.
  std::vector<std::vector<std::string>> ShownTable() const {
    std::vector<std::vector<std::string>> rows(1);
    std::vector<std::size_t> visible;
    for (std::size_t c = 0; c < grid.ColumnCount(); ++c)
      if (grid.Column(c).Visible) visible.push_back(c);
    // A stacked title is written as one line, its levels joined by a blank.
    for (std::size_t c : visible) rows[0].push_back(ReplaceAll(grid.Column(c).Title.Caption, "|", " "));
    for (int r = 0; r < ds.RecordCount(); ++r) {
      rows.emplace_back();
      for (std::size_t c : visible) rows.back().push_back(grid.CellText(r, c));
    }
    rows.emplace_back();
    for (std::size_t c : visible) rows.back().push_back(grid.FooterText(c));
    return rows;
  }

  fs::path dir;
  TApplication app;
  TApplication* previousApp = nullptr;
  ui::ScriptedModalDriver driver;
  TClientDataSet ds;
  TDBDataSource source;
  TDBGridEh grid{nullptr, "dgrdsearch"};
};

inline std::vector<std::vector<std::string>> TextRows(const QJsonObject& readBack) {
  std::vector<std::vector<std::string>> rows;
  for (const QJsonValue& row : readBack.value("rows").toArray()) {
    rows.emplace_back();
    for (const QJsonValue& cell : row.toArray()) rows.back().push_back(cell.toString().toStdString());
  }
  return rows;
}

}  // namespace sw::test
