/*
 * Read-only list of the class 2007 sessions on the condition form, with the tree and the splitter
 * hidden.
 */
#include "sw/screens/UQueryMoni.h"

#include <QTreeView>

#include "sw/screens/ScreenCaption.h"
#include "sw/ui/Actions.h"
#include "sw/ui/QtText.h"
#include "sw/ui/Splitter.h"

namespace sw {

TfrmQueryMoni::TfrmQueryMoni(TApplication* owner) : TfrmBaseAAC(owner) {
  setObjectName("frmQueryMoni");
  setWindowTitle(ui::ToQ(ScreenCaption("TfrmQueryMoni")));
  fcDBTreeView1->setVisible(false);
  Splitter1->setVisible(false);
}

void TfrmQueryMoni::FormShow() {
  // The class is set only on the first show; the editing actions are hidden after the base show
  // has set up its actions.
  if (MasterEntity() == nullptr) SetTableMasterID(2007);
  AutoRank = true;
  TfrmBaseAAC::FormShow();
  for (const char* name : {"actAdd", "actEdit", "actDelete", "actSave", "actCancel"})
    Action(name).setVisible(false);
}

}  // namespace sw
