/*
 * Implements a small frameless pop-up that edits text held in a TMemoryStream. ShowGridText stores
 * the stream and shows the pop-up modally. FormShow loads the stream's bytes into the editor with
 * line ends turned into \n, and OK writes the text back with \r\n line ends unless the editor is
 * read-only, setting the Changed result the caller receives.
 */
#include "sw/dialogs/UGridButText.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "sw/core/Text.h"
#include "sw/formats/USysStream.h"
#include "sw/ui/QtText.h"

namespace sw {

TfrmGridButText::TfrmGridButText(TApplication* owner) : TfrmBase(owner) {
  setObjectName("frmGridButText");
  setWindowTitle("frmGridButText");
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  auto* panel = new QWidget(this);  // the central widget; the form owns it
  panel->setObjectName("Panel1");
  setCentralWidget(panel);
  setFixedSize(214, 136);
  Membase = new QPlainTextEdit(panel);
  Membase->setObjectName("Membase");
  Membase->setGeometry(2, 2, 210, 97);
  BtnOk = new QPushButton(QString::fromUtf8("确定(&O)"), panel);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setGeometry(56, 106, 75, 25);
  Btn = new QPushButton(QString::fromUtf8("取消(&C)"), panel);
  Btn->setObjectName("Btn");
  Btn->setGeometry(136, 106, 75, 25);
  connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
  connect(Btn, &QPushButton::clicked, this, [this] { BtnClick(); });
}

// CRLF pairs are replaced before lone CRs so a pair does not become two breaks, then one trailing
// break is dropped: a\r\nb\r\n gives a\nb.
std::string TfrmGridButText::MemoText(const std::string& streamText) {
  std::string text = ReplaceAll(ReplaceAll(streamText, "\r\n", "\n"), "\r", "\n");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The inverse of MemoText: a\nb gives a\r\nb\r\n, and empty text stays empty, so clearing the
// editor empties the stream.
std::string TfrmGridButText::StreamText(const std::string& memoText) {
  if (memoText.empty()) return {};
  return ReplaceAll(memoText, "\n", "\r\n") + "\r\n";
}

bool TfrmGridButText::ShowGridText(TMemoryStream& stream, bool readOnly, bool* changed) {
  TextStream = &stream;
  Membase->setReadOnly(readOnly);
  ShowModal();
  if (changed != nullptr) *changed = Changed;
  return Changed;
}

void TfrmGridButText::FormShow() {
  TfrmBase::FormShow();
  Changed = false;
  if (TextStream == nullptr) return;
  const auto& bytes = TextStream->Bytes();
  Membase->setPlainText(ui::ToQ(MemoText(std::string(bytes.begin(), bytes.end()))));
  TextStream->SetPosition(0);
}

void TfrmGridButText::BtnOkClick() {
  if (Membase->isReadOnly() || TextStream == nullptr) {
    Changed = false;
  } else {
    // Changed is set on any OK from an editable pop-up, even when the text is the same; the stream
    // is then cleared, rewritten and rewound.
    Changed = true;
    const std::string text = StreamText(ui::FromQ(Membase->toPlainText()));
    TextStream->Clear();
    TextStream->Write(text.data(), text.size());
    TextStream->SetPosition(0);
  }
  close();
}

void TfrmGridButText::BtnClick() {
  Changed = false;
  close();
}

void TfrmGridButText::closeEvent(QCloseEvent* event) {
  setAttribute(Qt::WA_DeleteOnClose);  // the pop-up frees itself
  TfrmBase::closeEvent(event);
}

}  // namespace sw
