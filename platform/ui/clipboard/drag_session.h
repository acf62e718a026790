// What a drag started by DoDragDrop shares with the drop targets of the same process: the
// source's own data object travels with the toolkit's offer, so a target here gets it unchanged,
// and the effect a target here answered on drop goes back to the source.
#pragma once

#include "ui/clipboard/mime_formats.h"

#include <ole2.h>

namespace platform::clipboard {

class DragMime : public FormatMime {
public:
    DragMime(std::vector<UINT> formats, Source source, IDataObject* data)
        : FormatMime(std::move(formats), std::move(source)), data_(data) {}
    IDataObject* data() const { return data_; }

private:
    IDataObject* data_;
};

// A drop on one of our targets during the drag now running.
void noteLocalDrop(DWORD effect);

// Toolkit drop actions and DROPEFFECT bits.
DWORD effectsOf(Qt::DropActions actions);
Qt::DropAction actionOf(DWORD effect);
Qt::DropActions actionsOf(DWORD effects);
// MK_ bits for buttons and modifiers.
DWORD keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

} // namespace platform::clipboard
