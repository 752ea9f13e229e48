#include "LayoutStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "SaveFile.h"
#include "sw/core/Error.h"
#include "sw/ui/QtText.h"

namespace sw::gridkit {

Q_LOGGING_CATEGORY(lcLayout, "sw.gridkit")

namespace {

// A layout of a few hundred columns is far below this; anything larger is not one of ours.
constexpr qint64 kMaxLayoutFileBytes = 1 << 20;
// File names stay well below the usual limit of 255 bytes; longer names are replaced by a digest.
constexpr qsizetype kMaxReadableName = 200;

QString LayoutDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/staffwatch/grid-layouts";
}

}  // namespace

std::string LayoutFilePath(const std::string& layoutKey, const std::string& userCode) {
  // Percent-encoding keeps every key and user code a single, readable file name ("/" and ".." included).
  QByteArray name =
      QUrl::toPercentEncoding(ui::ToQ(layoutKey)) + "@" + QUrl::toPercentEncoding(ui::ToQ(userCode));
  if (name.size() > kMaxReadableName)
    name = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex();
  return ui::FromQ(LayoutDir() + "/" + QString::fromLatin1(name) + ".json");
}

void StoreLayout(const ColumnLayout& layout) {
  if (!QDir().mkpath(LayoutDir()))
    throw Error("The layout folder " + ui::FromQ(LayoutDir()) + " cannot be created");
  WriteWholeFile(LayoutFilePath(layout.layoutKey, layout.userCode), LayoutToJson(layout));
}

std::optional<ColumnLayout> ReadLayout(const std::string& layoutKey, const std::string& userCode) {
  const QString path = ui::ToQ(LayoutFilePath(layoutKey, userCode));
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (QFileInfo(file).size() > kMaxLayoutFileBytes) {
    qCWarning(lcLayout).noquote() << "column layout" << path << "ignored: larger than a layout can be";
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcLayout).noquote() << "column layout" << path << "ignored:" << file.errorString();
    return std::nullopt;
  }
  std::string why;
  ColumnLayout layout;
  if (LayoutFromJson(file.readAll(), layout, why) && layout.layoutKey == layoutKey &&
      layout.userCode == userCode)
    return layout;
  if (why.empty()) why = "it belongs to key '" + layout.layoutKey + "' and user '" + layout.userCode + "'";
  qCWarning(lcLayout).noquote() << "column layout" << path << "ignored:" << ui::ToQ(why);
  return std::nullopt;
}

}  // namespace sw::gridkit
