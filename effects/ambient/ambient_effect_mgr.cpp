/*
 * Runs a tree the manager owns: groups own entries, and entries own their particles and the source
 * objects these are launched from. UpdateAll steps each group, which steps its entries, and
 * DrawAll walks the same way. An entry launches its particles once, on its first step, so its
 * sources must be added before that. Ended entries and empty groups are freed during stepping, so
 * a pointer kept between frames has to be looked up again through FindEntry or a key.
 */
#include "effects/ambient/ambient_effect_mgr.h"

#include <algorithm>
#include <cstdlib>

#include "anim/ani_object.h"
#include "platform/clock.h"

CAmbientEffectMgr* g_pAmbientEffectMgr = nullptr;

namespace {

// a when both are equal, else rand() mod |a - b| + b (worked out wide: a
// script may give bounds at the ends of the range).
int32_t Pick(int32_t a, int32_t b) {
    // Equal bounds would make the width 0 and the modulo a division by zero.
    if (a == b) return a;
    const int64_t width = std::abs(int64_t(a) - int64_t(b));
    // The range starts at b and leaves a out: Pick(20, 10) gives 10 to 19.
    return int32_t(std::rand() % width + b);
}

}  // namespace

CAmbientEntry::CAmbientEntry(uint8_t mode, int32_t count, int32_t angleA, int32_t angleB, int32_t speedA,
                             int32_t speedB, int32_t tileX, int32_t tileY, float z, uint32_t durationMs)
    : m_mode(mode),
      m_angle{angleA, angleB},
      m_speed{speedA, speedB},
      m_tileX(tileX),
      m_tileY(tileY),
      m_z(z),
      m_duration(durationMs) {
    for (int32_t i = 0; i < std::max(count, 0); ++i)
        m_particles.push_back(std::make_unique<AmbientParticle>());
}

CAmbientEntry::~CAmbientEntry() = default;

// A second unique_ptr to the same object would free it twice, hence the search. Null is refused
// too.
bool CAmbientEntry::AddSource(CAniObject* source) {
    if (!source ||
        std::any_of(m_sources.begin(), m_sources.end(), [&](const auto& s) { return s.get() == source; }))
        return false;
    m_sources.emplace_back(source);
    return true;
}

void CAmbientEntry::Spawn() {
    // Set ahead of the early return, because a mode 0 entry without sources still has to run out
    // its duration.
    m_spawnTime = plat::timeGetTime();
    // Without a source there is nothing to throw.
    if (m_sources.empty()) return;
    for (auto& p : m_particles) {
        const CAniObject* source = m_sources[size_t(std::rand()) % m_sources.size()].get();
        // Tile units become map units, so tile (10, 5) launches from (240, 60). Angle and speed
        // are drawn separately for each particle.
        p->Launch(*source, float(m_tileX * 24), float(m_tileY * 12), m_z, float(Pick(m_angle[0], m_angle[1])),
                  float(Pick(m_speed[0], m_speed[1])), m_mode == 1);
    }
}

void CAmbientEntry::Move() {
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    const uint32_t elapsed = plat::timeGetTime() - m_spawnTime;
    for (auto& p : m_particles) {
        if (p->m_state != AMBIENT_PARTICLE_FLYING) continue;
        p->Step(elapsed);
        // In mode 1 a particle ends with its animation; in mode 0 it flies on until the entry's
        // duration is over.
        if (m_mode == 1 && (!p->m_pObject || p->m_pObject->m_stopped)) p->m_state = AMBIENT_PARTICLE_FINISHED;
    }
}

void CAmbientEntry::Step() {
    switch (m_state) {
        case AMBIENT_ENTRY_NEW:
            m_state = AMBIENT_ENTRY_RUNNING;
            Spawn();
            // Moved in the same step, so the first Draw already finds the particles stepped.
            Move();
            break;
        case AMBIENT_ENTRY_RUNNING: {
            bool ended;
            if (m_mode == 0) {
                ended = plat::timeGetTime() - m_spawnTime >= m_duration;
            } else {
                // True for an empty list as well, so a mode 1 entry with no particles ends on its
                // second step.
                ended = std::all_of(m_particles.begin(), m_particles.end(),
                                    [](const auto& p) { return p->m_state != AMBIENT_PARTICLE_FLYING; });
            }
            if (ended)
                m_state = AMBIENT_ENTRY_ENDED;
            else
                Move();
            break;
        }
        default:
            break;
    }
}

