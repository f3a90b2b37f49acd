/*
 * Plays one-shot effects, keyed slot sounds and background music through one sound system, whose
 * numbered slots hold the sound objects of all three. Update drives what goes on over time: it
 * places the positional slot sounds, releases finished samples, then takes one step of the music
 * state. Starting or changing music only loads a list or sets that state; the streams are made and
 * started later, from Update. ApplyVolume joins an object's own level with the shared fade levels
 * and the volume options, so a fade changes the shared level and then reapplies it. Objects with
 * m_hold at 0 are the ones this code may release by itself.
 */
#include "sound/sound_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/ani_services.h"
#include "anim/iso_view.h"
#include "core/config.h"
#include "core/util.h"
#include "data/char_resource_mgr.h"
#include "data/file_resource.h"
#include "data/game_hooks.h"
#include "data/item_object.h"
#include "platform/paths.h"
#include "sound/sound_services.h"

CSoundMgr* g_pSoundMgr = nullptr;

namespace {

// Columns of the tables.
enum : int { NAME_COL = 0, NAME_VALUE_COL = 1 };
// A row of the hit table takes part only when its HIT_ENABLED_COL cell is 0.
enum : int { HIT_ENABLED_COL = 0, HIT_ATTACKER_COL = 2, HIT_TARGET_COL = 3, HIT_EFFECT_COL = 4 };
// Attacker kinds chosen without the tables.
constexpr int32_t kForcedAttackerKind = 8;
constexpr int32_t kBareHandedKind = 6;
constexpr int kWeaponSlot = 2;
// The most a list file can hold: the header and 100 records of 8 bytes.
constexpr size_t kMaxListBytes = 2 + size_t(MAX_MUSIC_TRACKS) * 8;

bool MusicOff() {
    return g_options.GetByte(OPT_MUSIC_OFF) != 0;
}

bool EffectsOff() {
    return g_options.GetByte(OPT_EFFECTS_OFF) != 0;
}

double Percent(size_t option) {
    return double(g_options.GetU32(option)) * 0.01;
}

// A volume computed in floating point, held to 0-127 before it becomes an
// integer (the options file may carry any percentage).
int32_t HeldVolume(double volume) {
    return int32_t(std::clamp(volume, 0.0, 127.0));
}

// Map cells farther out than this are placed at it: far off any screen, and
// the screen point of a cell stays within 32 bits.
constexpr int32_t kFarthestCell = 1 << 20;

// The first row whose name column is exactly the name.
int32_t FindNameRow(const CDataTable* table, const char* name) {
    if (!table || !name) return -1;
    for (int row = 0; row < table->GetRowCount(); ++row) {
        const char* cell = table->GetText(NAME_COL, row);
        if (cell && std::strcmp(cell, name) == 0) return row;
    }
    return -1;
}

std::unique_ptr<CDataTable> LoadTable(int number) {
    auto table = std::make_unique<CDataTable>();
    table->LoadDataTable(number);
    return table;
}

}  // namespace

CSoundMgr::CSoundMgr() {
    CSoundMgr::Create();
}

CSoundMgr::~CSoundMgr() {
    CSoundMgr::Release();
}

bool CSoundMgr::Create() {
    m_pSoundSystem = std::make_unique<CSoundSystem>();
    if (!m_pSoundSystem->StartupSound(g_config.m_folders[FOLDER_MILES].c_str(), CMixer::kFrequency, 16, 2,
                                      1)) {
        // A null sound system marks the manager as silent; the playing methods test it and return
        // without doing anything.
        m_pSoundSystem.reset();
        return false;
    }
    m_effectLevel = m_musicFadeLevel = m_musicFullLevel = m_effectFullLevel = 127;
    m_pCurrentStream = m_pNextStream = nullptr;
    for (EffectSlot& slot : m_slots) slot = EffectSlot{};
    m_musicPlaying = 0;
    m_trackCount = 0;
    m_tracks.clear();
    m_musicState = MUSIC_IDLE;
    std::memset(m_liveCounts, 0, sizeof m_liveCounts);
    m_pMusicNames = LoadTable(MUSIC_NAME_TABLE);
    m_pHitSounds = LoadTable(HIT_SOUND_TABLE);
    m_pEffectNames = LoadTable(EFFECT_NAME_TABLE);
    return true;
}

