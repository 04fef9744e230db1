// Time sheets: the employee's rate chosen by the work code.
#include "VOSKTIM.h"

#include <string>

#include "TEXTLIB.h"

int RateSlotForWorkCode(std::string_view workCode) {
    const std::string code = TrimText(workCode);
    if (code.size() != 2 || code[0] != '0' || code[1] < '1' || code[1] > '8') return 0;
    return code[1] - '0';
}
