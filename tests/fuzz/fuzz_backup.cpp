// The backup archive readers: any input as an archive file (a gzip mark
// sends it to the tar.gz reader, anything else to the reader of the earlier
// format), listed, checked and restored.
#include "BACKUPRUN.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBackupFile(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