bool CSoundMgr::Release() {
    // A second call ends here, so the destructor may follow an explicit Release.
    if (!m_pSoundSystem) return true;
    m_pMusicNames.reset();
    m_pEffectNames.reset();
    // The music has to stop while the sound system still exists, because its streams are released
    // through it.
    StopMusic();
    for (EffectSlot& slot : m_slots) slot = EffectSlot{};
    m_pSoundSystem.reset();
    m_pHitSounds.reset();
    return true;
}

const MusicTrack* CSoundMgr::GetTrack(int index) const {
    return index >= 0 && index < m_trackCount ? &m_tracks[size_t(index)] : nullptr;
}

// ---- Volume ----

bool CSoundMgr::ApplyVolume(CSoundObject* object, int32_t level) {
    if (!m_pSoundSystem) return true;
    if (!object) return false;
    // A level of -1 keeps the level the object was last given and only works the volume out again;
    // another value is stored first, for later refreshes.
    if (level == -1)
        level = object->GetLevel();
    else
        object->SetLevel(level);
    double volume = 0.0;
    // For a stream the fade level, the music option, the event factor and the object's level
    // multiply. With a fade level of 64 out of 127, the option at 50, no event and a level of 127,
    // the volume comes to about 32. A full level of 0 would divide by zero, so the volume then
    // stays 0.
    if (object->m_kind == SOUND_STREAM) {
        int32_t eventFactor = 127;
        if (ISoundEvents* events = GetSoundEvents(); events && IsVisualEventRunning())
            eventFactor = events->GetEventMusicVolume();
        if (m_musicFullLevel != 0)
            volume = double(m_musicFadeLevel) / m_musicFullLevel * Percent(OPT_MUSIC_VOLUME) *
                     (eventFactor / 127.0) * level;
    } else if (m_effectFullLevel != 0) {
        volume = double(m_effectLevel) / m_effectFullLevel * Percent(OPT_EFFECT_VOLUME) * level;
    }
    object->SetVolume(HeldVolume(volume));
    return true;
}

bool CSoundMgr::RefreshVolumes(uint8_t music, uint8_t effects) {
    if (!m_pSoundSystem) return true;
    for (uint32_t i = 1; i < m_pSoundSystem->GetSlotCount(); ++i) {
        CSoundObject* object = m_pSoundSystem->GetSlot(i);
        if (!object) continue;
        const bool isMusic = object->m_kind == SOUND_STREAM;
        // Passing -1 leaves each object's own level alone, so only changes in the options and the
        // shared levels come through.
        if (isMusic ? music : effects) ApplyVolume(object, -1);
    }
    return true;
}

void CSoundMgr::ReapplyMusicVolumes() {
    RefreshVolumes(1, 0);
}

// ---- Effects ----

CSoundSample* CSoundMgr::PlaySoundEffect(uint16_t effectId, int32_t x, int32_t y, uint32_t loops) {
    // The range test must come before the count test, since effectId is the index into
    // m_liveCounts. The count limits how many copies of one effect sound at once.
    if (!m_pSoundSystem || effectId >= MAX_EFFECT_ID || EffectsOff() ||
        m_liveCounts[effectId] >= MAX_EFFECT_COPIES)
        return nullptr;
    auto* sample = static_cast<CSoundSample*>(m_pSoundSystem->CreateSound(effectId, SOUND_SAMPLE));
    if (!sample) return nullptr;
    // Counted only once the sample exists. ReapFinished takes the count back when the sample ends,
    // and StopEffectInstances when it is cut off.
    ++m_liveCounts[effectId];
    sample->m_hold = 0;
    // An x of -1 means the effect has no place on the screen: it gets its volume straight from the
    // option and the effect level, with a pan of 64.
    if (x != -1) {
        sample->SetPosition(x, y);
        ApplyVolume(sample, -1);
    } else {
        sample->SetVolume(HeldVolume(Percent(OPT_EFFECT_VOLUME) * m_effectLevel));
        sample->SetPan(64);
    }
    sample->Play(loops);
    return sample;
}

