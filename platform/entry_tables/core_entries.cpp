// The core's table of internal calls for the layer's other libraries, filled from the functions
// themselves.
#include "entry_tables/core_entries.h"

#include "base/atom_table.h"
#include "base/clock.h"
#include "base/last_error.h"
#include "base/path.h"
#include "base/window_directory.h"

namespace platform {
namespace {

// A call left out of the filling would be a null entry: the build refuses it instead.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wmissing-field-initializers"
constexpr CoreEntries kEntries{
    .clockNowMs = clockNowMs,
    .clockIsManual = clockIsManual,
    .clockSetManual = clockSetManual,
    .clockAdvance = clockAdvance,
    .kernelMutex = kernelMutex,
    .wakeWaiters = wakeWaiters,
    .blockedWaiters = blockedWaiters,
    .threadIsWaiting = threadIsWaiting,
    .waitBriefly = waitBriefly,
    .setThreadWaitPump = setThreadWaitPump,
    .setPumpWaker = setPumpWaker,
    .currentQueue = currentQueue,
    .queueChanged = queueChanged,
    .postInput = postInput,
    .matchesWindowFilter = matchesWindowFilter,
    .matchesRange = matchesRange,
    .setWindowUiHooks = setWindowUiHooks,
    .findWindow = findWindow,
    .allWindows = allWindows,
    .childList = childList,
    .topLevelWindows = topLevelWindows,
    .isRemoteHandle = isRemoteHandle,
    .remoteWindowState = remoteWindowState,
    .remoteShowWindow = remoteShowWindow,
    .remoteSetForegroundWindow = remoteSetForegroundWindow,
    .setDefaultMessageBoxPolicy = setDefaultMessageBoxPolicy,
    .setTestMessageBoxPolicy = setTestMessageBoxPolicy,
    .messageBoxDefaultButton = messageBoxDefaultButton,
    .setLastError = setLastError,
    .fail = fail,
    .atomAdd = atomAdd,
    .atomName = atomName,
    .resolvePath = resolvePath,
    .waveOutSettle = audio::waveOutSettle,
    .waveInSettle = audio::waveInSettle,
};
#pragma GCC diagnostic pop

} // namespace
} // namespace platform

// Matching sizes are the only check that the caller was built with this table layout: any other
// size gets null instead of a table it would read at the wrong offsets.
const platform::CoreEntries* vekLayerCoreEntries(size_t size) {
    return size == sizeof(platform::CoreEntries) ? &platform::kEntries : nullptr;
}
