// Where pop-ups with an owner appear: their template places them relative
// to the owner's client area, so a dialog opens beside its owner wherever
// the owner was moved. Programs that keep a window's place themselves set it
// with SetWindowPos, in screen coordinates, and it stays where they put it.
#include "platform/qt/internal.h"

namespace platform::detail {
namespace {

// The owner's client origin on the screen; false when there is no owner.
bool OwnerOrigin(const WindowImpl& window, QPoint& origin) {
    WindowImpl* owner = WindowImpl::Find(window.parent);
    if (!owner || !owner->widget) return false;
    origin = owner->widget->window()->geometry().topLeft();
    return true;
}

}  // namespace

void PlaceFromTemplate(WindowImpl& window, QPoint at) {
    QPoint origin;
    window.followsOwner = !(window.style & DS_ABSALIGN) && OwnerOrigin(window, origin);
    window.ownerOffset = at;
    window.widget->move(window.followsOwner ? origin + at : at);
}

void FollowOwner(WindowImpl& window) {
    QPoint origin;
    if (window.followsOwner && window.widget && OwnerOrigin(window, origin)) window.widget->move(origin + window.ownerOffset);
}

void RememberOwnerOffset(WindowImpl& window) {
    QPoint origin;
    if (window.followsOwner && window.widget && OwnerOrigin(window, origin)) window.ownerOffset = window.widget->pos() - origin;
}

}  // namespace platform::detail