void CAmbientEntry::Draw() {
    if (m_state != AMBIENT_ENTRY_RUNNING) return;
    for (auto& p : m_particles)
        if (p->m_state == AMBIENT_PARTICLE_FLYING && p->m_pObject) p->m_pObject->Draw();
}

CAmbientEntry* CAmbientGroup::CreateEntry(uint8_t mode, int32_t count, int32_t angleA, int32_t angleB,
                                          int32_t speedA, int32_t speedB, int32_t tileX, int32_t tileY,
                                          float z, uint32_t durationMs) {
    m_entries.push_back(std::make_unique<CAmbientEntry>(mode, count, angleA, angleB, speedA, speedB, tileX,
                                                        tileY, z, durationMs));
    return m_entries.back().get();
}

// Removal comes before stepping, so an entry that ends in this call stays readable as ended until
// the next one. A group whose last entry ends therefore lives one step longer.
bool CAmbientGroup::Step() {
    m_entries.remove_if([](const auto& e) { return e->State() == AMBIENT_ENTRY_ENDED; });
    for (auto& e : m_entries) e->Step();
    return m_entries.empty();
}

void CAmbientGroup::Draw() {
    for (auto& e : m_entries) e->Draw();
}

// Compares addresses without following the pointer, so it can be asked about an entry that is
// already freed.
bool CAmbientGroup::Holds(const CAmbientEntry* entry) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.get() == entry; });
}

CAmbientEntry* CAmbientGroup::FindEntryByKey(uint32_t key) const {
    // 0 is the key of entries that were never given one, so it must not match them.
    if (key == 0) return nullptr;
    for (const auto& e : m_entries)
        if (e->Key() == key) return e.get();
    return nullptr;
}

size_t CAmbientGroup::EntryCountOf(uint32_t owner) const {
    return size_t(std::count_if(m_entries.begin(), m_entries.end(),
                                [&](const auto& e) { return e->Owner() == owner; }));
}

bool CAmbientGroup::RemoveEntry(const CAmbientEntry* entry) {
    const size_t before = m_entries.size();
    m_entries.remove_if([&](const auto& e) { return e.get() == entry; });
    return m_entries.size() != before;
}

CAmbientGroup* CAmbientEffectMgr::FindGroup(uint32_t key) const {
    if (key == 0) return nullptr;
    for (const auto& g : m_groups)
        if (g->Key() == key) return g.get();
    return nullptr;
}

// The group needs an entry before the next UpdateAll, which drops groups that are empty after
// their step.
CAmbientGroup* CAmbientEffectMgr::CreateGroup() {
    m_groups.push_back(std::make_unique<CAmbientGroup>());
    return m_groups.back().get();
}

CAmbientEntry* CAmbientEffectMgr::FindEntry(CAmbientEntry* handle) const {
    if (!handle) return nullptr;
    for (const auto& g : m_groups)
        if (g->Holds(handle)) return handle;
    return nullptr;
}

size_t CAmbientEffectMgr::GroupCountOf(uint32_t owner) const {
    return size_t(
        std::count_if(m_groups.begin(), m_groups.end(), [&](const auto& g) { return g->Owner() == owner; }));
}

size_t CAmbientEffectMgr::EntryCountOf(uint32_t owner) const {
    size_t count = 0;
    for (const auto& g : m_groups) count += g->EntryCountOf(owner);
    return count;
}

void CAmbientEffectMgr::UpdateAll() {
    // The predicate does the stepping: remove_if calls it once for each group and frees those that
    // report themselves empty.
    m_groups.remove_if([](const auto& g) { return g->Step(); });
}

void CAmbientEffectMgr::DrawAll() {
    for (auto& g : m_groups) g->Draw();
}

void CAmbientEffectMgr::Destroy() {
    // m_lastKey is kept, so keys from before the clearing are not handed out again.
    m_groups.clear();
}
