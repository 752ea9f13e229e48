#pragma once
// A file that appears under its name only when it is complete: the bytes go to a temporary file beside it,
// which Commit renames over the target (QSaveFile). Without Commit (an error, a cancel) the temporary file is
// removed and the target stays as it was. Writes are buffered; every failure raises sw::Error whose text
// names the file and the reason.
#include <QSaveFile>
#include <cstdint>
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
  // Writes over bytes written before, from `offset` on (a header filled in at the end); later writes go on
  // at the end.
  void WriteAt(std::int64_t offset, std::string_view bytes);
  void Commit();

 private:
  void Flush();
  void WriteThrough(std::string_view bytes);
  [[noreturn]] void Fail(const QString& reason);

  std::string path_;
  QSaveFile file_;
  std::string buffer_;
};

// Writes `bytes` as the whole content of the file, atomically.
void WriteWholeFile(const std::string& path, const QByteArray& bytes);

}  // namespace sw::gridkit
