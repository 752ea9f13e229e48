#pragma once
// Progress of a long export: from kProgressRows rows on, a progress dialog ("dlgExportProgress") with a
// Cancel button stands over the application's active form while the rows are written. Step raises the silent
// abort (sw::Abort) once the user has cancelled, so the export ends without a file.
#include <memory>
#include <string>

class QElapsedTimer;
class QProgressDialog;

namespace sw {
class TApplication;
}

namespace sw::gridkit {

// Exports of fewer rows finish too soon for a dialog to help.
inline constexpr int kProgressRows = 5000;

class ExportProgress {
 public:
  // `app` may be null (no parent form). No dialog below kProgressRows rows.
  ExportProgress(TApplication* app, int rows, const std::string& fileName);
  ~ExportProgress();
  ExportProgress(const ExportProgress&) = delete;
  ExportProgress& operator=(const ExportProgress&) = delete;

  // Called before each row is written (0-based). The dialog is brought up to date (and the user's cancel
  // noticed) about ten times a second: often enough to feel immediate, rarely enough to cost nothing.
  void Step(int row) {
    if (dialog_ && (row & (kStepRows - 1)) == 0) Update(row);
  }

 private:
  static constexpr int kStepRows = 256;  // a power of two: how often the clock is read
  void Update(int row);
  std::unique_ptr<QProgressDialog> dialog_;
  std::unique_ptr<QElapsedTimer> sinceUpdate_;
};

}  // namespace sw::gridkit
