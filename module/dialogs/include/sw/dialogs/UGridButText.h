#pragma once
// TfrmGridButText: a borderless pop-up that shows, and when allowed edits, the long text of a grid cell. The
// caller hands it a stream with the text; after a confirmed change the stream holds the edited text, its
// lines ended by carriage return and line feed.
#include <string>

#include "sw/dialogs/Export.h"
#include "sw/forms/UBase.h"

class QPlainTextEdit;
class QPushButton;

namespace sw {

class TMemoryStream;

class SW_DIALOGS_EXPORT TfrmGridButText : public TfrmBase {
  Q_OBJECT

 public:
  explicit TfrmGridButText(TApplication* owner = nullptr);

  // Shows the stream's text modally, read-only when asked; true (also in `changed`) when the user confirmed
  // an edit, the stream then holding the new text, rewound.
  bool ShowGridText(TMemoryStream& stream, bool readOnly, bool* changed = nullptr);

  TMemoryStream* TextStream = nullptr;  // the caller's, not owned
  bool Changed = false;

  QPlainTextEdit* Membase = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* Btn = nullptr;

  void FormShow() override;
  void BtnOkClick();
  void BtnClick();

  // The lines of a text as a memo reads them (a final line break ends the last line, it adds none), and the
  // text a memo writes of its lines (each ended by CR LF).
  static std::string MemoText(const std::string& streamText);
  static std::string StreamText(const std::string& memoText);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace sw
