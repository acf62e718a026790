// Loading ALSA for the wave devices.
#include "alsa_calls.h"

namespace platform::audio {

const AlsaCalls* alsaCalls() {
    static const AlsaCalls* loaded = loadLazyCalls<AlsaCalls>(
        "libasound.so.2", "sound (ALSA)", [](void* handle, AlsaCalls& calls) {
            return true PLATFORM_ALSA_CALLS(PLATFORM_BIND_LAZY_CALL);
        });
    return loaded;
}

} // namespace platform::audio
