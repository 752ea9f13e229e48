#pragma once
// What the two purge screens share: their look (no tree, a taller condition box), the purge action with its
// toolbar button and grid pop-up item, the check of an id put into a statement, the statements sent
// enciphered in one transaction, and the removal of the purged row from the list without a save.
#include <cstdint>
#include <functional>
#include <string>

namespace sw {

class TAction;
class TMenuItem;
class TSysMasterDetail;
class TfrmBaseAAC;

namespace purge {

// Hides the tree and the splitter and gives the condition box its height.
void PrepareForm(TfrmBaseAAC& form);
// The purge action (category Operate) with a toolbar button, and the grid pop-up item that runs it.
TAction& CreatePurgeAction(TfrmBaseAAC& form, const std::string& name, const std::string& caption,
                           const std::string& itemCaption, TMenuItem*& item, std::function<void()> handler);
// The settings of both screens at show: the class, the search kind and the inactive rows only.
void ShowSettings(TfrmBaseAAC& form, std::int32_t classId);
// Whether the purge may run: the user's delete right and a current row.
bool MayPurge(const TfrmBaseAAC& form);
// An id read from a row is put into a statement only when it is a whole number.
bool IsIdNumber(const std::string& id);
// Sends the statements (separated by ";") enciphered in one call, run by the server in one transaction.
// The status of the call; `lastChanged` receives the rows the last statement changed (-1 when unknown).
std::int32_t Run(const std::string& statements, std::int64_t& lastChanged);
// Takes the purged row out of the list; the change is merged at once so that no save sends it, and the
// total the server reported goes down by the purged row.
void RemoveCurrent(TfrmBaseAAC& form);

}  // namespace purge
}  // namespace sw
