// The settings reader: any input as VOSK15.INI in the practice folder, then
// every setting and every port's destination looked up.  Nothing is opened or
// started: a destination is only checked for being usable.
#include <string>

#include "FUZZENV.h"
#include "SETTINGS.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWrite("VOSK15.INI", data, size);
    FuzzInScratch([] {
        static const char* kKeys[] = {"CITY", "STATE", "ZIP", "BACKUPDIR", "LPT1", "com4", "NONE"};
        static const char* kPorts[] = {"Lpt1:", "LPT2", "lpt3:", "Com1:", "COM2", "Com3:",
                                       "com4", "Lpt4:", ""};
        ReloadSettings();
        for (const char* key : kKeys) Setting(key, "x");
        for (const std::string& w : SettingsWarnings())
            if (w.empty()) abort();
        for (const char* port : kPorts) {
            Destination d = PortDestination(port);
            if (d.kind == Destination::Command && (d.argv.empty() || d.argv[0].empty())) abort();
            if (d.kind == Destination::File || d.kind == Destination::Pdf ||
                d.kind == Destination::Device) {
                if (d.path.empty()) abort();
            }
            DestinationReady(d);
        }
    });
    return 0;
}
