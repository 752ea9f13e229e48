/*
 * Buffers writes in memory up to 1 MiB before passing them to the QSaveFile. Any failed write,
 * seek or commit cancels the save and raises sw::Error naming the path and the reason, so the
 * target only changes on a successful Commit.
 */
#include "SaveFile.h"

#include <QByteArray>

#include "sw/core/Error.h"
#include "sw/ui/QtText.h"

namespace sw::gridkit {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;
}

SaveFile::SaveFile(const std::string& path) : path_(path), file_(ui::ToQ(path)) {
  if (!file_.open(QIODevice::WriteOnly)) Fail(file_.errorString());
  buffer_.reserve(kBufferBytes);
}

void SaveFile::Write(std::string_view bytes) {
  // A piece at least as large as the buffer skips it; what is already buffered goes first so the
  // bytes keep their order.
  if (bytes.size() >= kBufferBytes) {
    // A large piece goes to the file as it is, after what is buffered.
    Flush();
    WriteThrough(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferBytes) Flush();
}

void SaveFile::Flush() {
  WriteThrough(buffer_);
  buffer_.clear();
}

void SaveFile::WriteThrough(std::string_view bytes) {
  if (!bytes.empty() &&
      file_.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
    Fail(file_.errorString());
}

void SaveFile::WriteAt(std::int64_t offset, std::string_view bytes) {
  // The buffered bytes must reach the file before the seek, or the offset could point past what
  // the file holds. Going back to the old end afterwards lets later writes continue there.
  Flush();
  const qint64 end = file_.pos();
  if (!file_.seek(offset)) Fail(file_.errorString());
  WriteThrough(bytes);
  if (!file_.seek(end)) Fail(file_.errorString());
}

void SaveFile::Commit() {
  Flush();
  if (!file_.commit()) Fail(file_.errorString());
}

void SaveFile::Fail(const QString& reason) {
  // Cancelling first means the temporary file is discarded and never renamed over the target.
  file_.cancelWriting();
  throw Error("文件 " + path_ + " 写入失败：" + ui::FromQ(reason));
}

void WriteWholeFile(const std::string& path, const QByteArray& bytes) {
  SaveFile file(path);
  file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  file.Commit();
}

}  // namespace sw::gridkit
