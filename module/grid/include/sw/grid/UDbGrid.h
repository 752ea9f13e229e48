#pragma once
#include "sw/grid/Export.h"
// TUDbGrid: the grid helper of the forms. It holds no data; it orders a grid's rows by the sort markers of
// its column titles.
namespace sw {

class TDBGridEh;

class SW_GRID_EXPORT TUDbGrid {
 public:
  // Orders the grid's client data set by an index "SortIndexEh" over every eligible column in column order
  // (data fields that are not blobs, memos or graphics), descending where the title's marker is down, and
  // moves to the first record. Does nothing unless the grid's data set exists and is open.
  static void SortByMarkers(TDBGridEh& grid);
};

}  // namespace sw
