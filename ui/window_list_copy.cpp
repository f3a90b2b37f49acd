/*
 * Takes weak-reference copies of a window list, shared until its change count moves.
 */
#include "ui/window_list_copy.h"

#include "ui/base_window.h"

// Only change counts are compared, so one object must serve one list.
CWindowListCopy::Copy CWindowListCopy::Of(const CLinkedList<CBaseWindow, ListDeleteNone>& list) {
    if (!m_copy || m_changes != list.Changes()) {
        auto out = std::make_shared<std::vector<CWeakRef>>();
        out->reserve(size_t(list.Count()));
        for (CBaseWindow* window : list) out->emplace_back(window);
        m_copy = std::move(out);
        m_changes = list.Changes();
    }
    return m_copy;
}