void CSoundMgr::StopEffectInstances(uint32_t effectId) {
    if (!m_pSoundSystem || effectId >= MAX_EFFECT_ID) return;
    // The scan ends as soon as the count reaches 0, when no counted copy is left to find.
    for (uint32_t i = 1; i < m_pSoundSystem->GetSlotCount() && m_liveCounts[effectId] > 0; ++i) {
        CSoundObject* object = m_pSoundSystem->GetSlot(i);
        // The counted copies: effects played once, not a slot's looping sound
        // of the same id (its slot keeps the object).
        if (!object || object->m_kind != SOUND_SAMPLE || object->m_soundId != effectId || object->m_hold != 0)
            continue;
        bool slotSound = false;
        for (const EffectSlot& slot : m_slots) slotSound = slotSound || slot.m_object == object;
        if (slotSound) continue;
        m_pSoundSystem->ReleaseSound(i);
        --m_liveCounts[effectId];
    }
}

uint16_t CSoundMgr::FindEffectIdByName(const char* name) const {
    const int32_t row = FindNameRow(m_pEffectNames.get(), name);
    // An unknown name, or a table that is not loaded, gives 0.
    return row < 0 ? 0 : uint16_t(m_pEffectNames->GetInt(NAME_VALUE_COL, row));
}

uint32_t CSoundMgr::FindMusicIdByName(const char* name) const {
    const int32_t row = FindNameRow(m_pMusicNames.get(), name);
    return row < 0 ? 0 : m_pMusicNames->GetInt(NAME_VALUE_COL, row);
}

// Finds a kind for the attacker and one for the target, then plays the effect of the first table
// row that matches both, at the attacker's screen point. False means the tables or the characters
// are not there; a pair without a sound still returns true.
bool CSoundMgr::PlayHitSound(CChar* attacker, CChar* target, uint8_t forced) {
    if (EffectsOff()) return true;
    if (!m_pHitSounds) return false;
    ISoundCharacters* chars = GetSoundCharacters();
    if (!attacker || !target || !g_pCharResourceMgr) return false;
    if (!chars) return true;  // nobody to ask: no kinds
    const CCharResourceMgr& resources = *g_pCharResourceMgr;

    int32_t attackerKind = -1;
    const uint16_t attackerType = chars->GetCharType(attacker);
    // The forced kind goes before the attacker's type. An attacker that is neither player nor
    // monster keeps -1 and makes no sound.
    if (forced) {
        attackerKind = kForcedAttackerKind;
    } else if (attackerType == SOUND_CHAR_PLAYER) {
        const CItemObject* weapon = GameWorld().GetItemInSlot(attacker, kWeaponSlot);
        // A player with nothing in the weapon slot counts as bare-handed, kind 6.
        attackerKind = weapon ? weapon->GetByte14() : kBareHandedKind;
    } else if (attackerType == SOUND_CHAR_MONSTER) {
        const int32_t row = resources.IdToRow(chars->GetResourceId(attacker), attackerType);
        attackerKind = resources.GetMonsterByte14(row);
    }
    const uint16_t targetType = chars->GetCharType(target);
    const int32_t targetKind = resources.GetKindByte(
        CCharResourceMgr::IdToRow(chars->GetResourceId(target), targetType), targetType);
    if (attackerKind < 0 || targetKind < 0) return true;

    const CDataTable& table = *m_pHitSounds;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        if (table.GetInt(HIT_ENABLED_COL, row) != 0) continue;
        if (int32_t(table.GetInt(HIT_ATTACKER_COL, row)) != attackerKind) continue;
        if (int32_t(table.GetInt(HIT_TARGET_COL, row)) != targetKind) continue;
        const auto [x, y] = chars->GetScreenPoint(attacker);
        PlaySoundEffect(uint16_t(table.GetInt(HIT_EFFECT_COL, row)), x, y, 1);
        break;
    }
    return true;
}

// ---- Effect slots ----

bool CSoundMgr::SlotObjectAlive(const EffectSlot& slot) const {
    // The object counts as alive while the sound system still lists this same object under its
    // slot number. The pointer is read to find that number, so code that releases a slot's object
    // must clear m_object, as ReapFinished and StopSlotSound do.
    return slot.m_object && m_pSoundSystem && m_pSoundSystem->GetSlot(slot.m_object->m_slot) == slot.m_object;
}

