// The ALSA calls the wave devices make, loaded from the system's library the first time a device
// is opened or asked for (lazy_library.h).
#pragma once

#include <alsa/asoundlib.h>

#include "base/lazy_library.h"

namespace platform::audio {

#define PLATFORM_ALSA_CALLS(X)                                                                     \
    X(snd_config) X(snd_config_update) X(snd_config_copy) X(snd_config_load) X(snd_config_delete) \
    X(snd_input_stdio_open) X(snd_input_close) X(snd_lib_error_set_handler) X(snd_pcm_open)       \
    X(snd_pcm_open_lconf) X(snd_pcm_close) X(snd_pcm_set_params) X(snd_pcm_get_params)           \
    X(snd_pcm_nonblock) X(snd_pcm_frames_to_bytes) X(snd_pcm_writei) X(snd_pcm_readi)             \
    X(snd_pcm_recover) X(snd_pcm_delay) X(snd_pcm_state) X(snd_pcm_pause) X(snd_pcm_drop)         \
    X(snd_pcm_prepare) X(snd_pcm_drain) X(snd_pcm_start) X(snd_pcm_hw_params_malloc) X(snd_pcm_hw_params_free)     \
    X(snd_pcm_hw_params_current) X(snd_pcm_hw_params_can_pause) X(snd_pcm_hw_params_any)          \
    X(snd_pcm_hw_params_set_rate_resample) X(snd_pcm_hw_params_test_access)                       \
    X(snd_pcm_hw_params_test_format) X(snd_pcm_hw_params_test_channels)                           \
    X(snd_pcm_hw_params_test_rate)

// The calls, and `snd_config` (the address of the library's configuration tree).
struct AlsaCalls {
    PLATFORM_ALSA_CALLS(PLATFORM_LAZY_CALL)
};

// Loads ALSA once, on whichever thread asks first; null when it cannot be loaded.
const AlsaCalls* alsaCalls();

} // namespace platform::audio
