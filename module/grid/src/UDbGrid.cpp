/*
 * Builds a client-data-set index from the grid's column sort markers and selects it, replacing any
 * earlier index of the same name.
 */
#include "sw/grid/UDbGrid.h"

#include <string>

#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"

namespace sw {

void TUDbGrid::SortByMarkers(TDBGridEh& grid) {
  TClientDataSet* ds = grid.DataSource() != nullptr ? grid.DataSource()->OpenDataSet() : nullptr;
  if (ds == nullptr) return;
  std::string fields;
  std::string desc;
  for (std::size_t i = 0; i < grid.ColumnCount(); ++i) {
    const TColumnEh& c = grid.Column(i);
    const TField* f = ds->FindField(c.FieldName);
    // Columns A (marker up), B (marker down) and a blob C give fields "A;B" and descending fields
    // "B".
    if (f == nullptr || f->IsBlob() || f->FieldKind() != TFieldKind::fkData) continue;
    fields += c.FieldName + ";";
    if (c.Title.SortMarker == TSortMarkerEh::smDown) desc += c.FieldName + ";";
  }
  if (!fields.empty()) fields.pop_back();
  if (!desc.empty()) desc.pop_back();
  // The definitions are refreshed before the lookup, so an earlier SortIndexEh is found and
  // dropped before the new one takes its name.
  ds->UpdateIndexDefs();
  if (ds->IndexDefs().Find("SortIndexEh") != nullptr) ds->DeleteIndex("SortIndexEh");
  // An index without fields cannot be made: a grid with no sortable column keeps the data set's order.
  if (fields.empty()) return;
  ds->AddIndex("SortIndexEh", fields, 0, desc, "", 0);
  ds->SetIndexName("SortIndexEh");
  ds->UpdateIndexDefs();
  ds->First();
}

}  // namespace sw