bool CSoundMgr::PlaySlotSound(uint32_t key, uint16_t soundId, int32_t x, int32_t y, uint8_t positional,
                              int32_t volume) {
    if (!m_pSoundSystem || EffectsOff() || soundId == NO_SOUND_ID) return true;
    EffectSlot* slot = nullptr;
    for (EffectSlot& s : m_slots)
        if (!s.m_inUse) {
            slot = &s;
            break;
        }
    // With every slot taken the sound is dropped, and the call still counts as a success.
    if (!slot) return true;
    slot->m_positional = positional ? 1 : 0;
    CSoundObject* object = m_pSoundSystem->CreateSound(soundId, positional ? SOUND_3D_SAMPLE : SOUND_SAMPLE);
    if (!object) return false;
    object->m_hold = 0;
    // A positional sound starts silent, because its place is not worked out yet; the next
    // UpdateSlotSounds places it and gives it its volume.
    ApplyVolume(object, positional ? 0 : volume);
    object->Play(0);
    slot->m_key = key;
    slot->m_soundId = soundId;
    slot->m_x = x;
    slot->m_y = y;
    slot->m_volume = volume;
    slot->m_object = object;
    // The slot is marked in use only at the end, so a sound that could not be created leaves it
    // free for the next call.
    slot->m_inUse = 1;
    return true;
}

bool CSoundMgr::StopSlotSound(uint32_t key) {
    for (EffectSlot& slot : m_slots) {
        // Only the first slot with the key is emptied. A slot whose sound has already ended is
        // still in use and needs this call to become free.
        if (!slot.m_inUse || slot.m_key != key) continue;
        // The slot's own object, never another slot's sound of the same id.
        if (SlotObjectAlive(slot)) m_pSoundSystem->ReleaseSound(slot.m_object->m_slot);
        slot = EffectSlot{};
        break;
    }
    return true;
}

void CSoundMgr::UpdateSlotSounds() {
    for (EffectSlot& slot : m_slots) {
        // Positions are worked out again on each call, so a sound fixed to a map cell follows the
        // movement of the view.
        if (!slot.m_inUse || !slot.m_positional || !SlotObjectAlive(slot)) continue;
        PlaceOnField(slot.m_object, slot.m_x, slot.m_y, slot.m_volume);
    }
}

void CSoundMgr::PlaceOnField(CSoundObject* object, int32_t cellX, int32_t cellY, int32_t volume) {
    // The kind is tested before the cast, since only a 3D sample can be given a position.
    if (!object || object->m_kind != SOUND_3D_SAMPLE) return;
    auto* sample = static_cast<CSound3DSample*>(object);
    const CIsoView* view = GetFieldView();
    if (!view) {
        ApplyVolume(sample, 0);  // no map: nowhere to place it
        return;
    }
    const float w = float(g_config.m_screenWidth), h = float(g_config.m_screenHeight);
    const IsoPoint p = view->BlockToScreen(std::clamp(cellX, -kFarthestCell, kFarthestCell),
                                           std::clamp(cellY, -kFarthestCell, kFarthestCell));
    // Sounds farther from the screen's centre than one screen width are silent. On an 800 x 600
    // screen a point at (1300, 300) is 900 away and gets level 0.
    if (GetDistance(float(p.x), float(p.y), w / 2, h / 2) > w) {
        ApplyVolume(sample, 0);
    } else {
        // The position is the offset from the centre with the vertical part negated: on 800 x 600
        // the point (600, 200) becomes (200, 0, 100).
        sample->Set3DPosition(float(p.x) - w / 2, 0.0f, -(float(p.y) - h / 2));
        ApplyVolume(sample, volume);
    }
}

bool CSoundMgr::AreEffectsOff() const {
    return EffectsOff();
}

