#pragma once
// Pages of a captured report: lines placed on pages of the device's size (the page header, the title on the
// first page, the column titles of a table repeated on every page it continues on, the footer with the page
// number "n/m"), then painted. Texts use a CJK font (Noto Sans CJK when installed), which PDF output embeds.
#include <map>
#include <string>
#include <vector>

#include "ReportDocument.h"

class QPagedPaintDevice;
class QFont;

namespace sw::printdesk {

// Values of the header and footer placeholders other than {Page} and {Pages}.
using PageValues = std::map<std::string, std::string>;

// A page: indices into the document's lines, repeated column titles included.
using ReportPage = std::vector<int>;

// The report's font at its size.
QFont ReportFont(const ReportLayout& layout);

// The pages of the document on the device (its page size, margins and resolution).
std::vector<ReportPage> Paginate(const ReportDocument& doc, const ReportLayout& layout,
                                 QPagedPaintDevice& device);

// Paints every page on the device (a printer or a PDF writer, set up and not yet painted on); the number of
// pages painted. Raises sw::Error when the device cannot be painted on.
int PaintReport(const ReportDocument& doc, const ReportLayout& layout, const PageValues& values,
                QPagedPaintDevice& device);

// Page size A4, the layout's orientation and margins of 12 mm.
void SetUpPage(QPagedPaintDevice& device, const ReportLayout& layout);

}  // namespace sw::printdesk
