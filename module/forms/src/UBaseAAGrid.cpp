// The generated columns of a result grid: selection column, titles, widths, alignments, pick lists and
// buttons, and the sum footer with the user's column restrictions.
#include <QScopeGuard>

#include "sw/common/CommonUnits.h"
#include "sw/core/Text.h"
#include "sw/data/USysDict.h"
#include "sw/data/sysBaseBL.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/forms/UBaseAA.h"
#include "sw/grid/OperationLog.h"
#include "sw/hostvars/HostVars.h"
#include "sw/server/sysPstInterface.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Colors.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

// The sum picture of a number data type; empty keeps the grid's default.
std::string SumFormat(int dataType) {
  switch (dataType % 128) {
    case 13:
    case 14:
    case 17:
      return "#0.00";
    case 18:
      return "#0.0000";
    case 19:
      return "#0.000000";
    default:
      return {};
  }
}

}  // namespace

// Rebuilds every column from the entity's class description. The grid is detached from its data
// source with repaints off while columns are added, and the guard below undoes both on every exit,
// including when an exception leaves early.
void TfrmBaseAA::BuildGridColumns(TSysClassEntity& entity, TDBGridEh& grid, bool colorFlag) {
  TDBDataSource* source = grid.DataSource();
  grid.SetDataSource(nullptr);
  grid.setUpdatesEnabled(false);
  const auto restore = qScopeGuard([&] {
    grid.ColumnsChanged();
    grid.SetDataSource(source);
    grid.setUpdatesEnabled(true);
  });
  // InitLayout resets the shared Layout so that CharWidth, used for column widths below, matches
  // the current font.
  InitLayout(grid);
  grid.ClearColumns();
  TSysClassDesc& desc = entity.ClassDesc();
  // The selection column is added first, so when present it becomes column 0 and later receives
  // the total caption in the footer.
  if (desc.SelectMode() != 0) {
    TColumnEh& col = grid.AddColumn(kSelectField, kSelectTitle);
    col.Checkboxes = true;
    col.KeyList = {"1", "0"};
    col.Title.TitleButton = true;
  }
  const bool upper = GetNkDataBaseType() == 1;
  const std::uint32_t editColor = FaceStyle.EditColor;
  for (int i = 0; i < desc.PropCount(); ++i) {
    TSysPropDesc* prop = desc.PropByIndex(i);
    // Column order follows property index; properties that are null, not listed or hidden get no
    // column.
    if (prop == nullptr || !prop->InList || !prop->Visible) continue;
    TColumnEh& col =
        grid.AddColumn(upper ? UpperCase(prop->FieldName) : prop->FieldName, prop->DispCaption());
    col.Title.TitleButton = true;
    col.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Widths are in characters; a DispWidth of 10 with a CharWidth of 8 gives 80 pixels, and 0
    // keeps the grid's default.
    if (prop->DispWidth != 0) col.Width = prop->DispWidth * Layout.CharWidth;
    if (prop->Editable) {
      col.ReadOnly = false;
      if (colorFlag && editColor != 0) col.Color = ui::FromTColor(editColor);
      if (prop->EditKind == ekEnum || prop->EditKind == ekLookup3) {
        entity.GetPickList(*prop, col.PickList, nullptr);
      } else if (prop->EditKind == ekLookup2 || prop->EditKind == ekDependent) {
        col.ButtonStyle = TColumnButtonStyleEh::cbsEllipsis;
        col.OnEditButtonClick = [this, g = &grid](TColumnEh&) { GridEditButtonClick(*g); };
      }
    } else {
      col.ReadOnly = true;
    }
    // These checks run after the edit-kind branch and override it: a type 26 column replaces any
    // ellipsis handler set above with the text button handler.
    if (prop->DataType % 128 == 22) {
      col.Alignment = Qt::AlignCenter;
      col.Checkboxes = true;
      col.KeyList = {"1", "0"};
    }
    if (prop->DataType % 128 == 26) {
      col.ButtonStyle = TColumnButtonStyleEh::cbsEllipsis;
      col.OnEditButtonClick = [this, g = &grid](TColumnEh&) { GridTextButtonClick(*g); };
    }
    if (TypeClass(prop->DataType) == tcNumber) {
      col.Alignment = Qt::AlignRight | Qt::AlignVCenter;
      if (prop->SumInFooter) {
        col.Footer.ValueType = TFooterValueType::fvtSum;
        // Looks for restriction rows for any group of the current user on this class and property.
        const std::string sql =
            "select classid,propid from tusrrightcolumns where ugrpcode in( select ugrpcode from tusrusersub "
            "where userid=" +
            IntToStr(GetCurUserID()) + ")" + " and classid=" + IntToStr(desc.ClassID()) +
            " and propid=" + IntToStr(prop->PropId);
        bool ok = false;
        try {
          Variant data;
          if (QueryData(kColumnRightLabel, sql, data) == 1) {
            TClientDataSet rows;
            rows.SetData(UnzipPacketPerSwitch(data));
            // Any restriction hides the sum behind "*"; with none, the type's picture is used, or
            // the grid default when SumFormat returns empty. Example: data type 146 gives 146 %
            // 128 = 18, so "#0.0000".
            col.Footer.DisplayFormat = rows.RecordCount() == 0 ? SumFormat(prop->DataType) : "*";
            ok = true;
          }
        } catch (...) {
        }
        // A failed query or any exception is logged and prompted, and the footer keeps the plain
        // sum with no picture set.
        if (!ok) {
          WriteSystemLog(ui::FromQ(windowTitle()), kColumnRightFailed + sql);
          UApp().ShowPrompt(kDataError);
        }
      }
    }
  }
  // Column 0 always carries the total caption, replacing a sum there, and a footer row is switched
  // on when the grid has none.
  if (grid.ColumnCount() > 0) {
    TColumnEh& first = grid.Column(0);
    first.Footer.ValueType = TFooterValueType::fvtStaticText;
    first.Footer.Value = kFooterTotal;
    if (grid.Options().FooterRowCount == 0) {
      grid.Options().FooterRowCount = 1;
      grid.ApplyOptions();
    }
  }
}

}  // namespace sw
