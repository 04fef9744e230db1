// Installation settings (VOSK15.INI in the practice folder) and the printer
// and serial port destinations.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads VOSK15.INI once (again after ReloadSettings).  A missing file means
// the built-in defaults; a bad line is reported once (SettingsWarnings) and
// ignored.
std::string Setting(std::string_view key, std::string_view fallback = "");
void ReloadSettings();
const std::vector<std::string>& SettingsWarnings();

// A port destination: "Lpt1:".."Lpt3:", "Com1:".."Com4:" (any case, colon
// optional).
struct Destination {
    enum Kind { None, File, Device, Command, Pdf } kind = None;
    std::string path;               // file, device or PDF folder
    std::vector<std::string> argv;  // command
};
// The destination named in the settings, or the default ("Lpt1:" is the
// file LPT1.PRN in the practice folder).  kind None for an unknown port.
Destination PortDestination(std::string_view port);
// True when the destination can be written (file or device writable,
// command found).
bool DestinationReady(const Destination& destination);

// Output to a destination.  A file is appended to, a device written, a
// command fed on its standard input (started without a shell; it may take
// the time PRINTTIMEOUT allows, see PRINTWAIT.h).  A PDF
// destination collects the bytes and hands them to the renderer registered
// with SetPdfRenderer when the output is closed.
struct PortOutput {
    int kind = 0;
    int fd = -1;
    int pid = -1;
    std::string pending;  // PDF bytes
    std::string folder;
    int64_t startedMs = 0;  // a command: when it was started (PrintClockMs)
};
bool OpenPortOutput(std::string_view port, PortOutput& out, std::string* errorText);
bool PortWrite(PortOutput& out, std::string_view bytes);
bool ClosePortOutput(PortOutput& out, std::string* errorText);
using PdfRenderer = bool (*)(const std::string& escpBytes, const std::string& folder,
                             std::string* errorText);
void SetPdfRenderer(PdfRenderer renderer);

// A fixed budget of "free string space" in bytes; VOSK_STRING_SPACE
// overrides it so that tests can reach the small-memory paths.
long FreeStringSpace();
