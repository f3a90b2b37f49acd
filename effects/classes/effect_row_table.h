// Effect ids that one class runs from a table of rows, each row naming its
// effect id first: the row of an id, each id's own class (the table's class
// made for that id), and the factory rows of every id of the table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "effects/base/effect_player_mgr.h"

// The table's row of an effect id, or null.
template <class Row, size_t N>
const Row* FindEffectRow(const Row (&rows)[N], uint32_t id) {
    for (const Row& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

// The class of one effect id of a table: the table's class made for the id.
template <class Table, uint32_t Id>
class CEffectRow : public Table {
public:
    CEffectRow() : Table(Id) {}
};

// Fills the factory's row of each id of the table with that id's class.
template <class Table, const auto& Rows>
void RegisterEffectRows(CEffectFactory& factory) {
    [&factory]<size_t... I>(std::index_sequence<I...>) {
        (factory.Set(Rows[I].id, CEffectFactory::MakeOf<CEffectRow<Table, Rows[I].id>>), ...);
    }
    (std::make_index_sequence<std::size(Rows)>{});
}
