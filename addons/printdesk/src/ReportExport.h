#pragma once
// Report files: PDF (the printed pages, CJK font embedded) and HTML (one table per run of a table's lines).
// A file appears under its name only when it is complete.
#include <string>

#include "ReportPainter.h"

namespace sw::printdesk {

enum class ExportKind { Pdf, Html };

// The kind named by the export's format text ("PDF", "HTML"/"HTM", letter case ignored); an empty text
// takes the file name's extension. Raises sw::Error for any other.
ExportKind ExportKindOf(const std::string& format, const std::string& fileName);

// Writes the report; raises sw::Error naming the file when it cannot be written. Returns the pages written
// (PDF) or 1.
int WritePdf(const ReportDocument& doc, const ReportLayout& layout, const PageValues& values,
             const std::string& fileName);
void WriteHtml(const ReportDocument& doc, const ReportLayout& layout, const PageValues& values,
               const std::string& fileName);

}  // namespace sw::printdesk
