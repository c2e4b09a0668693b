#include "base/source_desc.h"

int32_t CaptureTypeToSourceKind(int32_t type) {
    switch (type) {
        case 2: return kSourceMediaFile;
        case 4: return kSourceWindow;
        case 1:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: return type;
        default: return kSourceNone;
    }
}
