#pragma once
// A file that appears under its name only when it is complete: the bytes go to a temporary file beside it,
// which Commit renames over the target (QSaveFile). Without Commit (an error, a cancel) the temporary file is
// removed and the target stays as it was. Writes are buffered; every failure raises sw::Error whose text
// names the file and the reason.
#include <QSaveFile>
#include <string>
#include <string_view>

class QByteArray;

namespace sw::gridkit {

class SaveFile {
 public:
  explicit SaveFile(const std::string& path);
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  const std::string& FileName() const { return path_; }
  void Write(std::string_view bytes);
  void Commit();

 private:
  void Flush();
  [[noreturn]] void Fail(const QString& reason);

  std::string path_;
  QSaveFile file_;
  std::string buffer_;
};

// Writes `bytes` as the whole content of the file, atomically.
void WriteWholeFile(const std::string& path, const QByteArray& bytes);

}  // namespace sw::gridkit
