// The query form's parts and lifetime: status bar, grid pop-up menu, status data set, saved conditions, and
// the small rules every part of the form shares (type classes, cleaned captions, look-up numbers).
#include "sw/forms/UBaseAA.h"

#include <cmath>

#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/data/USysDict.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/dialogs/UEditButProp.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/StatusBar.h"
#include "sw/ui/ToolBar.h"

namespace sw {

TNumberEditRule NumberEditRule(int dataType) {
  switch (dataType) {
    case 11:
      return {999, 0, ""};
    case 12:
      return {99999, 0, ""};
    case 13:
      return {999.99, 2, "0.00"};
    case 14:
      return {9999999.99, 2, "0.00"};
    case 15:
      return {9999999999.0, 0, ""};
    case 16:
      return {922337203685477.0, 0, ""};
    case 17:
      return {922337203685477.0, 2, "0.00"};
    case 18:
      return {922337203685477.0, 4, "0.0000"};
    case 19:
      return {9999999999999.999999, 6, "0.000000"};
    case 20:
      return {922337203685477.0, 0, ""};
    default:
      return {};
  }
}

TfrmBaseAA::TfrmBaseAA(TApplication* owner) : TfrmBaseA(owner) {
  setObjectName("frmBaseAA");
  resize(686, 357);
  if (TToolButton* separator = tlbBase->FindButton("tbtnBPrint")) separator->SetShown(true);
  StatusBar1 = new TStatusBar(this, "StatusBar1");  // owned by the form
  StatusBar1->AddPanel(100);
  StatusBar1->AddPanel(238);
  StatusBar1->AddPanel(50);
  setStatusBar(StatusBar1);
  cdsStatus = std::make_unique<TClientDataSet>();
  CreatePopDbgrid();
  ScopeOrgCode = GetCurOrgCode();
  // The saved conditions load their class description when first listed, so that a form made without a
  // server (or one that never lists them) asks nothing of it.
  SavedConditions = std::make_unique<TSysMasterDetail>(SearchMasterID);
  SavedConditions->AutoSave = false;
  // The current row number follows every data change of the master and the list.
  for (TDBDataSource* source : {DSMaster, DSList}) {
    connect(source, &TDBDataSource::DataChanged, this, [this] { ShowRowNumber(); });
    connect(source, &TDBDataSource::RecordChanged, this, [this] { ShowRowNumber(); });
    connect(source, &TDBDataSource::Scrolled, this, [this] { ShowRowNumber(); });
  }
}

TfrmBaseAA::~TfrmBaseAA() = default;

void TfrmBaseAA::CreatePopDbgrid() {
  PopDbgrid = new TPopupMenu(this, "PopDbgrid");
  PopDbgrid->AddItem("MenuItem1", &Action("actCut"));
  PopDbgrid->AddItem("MenuItem2", &Action("actCopy"));
  PopDbgrid->AddItem("MenuItem3", &Action("actPaste"));
  PopDbgrid->AddSeparator("N1");
  PopDbgrid->AddItem("MenuItem5", &Action("actAdd"));
  PopDbgrid->AddItem("MenuItem6", &Action("actEdit"));
  PopDbgrid->AddItem("MenuItem7", &Action("actDelete"));
  PopDbgrid->AddSeparator("N2");
  TPopupMenu& convert = PopDbgrid->AddSubMenu("MenuItem9", &Action("actConvert"));
  convert.AddItem("MenuItem10", &Action("actConvertToExcel"));
  convert.AddItem("MenuItem11", &Action("actConvertToText"));
  convert.AddItem("MenuItem12", &Action("actConvertToHtml"));
  convert.AddItem("MenuItem13", &Action("actConvertToCvs"));
  convert.AddItem("MenuItem14", &Action("actConvertToRtf"));
  convert.AddSeparator("MenuItem15").setVisible(false);
  TMenuItem& other = convert.AddItem("MenuItem16", nullptr, "其它格式(&O)...");
  other.setVisible(false);
  connect(&other, &QAction::triggered, this, [this] { actConvertToOtherExecute(); });
  PopDbgrid->AddSeparator("N3");
  PopDbgrid->AddItem("MenuItem18", &Action("actPreview"));
  PopDbgrid->AddItem("MenuItem19", &Action("actPrint"));
  PopDbgrid->AddItem("MenuItem20", &Action("actPrintSet"));
  PopDbgrid->AddSeparator("N4");
  PopDbgrid->AddItem("MenuItem22", &Action("actColumn"));
  PopDbgrid->AddItem("MenuItem23", &Action("actFilt"));
  PopDbgrid->AddItem("MenuItem24", &Action("actFind"));
  PopDbgrid->AddItem("MenuKcInfo", &Action("ActSelKcInfo"));
  PopDbgrid->AddItem("MenuPluInfo", &Action("ActSelPluInfo"));
}

void TfrmBaseAA::LoadCaptions() {
  TfrmBaseA::LoadCaptions();
}

std::string TfrmBaseAA::CleanCaption(const std::string& text) {
  return ReplaceAll(text, "|", "");
}

std::int64_t TfrmBaseAA::LookupNumber(TSysClassEntity& entity, const TSysPropDesc& prop) {
  (void)entity;  // the property knows its own class description
  // The property number travels in the last four decimal digits; a larger one cannot be split back.
  if (prop.RefMode < 0 || prop.RefMode >= 10000)
    throw Error(Format(kLookupPropMissing, {Variant(prop.Caption), Variant(prop.RefMode)}));
  // The look-up class: the property's own, or for a dependent property that of its controlling property,
  // which must exist.
  const std::int32_t lookupClass = TFrmEditButProp::LookupClassOf(prop, prop.EditKind);
  return static_cast<std::int64_t>(lookupClass) * 10000 + prop.RefMode;
}

void TfrmBaseAA::SplitLookupNumber(std::int64_t number, std::int32_t& refId, std::int32_t& refMode) {
  refMode = static_cast<std::int32_t>(number % 10000);
  refId = static_cast<std::int32_t>(std::llround(static_cast<double>(number - refMode) / 10000.0));
}

}  // namespace sw
