// Sound events: names such as "SystemAsterisk" that the user's registry ties to sound files.
#pragma once

#include <optional>
#include <string>

namespace platform::audio {

// The event that stands for the default sound.
constexpr const char* kDefaultSoundEvent = ".Default";

// The file the event's current sound is: the default value of the key
// HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\<event>\.Current (environment variables
// expanded). Empty when the event is there but silent;
// nothing when there is no such event.
std::optional<std::string> soundEventFile(const char* event);

} // namespace platform::audio
