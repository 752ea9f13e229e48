#pragma once
// A class description of orders built in code: a text code, a number, a date text, an enumeration and a
// look-up by name. Shared by the tests of the condition translation and its fuzz target.
#include "sw/data/USysDict.h"

namespace sw::testing {

// Appends a property numbered after the ones before it.
inline TSysPropDesc& AddOrderProp(TSysClassDesc& desc, const char* field, const char* caption, int type,
                                  TEditKind kind) {
  TSysPropDesc& p = desc.AddProp();
  p.PropId = desc.PropCount();
  p.FieldName = field;
  p.Caption = caption;
  p.DataType = static_cast<std::uint8_t>(type);
  p.EditKind = static_cast<std::uint8_t>(kind);
  return p;
}

inline void FillOrders(TSysClassDesc& desc) {
  desc.Rec().ClassCaption = "订单";
  desc.Rec().TableName = "tOrder";
  AddOrderProp(desc, "OrderNo", "单号", 1, ekPlain);
  AddOrderProp(desc, "Qty", "数量", 13, ekPlain);
  AddOrderProp(desc, "BillDate", "日期", 21, ekPlain);
  AddOrderProp(desc, "Status", "状态", 1, ekEnum).EnumList = {"0-草稿", "1-已审核", "x"};
  TSysPropDesc& org = AddOrderProp(desc, "OrgCode", "组织", 1, ekLookup3);
  org.RefTable = "tOrgManage";
  org.RefKeyField = "OrgCode";
  org.RefNameField = "OrgName";
}

}  // namespace sw::testing
