#pragma once

#include "print/core/TableJob.h"

#include <string>

// The table as PDF pages, drawn by the print window's page layout. Only a
// build with the Qt parts has it.

// Whether this build can write PDF.
bool TablePdfAvailable();

// Draws every page of the job's table into the existing file at path (the
// output's temporary file; A4, as the print window's PDF printer), every
// write checked. WorkError naming shownPath and the cause when it cannot;
// the file is then incomplete and the caller's to remove.
void WriteTablePdf(const TableJobRequest& request, const std::string& path, const std::string& shownPath);
