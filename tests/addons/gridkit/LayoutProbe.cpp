// A separate process that builds the test grid's columns afresh, loads the column layout of a key and user
// through the module's LoadColumns with the real add-on, and prints the columns:  field|title|width|visible
//   gridkit_layout_probe LIBRARY KEY USER
#include <QApplication>
#include <cstdio>

#include "sw/grid/GridKit.h"
#include "sw/ui/DBGridEh.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  QApplication app(argc, argv);
  sw::SetGridKitLibraryFile(argv[1]);
  sw::TDBGridEh grid;
  grid.AddColumn("UserName", "姓名");
  grid.AddColumn("UserCode", "用户|编码");
  grid.AddColumn("Note", "备注").Visible = false;
  grid.AddColumn("Amount", "金额");
  grid.AddColumn("Birthday", "出生日期");
  sw::LoadColumns(grid, argv[2], argv[3]);
  for (std::size_t i = 0; i < grid.ColumnCount(); ++i) {
    const sw::TColumnEh& c = grid.Column(i);
    std::printf("%s|%s|%d|%d\n", c.FieldName.c_str(), c.Title.Caption.c_str(), c.Width, c.Visible ? 1 : 0);
  }
  return 0;
}
