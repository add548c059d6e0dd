/*
 * Tests for a missing block before reading the type string through it, with a separate error for
 * each.
 */
#include "cdaudio/wire/device_type.h"

#include <strings.h>

namespace cdaudio {

DWORD CheckDeviceType(const MCI_OPEN_PARMS* params) {
    if (!params) return MCIERR_MISSING_PARAMETER;
    if (!params->lpstrDeviceType || strcasecmp(params->lpstrDeviceType, "cdaudio") != 0)
        return MCIERR_INVALID_DEVICE_NAME;
    return 0;
}

}  // namespace cdaudio
