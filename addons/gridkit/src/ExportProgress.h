#pragma once
// Progress of a long export: from kProgressRows rows on, a progress dialog ("dlgExportProgress") with a
// Cancel button stands over the application's active form while the rows are written. Step raises the silent
// abort (sw::Abort) once the user has cancelled, so the export ends without a file.
#include <memory>
#include <string>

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

  // Called before each row is written (0-based).
  void Step(int row) {
    if (dialog_ && (row & (kStepRows - 1)) == 0) Update(row);
  }

 private:
  static constexpr int kStepRows = 256;  // a power of two
  void Update(int row);
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace sw::gridkit
