#pragma once
// The condition dialog ("dlgWhere") of an entity's class. The saved conditions of the class are offered in
// "cmbSaved" (choosing one puts its text into the condition); a clause is composed from a property
// ("cmbProperty", the class's condition properties), an operator ("cmbOperator") and a value ("cmbValue",
// with the names of an enumeration or the codes of a look-up to pick from) and added with "btnAdd", joined
// to what is there by "cmbJoin" (并且 / 或者); "btnOpen" and "btnClose" add brackets. The condition itself
// ("edtCondition") can be edited freely. "btnSave" stores it under the name in "edtName" (through an entity
// of the saved conditions, so the server keeps it), "btnDelete" removes the chosen saved condition, "btnOK"
// takes the condition once it explains, "btnCancel" leaves. Every condition is checked before it is saved or
// taken; a faulty one is refused with a message saying what is wrong.
#include <QDialog>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace sw {
class TSysClassEntity;
class TSysMasterDetail;
}  // namespace sw

namespace sw::clientkit {

class WhereDialog : public QDialog {
  Q_OBJECT

 public:
  WhereDialog(TSysClassEntity& entity, const std::string& condition, QWidget* parent = nullptr);
  ~WhereDialog() override;

  // The condition in the notation, trimmed.
  std::string Condition() const;

 private:
  void FillValues();
  void LoadSaved(const std::string& select);
  void ChooseSaved();
  void Append(const std::string& piece, bool join);
  void AddClause();
  void Save();
  void Remove();
  void Confirm();
  // The condition explained, or false after telling the user what is wrong.
  bool Check() const;

  TSysClassEntity& entity_;
  std::unique_ptr<TSysMasterDetail> saved_;
  QComboBox* savedList_;
  QComboBox* property_;
  QComboBox* operator_;
  QComboBox* value_;
  QComboBox* join_;
  QPlainTextEdit* condition_;
  QLineEdit* name_;
};

}  // namespace sw::clientkit
