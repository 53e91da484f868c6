#pragma once

#include "print/core/TableJob.h"

#include <string>

// The table as PDF pages, drawn by the print window's page layout. Only a
// build with the Qt parts has it.

// Whether this build can write PDF.
bool TablePdfAvailable();

// Draws every page of the job's table into a new PDF file at path (A4, as
// the print window's PDF printer). WorkError when it cannot.
void WriteTablePdf(const TableJobRequest& request, const std::string& path);
