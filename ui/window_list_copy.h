// The copies of window lists that the window phases walk.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_object.h"
#include "core/linked_list.h"

class CBaseWindow;

// A list of windows as weak references, for walks during which windows may
// go. The copy is made again only when the list has changed since the last
// one; a walk still holding an older copy keeps that one alive. (Hold the
// pointer for the walk: a handler may change the list, and so the copy.)
class CWindowListCopy {
public:
    using Copy = std::shared_ptr<const std::vector<CWeakRef>>;
    Copy Of(const CLinkedList<CBaseWindow, ListDeleteNone>& list);
    // Forgets the copy: the list it was taken of is made anew.
    void Drop() { m_copy.reset(); }

private:
    Copy m_copy;
    uint64_t m_changes = 0;  // the list's change count the copy was taken at
};
