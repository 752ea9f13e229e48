/*
 * Builds the read-only result grid that the query screens share, bound to the form's master source
 * and its grid pop-up menu.
 */
#include "ScreenGrid.h"

#include "sw/forms/UBaseAA.h"
#include "sw/ui/Colors.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PopupMenu.h"

namespace sw {

namespace {
constexpr std::uint32_t kListColor = 15659506;
}

TDBGridEh* CreateScreenGrid(TfrmBaseAA& form, QWidget& parent, const std::string& name) {
  auto* grid = new TDBGridEh(&parent, name);  // owned by its parent
  grid->SetDataSource(form.DSMaster);
  grid->Options().ReadOnly = true;
  grid->Options().FooterRowCount = 1;
  // Applies the read-only and footer-row settings made above to the grid.
  grid->ApplyOptions();
  grid->SetFixedColor(ui::FromTColor(kListColor));
  grid->SetFooterColor(ui::FromTColor(kListColor));
  grid->SetPopupMenu(form.PopDbgrid);
  return grid;
}

}  // namespace sw
