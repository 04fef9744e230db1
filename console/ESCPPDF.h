// Printed pages as PDF files: the renderer behind the "pdf:FOLDER" port
// destinations.  A print job (the bytes sent to the port between its opening
// and its closing) becomes one PDF file in the folder, one PDF page per
// printed page, the text in DejaVu Sans Mono (which has every code page 437
// character), emphasized and double-struck text in bold, 80 columns across
// a page 8.5 inches wide, each page as long as the page length the stream
// set (1/6 inch a line).
#pragma once
#include <string>
#include <string_view>

// Makes the pdf: destinations render through this module; job files are
// named PREFIX-YYYY-MM-DD-HHMM-NNNN.pdf (date and time of the job from the
// program's clock, NNNN one more than the highest job number of the folder's
// files of that prefix).  Letters, digits, "-" and "_" of the prefix are
// kept; an empty prefix is "PRINT".  Each program calls it once at start-up.
void RegisterPdfPrinting(std::string_view prefix);

// Renders a printer stream into the PDF file at path (created, never
// overwritten).  A stream that prints no page writes no file and succeeds.
// False, with the reason, when the file cannot be made, or when the stream
// asks for more pages than a job may have.
bool RenderEscpToPdf(std::string_view stream, const std::string& path, std::string* errorText);

// The file name (without folder) the next job of that prefix would get in
// the folder.
std::string NextPdfJobName(const std::string& folder, std::string_view prefix);

// The most pages one print job may have.
constexpr int kMaxPdfPages = 20000;
