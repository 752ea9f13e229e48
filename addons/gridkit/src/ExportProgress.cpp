/*
 * Shows a modal progress dialog only for exports of kProgressRows rows or more. Below that,
 * dialog_ stays null, so Step never calls Update. Update moves the bar at most every 100 ms, pumps
 * events so the dialog paints and takes clicks, and throws Abort once Cancel has been pressed.
 */
#include "ExportProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include "sw/core/Error.h"
#include "sw/ui/Application.h"
#include "sw/ui/QtText.h"

namespace sw::gridkit {

namespace {
constexpr qint64 kUpdateMs = 100;
}

ExportProgress::ExportProgress(TApplication* app, int rows, const std::string& fileName) {
  if (rows < kProgressRows) return;
  dialog_ = std::make_unique<QProgressDialog>(ui::ToQ("正在导出 " + fileName), ui::ToQ("取消"), 0, rows,
                                              app != nullptr ? app->ActiveForm() : nullptr);
  dialog_->setObjectName("dlgExportProgress");
  dialog_->setWindowTitle(ui::ToQ("导出"));
  dialog_->setWindowModality(Qt::ApplicationModal);
  // Shown at once, and neither closed nor reset on reaching the maximum, so the dialog stays up
  // until the object is destroyed.
  dialog_->setMinimumDuration(0);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->show();
  dialog_->setValue(0);
  // Lets the dialog paint before the first row is read.
  QCoreApplication::processEvents();
  sinceUpdate_ = std::make_unique<QElapsedTimer>();
  sinceUpdate_->start();
}

ExportProgress::~ExportProgress() = default;

void ExportProgress::Update(int row) {
  // Row 0 always updates. Later calls, already limited by Step to every 256th row, update only
  // when 100 ms have passed since the last update.
  if (row > 0 && !sinceUpdate_->hasExpired(kUpdateMs)) return;
  sinceUpdate_->restart();
  dialog_->setValue(row);
  QCoreApplication::processEvents();
  if (dialog_->wasCanceled()) throw Abort();
}

}  // namespace sw::gridkit