// Needs the sound system to exist; Update tests that before calling.
void CSoundMgr::ReapFinished() {
    for (uint32_t i = 1; i < m_pSoundSystem->GetSlotCount(); ++i) {
        CSoundObject* object = m_pSoundSystem->GetSlot(i);
        if (!object || object->m_hold != 0) continue;
        // Streams are left out because one that is made but not yet started also reports finished,
        // as the next track's stream does while it waits. The music code releases its streams
        // itself.
        if (object->m_kind != SOUND_SAMPLE && object->m_kind != SOUND_3D_SAMPLE) continue;
        if (!object->IsFinished()) continue;
        if (object->m_kind == SOUND_SAMPLE && object->m_soundId < MAX_EFFECT_ID &&
            m_liveCounts[object->m_soundId] > 0)
            --m_liveCounts[object->m_soundId];
        for (EffectSlot& slot : m_slots)
            if (slot.m_object == object) slot.m_object = nullptr;  // the slot keeps its place, silent
        m_pSoundSystem->ReleaseSound(i);
    }
}

// ---- The frame ----

bool CSoundMgr::Update() {
    if (!m_pSoundSystem) return true;
    UpdateSlotSounds();
    ReapFinished();
    // While fading out or changing, the list is not advanced, so no new track starts under a
    // falling volume. Fading in goes on to UpdateMusicList, which makes the first stream.
    switch (m_musicState) {
        case MUSIC_FADING_OUT:
            StepMusicFadeOut();
            return true;
        case MUSIC_FADING_IN:
            StepMusicFadeIn();
            break;
        case MUSIC_CHANGING:
            StepMusicChange();
            return true;
        case MUSIC_IDLE:
            break;
        default:
            return true;
    }
    if (m_musicPlaying) UpdateMusicList();
    return true;
}

// ---- Music ----

bool CSoundMgr::StepFadeDown() {
    // Without a stream there is nothing to fade, so the step reports that it is done at once.
    if (!m_pCurrentStream) return true;
    m_musicFadeLevel -= MUSIC_FADE_STEP;
    if (m_musicFadeLevel > 0) return false;
    m_musicFadeLevel = 0;
    ReapplyMusicVolumes();
    // The stream is only stopped here; releasing it is left to StopMusic, which the callers reach
    // next.
    m_pCurrentStream->Stop();
    return true;
}

void CSoundMgr::StepMusicFadeOut() {
    // StopMusic also sets the state back to idle, which ends the fade.
    if (StepFadeDown()) StopMusic();
    ReapplyMusicVolumes();
}

void CSoundMgr::StepMusicFadeIn() {
    m_musicFadeLevel += MUSIC_FADE_STEP;
    if (m_musicFadeLevel >= m_musicFullLevel) {
        m_musicFadeLevel = m_musicFullLevel;
        ReapplyMusicVolumes();
        m_musicState = MUSIC_IDLE;
    }
    ReapplyMusicVolumes();
}

void CSoundMgr::StepMusicChange() {
    // The new list starts from level 0 and fades in. PlayMusicList stops the old list itself, so a
    // list that cannot be loaded leaves silence and an idle state.
    if (StepFadeDown()) PlayMusicList(m_pendingList, 1);
    ReapplyMusicVolumes();
}

bool CSoundMgr::PlayMusicList(int32_t list, uint8_t fadeIn) {
    if (!m_pSoundSystem || MusicOff()) return true;
    // Asking for the list that is already playing does not restart it.
    if (m_musicPlaying && m_currentList == list) return true;
    // The old list must be stopped before the new one is loaded, because StopMusic looks for
    // leftover streams by the ids in m_tracks, which loading overwrites.
    StopMusic();
    ReleaseFreeStreams();
    if (!LoadMusicList(list)) return false;
    m_musicPlaying = 1;
    // No stream is made here; a null current stream tells UpdateMusicList to begin at this index.
    m_nextTrackIndex = 0;
    m_currentList = list;
    m_pCurrentStream = m_pNextStream = nullptr;
    if (fadeIn) {
        m_musicFadeLevel = 0;
        ReapplyMusicVolumes();
        m_musicState = MUSIC_FADING_IN;
    } else {
        m_musicFadeLevel = m_musicFullLevel;
        ReapplyMusicVolumes();
        m_musicState = MUSIC_IDLE;
    }
    return true;
}

bool CSoundMgr::ChangeMusicList(int32_t list) {
    if (MusicOff() || list == m_currentList) return true;
    // Only the request is noted. Update fades the present music down first and then starts the
    // pending list.
    m_pendingList = list;
    m_musicState = MUSIC_CHANGING;
    return true;
}

