// The table as PDF in a build without the Qt parts: there is none.

#include "cli/TablePdf.h"

#include "cli/CliError.h"

bool TablePdfAvailable()
{
    return false;
}

void WriteTablePdf(const TableJobRequest& /*request*/, const std::string& /*path*/, const std::string& /*shownPath*/)
{
    throw WorkError("--format pdf: this build has no PDF output (it was built without the Qt parts)");
}
