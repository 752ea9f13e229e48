#pragma once
// What the two exported functions of libclientkit.so do, apart from the C calling convention. Neither lets
// an exception out: a failure is told to the user (error box) and gives -1.
#include <string>

namespace sw {
class TSysClassEntity;
}

namespace sw::clientkit {

// Marks a text as a condition in the dialog's notation (the first character of the dialog's out-text), so
// that the caller knows to have it explained before it searches.
inline constexpr char kNotationMarker = '\x01';

// The condition dialog for the entity's class, starting from `text` (a leading marker is dropped).
// Taken: 1, `mode` 1, `text` := the marker + the condition (empty when the condition is empty). Cancelled:
// 0, `mode` 0, `text` unchanged. No entity or no class description: -1.
int ShowWhere(TSysClassEntity* entity, std::string& text, int& mode);

// Explains `text` (a leading marker is dropped): a condition in the notation, or else the name of a saved
// condition of the entity's class, becomes a condition text of the entity's condition language. 0 on
// success (a blank text stays as it is); -1 with a message naming the condition and its fault when it is
// damaged or is neither.
int Explain(TSysClassEntity* entity, std::string& text);

}  // namespace sw::clientkit