void CSoundMgr::FadeOutMusic() {
    m_musicState = MUSIC_FADING_OUT;
}

void CSoundMgr::StopMusic() {
    // Streams are released only while the sound system exists, but the list state below is reset
    // in either case.
    if (m_pSoundSystem) {
        // The two streams the list made (with one track both are of one id).
        for (CSoundStream* stream : {m_pCurrentStream, m_pNextStream})
            if (stream && m_pSoundSystem->GetSlot(stream->m_slot) == stream)
                m_pSoundSystem->ReleaseSound(stream->m_slot);
        for (const MusicTrack& track : m_tracks) {
            // The first stream of the track's id that nobody holds.
            for (uint32_t i = 1; i < m_pSoundSystem->GetSlotCount(); ++i) {
                CSoundObject* object = m_pSoundSystem->GetSlot(i);
                if (object && object->m_kind == SOUND_STREAM && object->m_soundId == track.m_streamId &&
                    object->m_hold == 0) {
                    m_pSoundSystem->ReleaseSound(i);
                    break;
                }
            }
        }
    }
    m_tracks.clear();
    m_trackCount = 0;
    m_musicPlaying = 0;
    m_nextTrackIndex = 0;
    m_currentList = 0;
    m_pCurrentStream = m_pNextStream = nullptr;
    m_musicState = MUSIC_IDLE;
}

void CSoundMgr::ReleaseFreeStreams() {
    for (uint32_t i = 1; i < m_pSoundSystem->GetSlotCount(); ++i) {
        CSoundObject* object = m_pSoundSystem->GetSlot(i);
        if (object && object->m_kind == SOUND_STREAM && object->m_hold == 0) m_pSoundSystem->ReleaseSound(i);
    }
}

bool CSoundMgr::LoadMusicList(int32_t list) {
    if (uint32_t(list) == NO_SOUND_ID) return false;
    const std::string path = NumberedPath(g_config.m_folders[FOLDER_BGM_LIST], uint32_t(list), "lst");
    if (!plat::FileExists(path)) return false;  // no list: no music, and no message
    CFileResource file;
    if (!file.OpenFile(path.c_str(), kFileStream, "rb", false, nullptr, kMaxListBytes)) return false;
    // The size is held to kMaxListBytes, which is 2 + 100 x 8 = 802, so an oversized file cannot
    // enlarge the buffer.
    std::vector<uint8_t> bytes(std::min<size_t>(file.GetDataSize(), kMaxListBytes));
    if (!file.ReadExact(bytes.data(), bytes.size())) return false;
    if (!ParseMusicList(bytes.data(), bytes.size(), m_tracks)) return false;
    m_trackCount = int32_t(m_tracks.size());
    return true;
}

const MusicTrack& CSoundMgr::CurrentTrack() const {
    // The playing track is the one before m_nextTrackIndex, wrapping round: with 3 tracks an index
    // of 2 means track 1 is playing, and an index of 0 means track 2. At least one track must be
    // loaded.
    const int32_t index = m_nextTrackIndex == 0 ? m_trackCount - 1 : m_nextTrackIndex - 1;
    return m_tracks[size_t(index)];
}

void CSoundMgr::AdvanceTrackIndex() {
    // With a single track the index stays 0, so the current and the next stream play the same
    // track.
    if (++m_nextTrackIndex >= m_trackCount) m_nextTrackIndex = 0;
}

int32_t CSoundMgr::RepeatLimitOf(const MusicTrack& track) const {
    // A repeat value of 0 is passed on as it is, and UpdateMusicList takes a limit below 1 as
    // playing for ever.
    return track.m_mode == MUSIC_MODE_REPEAT ? track.m_modeValue : 1;
}

CSoundStream* CSoundMgr::CreateStream(const MusicTrack& track) {
    auto* stream = static_cast<CSoundStream*>(m_pSoundSystem->CreateSound(track.m_streamId, SOUND_STREAM));
    if (stream) {
        stream->m_hold = 0;
        stream->SetMsPosition(track.m_start);
    }
    return stream;
}

