#include "sw/screens/UQueryLinkInfo.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "ScreenGrid.h"
#include "sw/core/Text.h"
#include "sw/data/sysBaseBL.h"
#include "sw/grid/GridKit.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Actions.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"
#include "sw/ui/ToolBar.h"

namespace sw {

namespace {

// Actions the link list does not offer.
constexpr const char* kHiddenActions[] = {"actCut",     "actCopy",   "actPaste",     "actAdd",
                                          "actEdit",    "actDelete", "ActSelKcInfo", "ActSelPluInfo",
                                          "actPreview", "actPrint",  "actPrintSet"};

// What the data forms hold while the list shows: the form, created owned by the application object. The
// form frees itself when it closes; whatever is left of it goes with the handle.
class TQueryLinkInfoHandle : public IQueryLinkInfo {
 public:
  TQueryLinkInfoHandle() : form_(new TfrmQueryLinkInfo(Application())) {}
  ~TQueryLinkInfoHandle() override { delete form_.data(); }
  TQueryLinkInfoHandle(const TQueryLinkInfoHandle&) = delete;
  TQueryLinkInfoHandle& operator=(const TQueryLinkInfoHandle&) = delete;

  void ShowLinkInfo(std::int32_t classId, const std::string& caption, const std::string& condition) override {
    if (form_) form_->ShowLinkInfo(classId, caption, condition);
  }

 private:
  QPointer<TfrmQueryLinkInfo> form_;
};

}  // namespace

TfrmQueryLinkInfo::TfrmQueryLinkInfo(TApplication* owner) : TfrmBaseAA(owner) {
  setObjectName("frmQueryLinkInfo");
  setWindowTitle(kLinkInfoCaption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  auto* body = new QWidget(this);  // the form's central widget
  body->setFixedSize(592, 373);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pnlSelect = new QWidget(body);
  pnlSelect->setObjectName("pnlSelect");
  pnlSelect->setFixedHeight(329);
  auto* fill = new QVBoxLayout(pnlSelect);
  fill->setContentsMargins(0, 0, 0, 0);
  dgrdSelect = CreateScreenGrid(*this, *pnlSelect, "dgrdSelect");
  fill->addWidget(dgrdSelect);
  pnlButton = new QWidget(body);
  pnlButton->setObjectName("pnlButton");
  auto* buttons = new QHBoxLayout(pnlButton);
  buttons->addStretch(1);
  btnCancel = new QPushButton("关闭(&C)", pnlButton);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnCancel);
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  column->addWidget(pnlSelect);
  column->addWidget(pnlButton, 1);
  setCentralWidget(body);
}

TfrmQueryLinkInfo::~TfrmQueryLinkInfo() = default;

std::string TfrmQueryLinkInfo::LayoutKey() const {
  return ui::FromQ(objectName()) + "dgrdSelect" + IntToStr(LinkClass);
}

void TfrmQueryLinkInfo::ShowLinkInfo(std::int32_t classId, const std::string& caption,
                                     const std::string& condition) {
  LinkClass = classId;
  LinkCaption = caption;
  LinkCondition = condition;
  try {
    ShowModal();
  } catch (...) {
    // The list is a courtesy of the command that opened it; its failures end here.
  }
}

void TfrmQueryLinkInfo::FormShow() {
  SetTableMasterID(LinkClass);
  BuildGridColumns(*MasterEntity(), *dgrdSelect, false);
  IsRight = false;
  bQryLinkInfo = false;
  TfrmBaseAA::FormShow();
  setWindowTitle(ui::ToQ(LinkCaption));
  // The toolbar sits below the client area in the designed form: it is never seen.
  tlbBase->setVisible(false);
  MasterEntity()->SearchWhere(LinkCondition, "", 0, 1);
  LoadColumns(*dgrdSelect, LayoutKey(), GetCurUserCode());
  dgrdSelect->SetPopupMenu(PopDbgrid);
  Action("actColumn").setEnabled(true);
  for (const char* name : kHiddenActions) Action(name).setVisible(false);
}

void TfrmQueryLinkInfo::FormClose() {
  TfrmBaseAA::FormClose();
  SaveColumns(*dgrdSelect, LayoutKey(), GetCurUserCode());
}

void TfrmQueryLinkInfo::btnCancelClick() {
  // Closed first, so that the close (and the saving of the layout) runs; then the modal result "cancel".
  if (close()) SetModalResult(2);
}

void RegisterQueryLinkInfo() {
  SetQueryLinkInfoFactory([] { return std::make_unique<TQueryLinkInfoHandle>(); });
}

void UnregisterQueryLinkInfo() {
  SetQueryLinkInfoFactory({});
}

}  // namespace sw
