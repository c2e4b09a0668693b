/*
 * Maps an errno value to a result code; 0 stays 0 and unlisted errors become kResultFail.
 */
#include "platform/sys/result_code.h"

#include <cerrno>

namespace platform::sys {

uint32_t ResultFromErrno(int error) {
    switch (error) {
    case 0: return 0;
    case ENOENT: return 0x80070002u;
    case EACCES: return 0x80070005u;
    case ENOSPC: return 0x80070070u;
    default: return kResultFail;
    }
}

}  // namespace platform::sys