// Keeps two streams: the one playing and the next, made ahead so that it can fade in or take over.
// Each call starts the list if needed, sets the cross-fade levels, and at the end point either
// repeats the track or moves on.
void CSoundMgr::UpdateMusicList() {
    if (m_trackCount < 1) return;
    const int32_t full = m_musicFullLevel;
    if (!m_pCurrentStream) {
        // The list has just started (or its first stream could not be made).
        m_pCurrentStream = CreateStream(m_tracks[size_t(m_nextTrackIndex)]);
        if (!m_pCurrentStream) return;  // tried again next frame
        AdvanceTrackIndex();
        m_pNextStream = CreateStream(m_tracks[size_t(m_nextTrackIndex)]);
        m_repeatCount = 0;
        m_repeatLimit = RepeatLimitOf(CurrentTrack());
        ApplyVolume(m_pCurrentStream, full);
        m_pCurrentStream->Play(1);
        m_pCurrentStream->SetMsPosition(CurrentTrack().m_start);
    }
    const MusicTrack& current = CurrentTrack();
    const MusicTrack& next = m_tracks[size_t(m_nextTrackIndex)];
    if (!m_pCurrentStream->IsFinished() && current.m_mode == MUSIC_MODE_CROSSFADE) {
        const uint32_t p = m_pCurrentStream->GetMsPosition();
        const uint32_t q = m_pNextStream ? m_pNextStream->GetMsPosition() : next.m_start;
        const uint32_t fade = uint32_t(current.m_modeValue) * 1000;
        // A cross-fade of no length is a plain change at the end point.
        if (fade == 0 || current.m_end - p > fade) {
            ApplyVolume(m_pCurrentStream, full);
        } else {
            // The outgoing level follows the time left and the incoming one the time already
            // played. With a full level of 127, an end at 60000 ms and a fade of 5 seconds,
            // position 58000 gives 127 x 2000 / 5000 = 50, and a next stream 3000 ms past its
            // start gets 76.
            const int64_t currentLevel = int64_t(full) * (current.m_end - p) / fade;
            const int64_t nextLevel = int64_t(full) * (q - next.m_start) / fade;
            ApplyVolume(m_pCurrentStream, int32_t(std::clamp<int64_t>(currentLevel, 0, full)));
            if (m_pNextStream) {
                ApplyVolume(m_pNextStream, int32_t(std::clamp<int64_t>(nextLevel, 0, full)));
                // The waiting stream reports finished until it is started, so this starts it once,
                // on the first step of the fade.
                if (m_pNextStream->IsFinished()) {
                    m_pNextStream->Play(1);
                    m_pNextStream->SetMsPosition(next.m_start);
                }
            }
        }
    }
    if (!m_pCurrentStream->IsFinished() && m_pCurrentStream->GetMsPosition() <= current.m_end) return;

    // Counts the plays completed. With a limit of 3 the track starts again after plays 1 and 2 and
    // gives way after play 3.
    ++m_repeatCount;
    if (m_repeatLimit < 1 || m_repeatLimit > m_repeatCount) {
        ApplyVolume(m_pCurrentStream, full);
        m_pCurrentStream->Play(1);
        m_pCurrentStream->SetMsPosition(current.m_start);
        return;
    }
    // On to the next track; a stream that could not be made is made now, or
    // the change waits for the next frame.
    if (!m_pNextStream) m_pNextStream = CreateStream(next);
    if (!m_pNextStream) {
        // Takes back the count of this play, so that the next frame comes to the same decision and
        // tries the stream again.
        --m_repeatCount;
        return;
    }
    // The old stream is released while m_pCurrentStream still points to it; after that the next
    // stream takes its place and a new one is prepared behind it.
    m_pSoundSystem->ReleaseSound(m_pCurrentStream->m_slot);
    m_pCurrentStream = m_pNextStream;
    AdvanceTrackIndex();
    m_pNextStream = CreateStream(m_tracks[size_t(m_nextTrackIndex)]);
    m_repeatCount = 0;
    const MusicTrack& now = CurrentTrack();
    m_repeatLimit = RepeatLimitOf(now);
    if (!m_pCurrentStream->IsFinished()) return;  // cross-faded in already
    ApplyVolume(m_pCurrentStream, full);
    m_pCurrentStream->Play(1);
    m_pCurrentStream->SetMsPosition(now.m_start);
}
