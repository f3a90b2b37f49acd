// What a map shows besides its ground: the stage it applies, day and night,
// darkness and lights, weather, sound spots, the entry banner and the stage
// number, zone markers and the debug grid.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/darkness_overlay.h"
#include "core/util.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/handlers/map_records.h"
#include "platform/clock.h"
#include "world/map/game_time.h"
#include "world/map/map.h"
#include "world/map/map_services.h"
#include "world/map/map_windows.h"

namespace {

// One firefly is added or taken away per step, so going from 0 to 10 takes about two seconds.
constexpr uint32_t kFireflyStepMs = 200;
// One sixteenth: a stage light value of 16 gives a colour factor of 1.0, and 8 gives 0.5.
constexpr float kLightColourScale = 0.0625f;
constexpr int32_t kParticleCount = 20;
constexpr uint8_t kAmbientClouds = 0x01, kAmbientParticles = 0x04;
// A fraction of the screen's height, cut to whole pixels: on a screen 768 high the entry banner
// stands at y = 281.
constexpr double kBannerHeight = 0.36666666666666664;
// Screen pixels added on each side when zone markers are culled, so that a cell whose middle is
// just off the screen still draws the part that reaches in.
constexpr int32_t kZoneMargin = 96;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// Motion and direction of each digit of the banner animation.
constexpr uint8_t kDigitMotion[10] = {5, 4, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint8_t kDigitDirection[10] = {10, 2, 0, 14, 12, 10, 2, 0, 14, 12};
// The large digits play the motions two above the small ones.
constexpr uint8_t kLargeMotionOffset = 2;

// The weather kinds and the bit of a sound spot's flags each needs.
uint16_t WeatherSpotBit(int32_t kind) {
    // A result of 0 means the weather sets no condition, so under kinds 3 and 4 the spots depend
    // on day and night alone. Kinds that are not listed, 0 among them, ask for bit 0x10.
    switch (kind) {
        case 1:
            return 0x04;
        case 2:
            return 0x08;
        case 5:
            return 0x20;
        case 3:
        case 4:
            return 0;
        default:
            return 0x10;
    }
}

// A negative number gives an empty string, which the draw methods take as nothing to draw. This
// also keeps a minus sign from being used as an index into the digit tables.
std::string Digits(int32_t number) {
    return number < 0 ? std::string() : std::to_string(number);
}

}  // namespace

// Looks for the stage number in columns 2 to 7 of the kind table, and the first row that holds it
// decides. Column 0 of that row names the kind and column 1 is the number to show. Without a match
// the results stay STAGE_KIND_NONE and -1, and -1 makes the stage number draw nothing.
void CMap::FindStageKind(int32_t* kind, int32_t* number) {
    *kind = STAGE_KIND_NONE;
    *number = -1;
    // The position in this list is the kind value handed back, so the order must agree with the
    // STAGE_KIND values used elsewhere.
    static const char* const kKinds[] = {"Team", "Single", "Pair", "Tutorial", "Club", "Club2"};
    for (int32_t row = 0; row < m_kindTable.GetRowCount(); ++row)
        for (int column = 2; column <= 7; ++column) {
            // The table is compared as unsigned, so a negative stage number is ruled out first;
            // otherwise -1 would match a cell holding 0xFFFFFFFF.
            if (m_stageNumber < 0 || m_kindTable.GetInt(column, row) != uint32_t(m_stageNumber)) continue;
            const char* text = m_kindTable.GetText(0, row);
            // A row with an unknown or null name still gives its number, while the kind stays
            // STAGE_KIND_NONE.
            for (int32_t k = 0; text && k < int32_t(std::size(kKinds)); ++k)
                if (std::strcmp(text, kKinds[k]) == 0) *kind = k;
            *number = int32_t(m_kindTable.GetInt(1, row));
            return;
        }
}

// ---- Stage ----

void CMap::ApplyStage() {
    // Brings the map's surroundings in line with the stage now held in m_pStage, which may be
    // null: the properties then read as 0 and the ambient effects are cleared. The time of day is
    // applied before the music, darkness and sound spots because all three depend on m_night.
    m_loadWindow = MAP_LOAD_WINDOW;
    FindStageKind(&m_stageKind, &m_stageShown);
    const bool noBattle = IsNoBattleZone();
    mapwin::ShowComboTimer(!noBattle);
    IMapCharacters* chars = GetMapCharacters();
    const bool online = chars && chars->AreCharsReady();
    if (online) chars->SetPlayersBattleZone(!noBattle);
    // Hands the stored time back in. When a time was already set, day or night does not change
    // here, so SetTimeOfDay leaves the music alone, and the call to UpdateMusic below is what
    // picks the new stage's list.
    SetTimeOfDay(m_timeValues[0], m_timeValues[1], m_night);
    UpdateMusic();
    PlaceLights();
    // The stage's darkness: by day and night, light or dark.
    const uint32_t darkness = m_pStage ? m_pStage->GetNumber(0, STAGE_PROP_DARKNESS, 0) : 0;
    // Property 0 follows day and night, 1 is light at all hours and 2 is dark at all hours; a
    // larger value leaves the overlay as it is. SetTimeOfDay handles only 0, so the two fixed
    // cases are applied here.
    if (g_pDarknessOverlay && darkness <= 2) {
        const int32_t level = darkness == 0   ? (m_night ? MAP_DARK_LEVEL : 0)
                              : darkness == 1 ? 0
                                              : MAP_DARK_LEVEL;
        // The level is set before the fade is asked for the same level, so a new stage starts at
        // its darkness instead of gliding from the old stage's.
        g_pDarknessOverlay->SetLevel(level);
        g_pDarknessOverlay->FadeToLevel(level);
    }
    RestartSoundSpots();
    const uint32_t ambient = m_pStage ? m_pStage->GetNumber(0, STAGE_PROP_AMBIENT, 0) : 0;
    if (IFieldEffects* effects = GetFieldEffects()) {
        if (ambient & kAmbientParticles)
            effects->FillParticleEmitter(kParticleCount);
        else
            effects->EmptyParticleEmitter();
        // Assigning null frees the clouds of the stage before when this one has none.
        m_pClouds = (ambient & kAmbientClouds) ? effects->MakeEffect(FieldEffectKind::Clouds) : nullptr;
    } else {
        m_pClouds.reset();
    }
    mapwin::HideAllWindows();
    mapwin::ResetSystemWindow();
    const StageGroup* properties = m_pStage ? m_pStage->GetGroup(0) : nullptr;
    // The property group can be shorter than the minimap entry, so its length is tested before the
    // entry is read.
    if (properties && properties->entryCount > STAGE_PROP_MINIMAP_DATA) {
        const uint16_t minimap = m_pStage->GetWord(0, STAGE_PROP_MINIMAP_DATA, 0);
        if (minimap != STAGE_NONE) mapwin::LoadMinimapData(minimap);
    }
    if (online) chars->ResetPlayerMapState();
    mapwin::SetWorldMapLocation(m_stageNumber);
}

// ---- Day and night ----

void CMap::UpdateMusic() {
    // Picks the night or day list from the stage, or from the event stage when there is no
    // ordinary one. With neither, the music that is playing goes on.
    IFieldSound* sound = GetFieldSound();
    if (!sound) return;
    if (m_pStage)
        sound->ChangeMusicList(
            m_pStage->GetWord(0, m_night ? STAGE_PROP_NIGHT_MUSIC : STAGE_PROP_DAY_MUSIC, 0));
    else if (m_pEventStage)
        sound->ChangeMusicList(
            m_pEventStage->GetWord(0, m_night ? EVENT_PROP_NIGHT_MUSIC : EVENT_PROP_DAY_MUSIC, 0));
}

// The game clock, shared by the two functions below. A stamp of 0 means it has not been started:
// the first advance then only records the time and adds nothing.
uint8_t GameHour = 0;
float GameMinute = 0.0f;
uint32_t GameTimeStamp = 0;

void SetGameTime(uint8_t hour, uint8_t minute) {
    GameHour = hour;
    GameMinute = float(minute);
    GameTimeStamp = plat::timeGetTime();
}

// Adds the real time since the last call to the game clock. At 0.0002 minutes per millisecond, a
// game minute lasts 5 real seconds, an hour 5 minutes and a day 2 hours.
void AdvanceGameTime(uint32_t now) {
    if (GameTimeStamp != 0) {
        // Unsigned subtraction gives the right span even when the millisecond counter wraps round
        // to 0 between two calls.
        const uint32_t elapsed = now - GameTimeStamp;
        GameMinute += float(double(elapsed) * 0.0002);
        if (GameMinute >= 60.0f) {
            // From 23:59.5, 5000 ms give minute 60.5: whole is 1, the hour becomes 24 % 24 = 0 and
            // the minute 0.5. The fraction is kept, so short frames add up without loss.
            const uint32_t whole = uint32_t(GameMinute) / 60;
            // Wrapped before it is narrowed: a long pause carries more
            // hours than a byte holds.
            GameHour = uint8_t((uint32_t(GameHour) + whole) % 24);
            GameMinute -= float(whole * 60);
        }
    }
    GameTimeStamp = now;
}

// Stores the time and moves music, darkness and sound spots to it. The first call sets the
// darkness at once because there is no earlier state to fade from; later calls fade. It may be
// called again with the same values: the music and the fade start are touched only when day and
// night change places or on the first call.
void CMap::SetTimeOfDay(uint8_t value1, uint8_t value2, uint8_t night) {
    const bool wasSet = m_timeSet != 0;
    const uint8_t wasNight = m_night;
    m_timeValues[0] = value1;
    m_timeValues[1] = value2;
    m_night = night ? 1 : 0;
    m_timeSet = 1;
    const bool changed = !wasSet || wasNight != m_night;
    if (changed) UpdateMusic();
    // Only a stage with darkness 0 follows the clock; the fixed levels of 1 and 2 are left as
    // ApplyStage set them.
    const uint32_t darkness = m_pStage ? m_pStage->GetNumber(0, STAGE_PROP_DARKNESS, 0) : 0;
    if (darkness == 0 && g_pDarknessOverlay) {
        const int32_t level = m_night ? MAP_DARK_LEVEL : 0;
        if (wasSet)
            g_pDarknessOverlay->FadeToLevel(level);
        else
            g_pDarknessOverlay->SetLevel(level);
    }
    RestartSoundSpots();
    // Kept at 1 or more, so the stored start is not 0 even when the clock reads 0.
    if (changed) m_fadeStart = std::max<uint32_t>(plat::timeGetTime(), 1);
    // The morning sound belongs to a change from night to day that is seen happening, so the first
    // time set does not play it, even if it is day.
    if (g_pDarknessOverlay && wasSet && wasNight && !m_night) {
        if (IFieldSound* sound = GetFieldSound()) {
            if (const uint16_t id = sound->FindEffectIdByName("ChikenYell"))
                sound->PlaySoundEffect(id, -1, -1, 1);
        }
    }
}

// Switches the darkness directly, without looking at the stage's property or the time of day. A
// later ApplyStage or SetTimeOfDay can therefore put another level in its place.
void CMap::SetDark(bool dark, bool atOnce) {
    m_dark = dark ? 1 : 0;
    if (!g_pDarknessOverlay) return;
    const int32_t level = dark ? MAP_DARK_LEVEL : 0;
    if (atOnce) g_pDarknessOverlay->SetLevel(level);
    g_pDarknessOverlay->FadeToLevel(level);
}

// Plays the stage's sound spots that fit the present time of day and weather. The row number
// serves as the sound slot, which is how StopSoundSpots finds the same sounds again.
void CMap::RestartSoundSpots() {
    IFieldSound* sound = GetFieldSound();
    if (!sound || !m_pStage || !sound->AreSoundSpotsOn()) return;
    // Stopped first, since a spot that no longer fits is skipped by the loop below and would
    // otherwise play on.
    StopSoundSpots();
    const int32_t rows = m_pStage->GetRecordCount(STAGE_GROUP_SOUND_SPOTS);
    for (int32_t r = 0; r < rows; ++r) {
        const uint16_t flags = uint16_t(m_pStage->GetNumber(STAGE_GROUP_SOUND_SPOTS, 9, r));
        // A spot needs its day bit 0x01 or night bit 0x02, and then the weather's bit. Flags 0x05
        // play by day under weather kind 1, which needs 0x04, but not at night, nor under kind 2,
        // which needs 0x08.
        if (!(flags & (m_night ? 0x02 : 0x01))) continue;
        const uint16_t needs = WeatherSpotBit(m_weatherKind);
        if (needs && !(flags & needs)) continue;
        int32_t x = 0, y = 0;
        m_pStage->GetPoint(STAGE_GROUP_SOUND_SPOTS, 4, r, &x, &y);
        sound->PlaySlotSound(uint32_t(r), m_pStage->GetNumber(STAGE_GROUP_SOUND_SPOTS, 1, r), x, y,
                             m_pStage->GetNumber(STAGE_GROUP_SOUND_SPOTS, 3, r) == 0,
                             uint8_t(m_pStage->GetNumber(STAGE_GROUP_SOUND_SPOTS, 6, r)));
    }
}

// Goes by the rows of the stage held now, so it must run while m_pStage is still the stage that
// started the sounds. After a change to a stage with fewer rows, the higher slots would not be
// reached.
void CMap::StopSoundSpots() {
    IFieldSound* sound = GetFieldSound();
    if (!sound || !m_pStage) return;
    const int32_t rows = m_pStage->GetRecordCount(STAGE_GROUP_SOUND_SPOTS);
    for (int32_t r = 0; r < rows; ++r) sound->StopSlotSound(uint32_t(r));
}

// ---- Lights ----

void CMap::PlaceLights() {
    // Sets the overlay's light colour and registers the stage's lights with it. The lights come
    // from the ordinary stage or else the event stage, but the colour is read from the ordinary
    // stage alone and is 0 without one.
    if (!g_pDarknessOverlay) return;
    const CStageData* stage = m_pStage ? m_pStage.get() : m_pEventStage.get();
    const int32_t group = m_pStage ? STAGE_GROUP_LIGHTS : EVENT_GROUP_LIGHTS;
    const float colour[3] = {
        m_pStage ? float(m_pStage->GetNumber(0, STAGE_PROP_LIGHT_RED, 0)) * kLightColourScale : 0.0f,
        m_pStage ? float(m_pStage->GetNumber(0, STAGE_PROP_LIGHT_GREEN, 0)) * kLightColourScale : 0.0f,
        m_pStage ? float(m_pStage->GetNumber(0, STAGE_PROP_LIGHT_BLUE, 0)) * kLightColourScale : 0.0f};
    // Written before the return below, so the colour is brought up to date even when no lights are
    // placed.
    std::copy(colour, colour + 3, g_pDarknessOverlay->m_colorFactors);
    if (m_lightCount >= MAP_MAX_LIGHTS - 1 || !stage) return;
    // Resets m_lightCount to 0, so the loop fills the tables from the start and its bound of
    // MAP_MAX_LIGHTS rows holds for both arrays.
    RemoveLights();
    // The table holds 50 lights; further rows are left out.
    const int32_t rows = std::min(stage->GetRecordCount(group), MAP_MAX_LIGHTS);
    for (int32_t r = 0; r < rows; ++r) {
        int32_t x = 0, y = 0;
        stage->GetPoint(group, 1, r, &x, &y);
        const int32_t radius = int32_t(stage->GetNumber(group, 2, r));
        // Added off the screen at (-100, -100), because the screen position depends on the camera;
        // UpdateLights moves the light to its place.
        m_lightIds[m_lightCount] = g_pDarknessOverlay->AddLight(-100, -100, radius, 0);
        // The stage gives cells and the view converts tiles, so the position is scaled once here
        // and kept in tiles.
        m_lightTiles[m_lightCount] = {x * MAP_TILES_PER_CELL, y * MAP_TILES_PER_CELL};
        ++m_lightCount;
    }
}

// The count goes to 0 even without an overlay, so ids of lights that can no longer be reached are
// not used again.
void CMap::RemoveLights() {
    if (g_pDarknessOverlay)
        for (int32_t i = 0; i < m_lightCount; ++i) g_pDarknessOverlay->RemoveLight(&m_lightIds[i]);
    m_lightCount = 0;
}

void CMap::UpdateLights() {
    if (!g_pDarknessOverlay) return;
    // Lights are kept by map tile and the camera moves, so their screen positions are worked out
    // anew on each call.
    for (int32_t i = 0; i < m_lightCount; ++i) {
        const IsoPoint p = m_view.TileToScreen(m_lightTiles[i].x, m_lightTiles[i].y);
        g_pDarknessOverlay->SetLightPosition(m_lightIds[i], p.x, p.y);
    }
}

// ---- Weather ----

IFieldEffect* CMap::GetWeatherEffect(int32_t kind) const {
    // Null stands for weather without a single effect object: kind 3 is a group of fireflies
    // handled apart, and the rest have nothing to step or fade. The pairing of kinds and members
    // must match the one in ApplyWeather.
    switch (kind) {
        case 1:
            return m_pAmbientB.get();
        case 2:
            return m_pAmbientA.get();
        case 5:
            return m_pAmbientC.get();
        default:
            return nullptr;
    }
}

// Records the wanted weather and starts fading out the present one; ApplyWeather makes the switch
// once the fade is over. A kind outside 0 to 5 is stored, but both methods ignore it and the
// present weather stays.
void CMap::SetWeather(int32_t kind, int32_t strength) {
    m_weatherRequest = kind;
    m_weatherRequestStrength = strength;
    if (kind < 0 || kind > 5) return;
    // Taken as faded out unless a case below finds something still showing. If the kind is
    // unchanged there is no fade, and ApplyWeather only gives it the new strength. This also turns
    // back a change that was still fading.
    m_weatherFadedOut = 1;
    if (m_weatherKind == kind) return;
    switch (m_weatherKind) {
        case 1:
        case 2:
            if (IFieldEffect* effect = GetWeatherEffect(m_weatherKind)) {
                effect->SetStrength(0);
                m_weatherFadedOut = 0;
            }
            break;
        case 3:
            // Sets the target to 0, and StepWeather then takes the fireflies away one per step:
            // with 5 shown, the new weather waits about a second.
            m_fireflyCount = 0;
            m_weatherFadedOut = m_firefliesShown == 0;
            break;
        case 5:
            // An effect already at strength 0 has nothing to fade and is freed at once; otherwise
            // it fades like kinds 1 and 2.
            if (m_pAmbientC && m_pAmbientC->GetStrength() == 0) {
                m_pAmbientC.reset();
            } else if (m_pAmbientC) {
                m_pAmbientC->SetStrength(0);
                m_weatherFadedOut = 0;
            }
            break;
        default:
            break;
    }
}

// Finishes what SetWeather asked for. It is meant to be called repeatedly: while the old weather
// is fading it returns and keeps the request, and after the switch the request is -1, so further
// calls do nothing.
void CMap::ApplyWeather() {
    if (m_weatherRequest < 0 || m_weatherRequest > 5) return;
    if (!m_weatherFadedOut) {
        if (m_weatherKind == 3) {
            m_weatherFadedOut = m_firefliesShown == 0;
        } else {
            // A missing effect counts as faded out, or the request would wait for ever.
            IFieldEffect* old = GetWeatherEffect(m_weatherKind);
            m_weatherFadedOut = !old || old->IsFadedOut();
        }
        if (!m_weatherFadedOut) return;
    }
    const int32_t kind = m_weatherRequest, strength = m_weatherRequestStrength;
    IFieldEffects* effects = GetFieldEffects();
    // Points at the member that holds the effect, so that one piece of code can make it or reuse
    // it. Kinds 0, 3 and 4 have no slot.
    std::unique_ptr<IFieldEffect>* slot = kind == 1   ? &m_pAmbientB
                                          : kind == 2 ? &m_pAmbientA
                                          : kind == 5 ? &m_pAmbientC
                                                      : nullptr;
    if (slot) {
        // An effect left from an earlier spell of the same weather is used again and just gets its
        // new strength.
        if (!*slot && effects)
            *slot = effects->MakeEffect(kind == 1   ? FieldEffectKind::AmbientB
                                        : kind == 2 ? FieldEffectKind::AmbientA
                                                    : FieldEffectKind::AmbientC);
        if (*slot) (*slot)->SetStrength(strength);
    } else if (kind == 3) {
        m_fireflyCount = std::clamp(strength, 0, MAP_FIREFLIES);
    }
    // The kind changes only here, after the fade. Until then StepWeather and GetWeatherEffect must
    // still find the old effect, or its fade would not be stepped to its end.
    m_weatherKind = kind;
    m_weatherStrength = strength;
    m_weatherRequest = -1;
}

// Steps the effect of the present weather and moves the number of fireflies shown toward
// m_fireflyCount. The firefly part is skipped only when the weather is not kind 3 and none are
// shown.
void CMap::StepWeather() {
    if (IFieldEffect* effect = GetWeatherEffect(m_weatherKind)) effect->Step();
    if (m_weatherKind != 3 && m_firefliesShown == 0) return;
    IFieldEffects* effects = GetFieldEffects();
    // The whole pool is made once, the first time fireflies are wanted. MakeEffect's results are
    // stored unchecked, which is why each use below tests for null.
    if (m_fireflies.empty() && effects && m_fireflyCount > 0)
        for (int32_t i = 0; i < MAP_FIREFLIES; ++i)
            m_fireflies.push_back(effects->MakeEffect(FieldEffectKind::Firefly));
    const uint32_t now = plat::timeGetTime();
    if (now - m_fireflyStepTime >= kFireflyStepMs) {
        m_fireflyStepTime = now;
        // The shown fireflies are the first m_firefliesShown of the pool. With 3 shown and 5
        // wanted, entry 3 is lit and the number becomes 4; with 5 shown and 0 wanted, the number
        // drops to 4 and entry 4 gets strength 0. The number moves even past a null entry, so the
        // count still reaches its target.
        if (m_firefliesShown < m_fireflyCount && m_firefliesShown < int32_t(m_fireflies.size())) {
            if (m_fireflies[size_t(m_firefliesShown)]) m_fireflies[size_t(m_firefliesShown)]->SetStrength(1);
            ++m_firefliesShown;
        } else if (m_firefliesShown > m_fireflyCount) {
            --m_firefliesShown;
            if (size_t(m_firefliesShown) < m_fireflies.size() && m_fireflies[size_t(m_firefliesShown)])
                m_fireflies[size_t(m_firefliesShown)]->SetStrength(0);
        }
    }
    for (int32_t i = 0; i < m_firefliesShown && i < int32_t(m_fireflies.size()); ++i)
        if (m_fireflies[size_t(i)]) m_fireflies[size_t(i)]->Step();
}

// ---- Banner and stage number ----

void CMap::ShowEntryBanner() {
    // Mode 2 shows no banner, mode 1 shows it once per stage number, and other modes show it on
    // each call.
    if (!m_pStage) return;
    const uint32_t mode = m_pStage->GetNumber(0, STAGE_PROP_BANNER_MODE, 0);
    if (mode == 2) return;
    if (mode == 1 && WasBannerShown(m_stageNumber)) return;
    uint16_t animation = STAGE_NONE, motion = 0;
    uint8_t direction = 0;
    m_pStage->GetAniRef(&animation, &motion, &direction, 0, STAGE_PROP_BANNER, 0);
    if (animation == STAGE_NONE || !g_pAniPlayMgr) return;
    auto object = std::make_unique<CAniObject>();
    if (!object->SetAnimation(animation)) return;
    object->SetMotion(uint8_t(motion));
    object->SetDirection(direction);
    object->ResetLayers();
    object->Play(false);
    object->SetScreenPosition(GetScreenWidth() / 2, int32_t(GetScreenHeight() * kBannerHeight), 0);
    // The play manager takes the object over from here; the unique_ptr frees it on the earlier
    // return when the animation does not load.
    g_pAniPlayMgr->Add(object.release(), 1, 1);
    // Marked only after the banner has been handed on, so a banner that failed to load is tried
    // again at the next entry.
    if (mode == 1) MarkBannerShown(m_stageNumber);
}

// Draws the number in the upper right corner, using the value that the last FindStageKind left in
// m_stageShown. One animation object serves for all digits: it is posed, placed and drawn in turn,
// so each Draw must come before the next pose.
void CMap::DrawSmallStageNumber() {
    const std::string digits = Digits(m_stageShown);
    if (!m_pBanner || digits.empty()) return;
    // Room for 15 pixels a digit and 40 to the edge. On a screen 1024 wide, "12" starts at 954,
    // the digits stand at 954 and 969, and the closing piece at 984 + 4 = 988.
    int32_t x = GetScreenWidth() - 15 * int32_t(digits.size()) - 40;
    for (char c : digits) {
        const int d = c - '0';
        m_pBanner->SetMotion(kDigitMotion[d]);
        m_pBanner->SetDirection(kDigitDirection[d]);
        m_pBanner->SetScreenPosition(x, 20, 0);
        m_pBanner->Draw();
        x += 15;
    }
    m_pBanner->SetMotion(0);
    m_pBanner->SetDirection(12);
    m_pBanner->SetScreenPosition(x + 4, 22, 0);
    m_pBanner->Draw();
}

void CMap::DrawStageNumber() {
    // Looks the number up again, so this drawing does not depend on ApplyStage having run for the
    // present stage number.
    FindStageKind(&m_stageKind, &m_stageShown);
    const std::string digits = Digits(m_stageShown);
    if (!m_pBanner || digits.empty()) return;
    // The halving is in whole digits: on a screen 1024 wide, "123" starts at 512 - 30 - 23 = 459
    // and its digits stand at 459, 489 and 519.
    int32_t x = GetScreenWidth() / 2 - (int32_t(digits.size()) / 2) * 30 - 23;
    for (char c : digits) {
        const int d = c - '0';
        m_pBanner->SetMotion(uint8_t(kDigitMotion[d] + kLargeMotionOffset));
        m_pBanner->SetDirection(kDigitDirection[d]);
        m_pBanner->SetScreenPosition(x, GetScreenHeight() / 2, 0);
        m_pBanner->Draw();
        x += 30;
    }
}

// A debug view: outlines each cell of the stage's areas as a diamond and writes the area's id in
// it. Ids without an area are passed over.
void CMap::DrawStageGrid() {
    if (!m_pStage || !g_pDirectDraw) return;
    const StageEntry* ids = m_pStage->GetEntry(STAGE_GROUP_AREA_IDS, 2);
    if (!ids) return;
    for (int32_t v = 0; v < int32_t(ids->values.size()); ++v) {
        const uint16_t id = uint16_t(m_pStage->GetNumber(STAGE_GROUP_AREA_IDS, 2, v));
        const StageArea* area = m_pStage->FindArea(id);
        if (!area) continue;
        const std::string label = std::to_string(id);
        // Both corners belong to the area, so an area with equal corners still draws one cell.
        for (int32_t cy = area->y1; cy <= area->y2; ++cy)
            for (int32_t cx = area->x1; cx <= area->x2; ++cx) {
                // The point is the left corner of a diamond 96 wide and 48 high. Before the camera
                // is taken off, cell (3, 1) lies at x = 4 * 48 = 192 and y = -2 * 24 = -48.
                const int32_t x = (cx + cy) * 48 - m_view.m_cameraX + m_screenLeft;
                const int32_t y = (cy - cx) * 24 - m_view.m_cameraY + m_screenTop + m_view.m_baseY;
                if (x + 96 < 0 || x > GetScreenWidth() || y + 24 < 0 || y - 24 > GetScreenHeight()) continue;
                // A black outline, then a white one inside it. The inset is two pixels across for
                // one down, which keeps the 2:1 slope, so the lines run parallel.
                for (int inset = 0; inset < 2; ++inset) {
                    const uint32_t colour = inset ? kWhite : kBlack;
                    const int32_t l = x + inset * 2, r = x + 96 - inset * 2, t = y - 24 + inset,
                                  b = y + 24 - inset;
                    g_pDirectDraw->DrawLine(l, y, x + 48, t, colour);
                    g_pDirectDraw->DrawLine(x + 48, t, r, y, colour);
                    g_pDirectDraw->DrawLine(r, y, x + 48, b, colour);
                    g_pDirectDraw->DrawLine(x + 48, b, l, y, colour);
                }
                if (g_pTextRenderer)
                    g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x + 40, y - 6,
                                                label.c_str(), 0, kWhite, 2, true);
            }
    }
}

// ---- Zone markers ----

void CMap::SetZoneMarker(const CZoneMarkerMsg& msg) {
    // The message may give the corners in either order; sorting them keeps the width and height
    // from being negative.
    const int32_t x1 = std::min(msg.m_x1, msg.m_x2), x2 = std::max(msg.m_x1, msg.m_x2);
    const int32_t y1 = std::min(msg.m_y1, msg.m_y2), y2 = std::max(msg.m_y1, msg.m_y2);
    // A marker with the same id is updated in place, else the first free one, whose id is
    // UINT32_MAX, is taken. With none free the message is dropped.
    MapZoneMarker* marker = nullptr;
    for (MapZoneMarker& m : m_zoneMarkers)
        if (m.m_id == msg.m_id) marker = &m;
    for (MapZoneMarker& m : m_zoneMarkers)
        if (!marker && m.m_id == UINT32_MAX) marker = &m;
    if (!marker) return;
    marker->m_id = msg.m_id;
    // The division rounds the tile down to its cell before scaling to map units, so the marker
    // starts on a cell border. A span shorter than a cell gives width or height 0, and
    // DrawZoneMarkers leaves such a marker out.
    marker->m_x = x1 / MAP_TILES_PER_CELL * MAP_CELL_W;
    marker->m_y = y1 / MAP_TILES_PER_CELL * MAP_CELL_H;
    marker->m_width = (x2 - x1) / MAP_TILES_PER_CELL;
    marker->m_height = (y2 - y1) / MAP_TILES_PER_CELL;
    static const uint8_t kMotions[5] = {0, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        // Pieces that exist are kept when a marker is updated, so their animation runs on. After
        // this loop all five are present, which the positioning below relies on.
        if (marker->m_pieces[i]) continue;
        auto piece = std::make_unique<CAniObject>();
        piece->SetAnimation(msg.m_style > 0 ? MAP_ZONE_ANIMATION : MAP_ZONE_ANIMATION_0);
        piece->SetMotion(kMotions[i]);
        piece->SetDirection(2);
        piece->Play(true);
        marker->m_pieces[i] = std::move(piece);
    }
    const IsoPoint p = m_view.MapToScreen(marker->m_x, marker->m_y);
    for (auto& piece : marker->m_pieces) piece->SetScreenPosition(p.x, p.y, 0);
}

void CMap::RemoveZoneMarker(uint32_t id) {
    // Overwriting the marker with a default one also frees its five pieces.
    for (MapZoneMarker& m : m_zoneMarkers)
        if (m.m_id == id) m = MapZoneMarker();
}

// Each piece is stepped once per call although it is drawn on many cells, so all cells of a marker
// show the same frame.
void CMap::UpdateZoneMarkers() {
    for (MapZoneMarker& m : m_zoneMarkers)
        for (auto& piece : m.m_pieces)
            if (piece) piece->Update();
}

void CMap::DrawZoneMarkers() {
    const int32_t w = GetScreenWidth(), h = GetScreenHeight();
    // The map rectangle the screen shows (corners turned back into map units).
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    // On the slanted view the screen covers a diamond of the map. All four corners are turned
    // back, and their smallest and largest values give the map rectangle that encloses it.
    for (const auto& [sx, sy] :
         {std::pair{-kZoneMargin, -kZoneMargin}, std::pair{w + kZoneMargin, -kZoneMargin},
          std::pair{-kZoneMargin, h + kZoneMargin}, std::pair{w + kZoneMargin, h + kZoneMargin}}) {
        // Undoes the view's projection, where u = x / 2 + y and v = y / 2 - x / 4 in map units.
        // For u = 200 and v = 10 this gives y = 110 and x = 180, and back again 90 + 110 = 200 and
        // 55 - 45 = 10. The sums are made in 64 bits so that they cannot overflow.
        const int64_t u = int64_t(sx) + m_view.m_cameraX - m_view.m_viewX;
        const int64_t v = int64_t(sy) + m_view.m_cameraY - m_view.m_viewY - m_view.m_baseY;
        const int64_t my = u / 2 + v, mx = u - 2 * v;
        minX = int32_t(std::min<int64_t>(minX, mx));
        maxX = int32_t(std::max<int64_t>(maxX, mx));
        minY = int32_t(std::min<int64_t>(minY, my));
        maxY = int32_t(std::max<int64_t>(maxY, my));
    }
    for (MapZoneMarker& m : m_zoneMarkers) {
        // SetZoneMarker makes the five pieces together, so the first one stands for all of them.
        if (m.m_id == UINT32_MAX || m.m_width <= 0 || m.m_height <= 0 || !m.m_pieces[0]) continue;
        // Only the cells on the screen are drawn.
        const int32_t i0 = int32_t(std::max<int64_t>(0, (int64_t(minX) - m.m_x) / MAP_CELL_W - 1));
        // One cell more than the division gives, on both sides, makes up for its rounding toward
        // zero and for cells partly in view. A marker wholly outside the rectangle ends with the
        // first index above the last, and its loop does not run.
        const int32_t i1 =
            int32_t(std::min<int64_t>(m.m_width - 1, (int64_t(maxX) - m.m_x) / MAP_CELL_W + 1));
        const int32_t j0 = int32_t(std::max<int64_t>(0, (int64_t(minY) - m.m_y) / MAP_CELL_H - 1));
        const int32_t j1 =
            int32_t(std::min<int64_t>(m.m_height - 1, (int64_t(maxY) - m.m_y) / MAP_CELL_H + 1));
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i) {
                const IsoPoint p = m_view.MapToScreen(m.m_x + MAP_CELL_W / 2 + MAP_CELL_W * i,
                                                      m.m_y + MAP_CELL_H / 2 + MAP_CELL_H * j);
                // The map rectangle is larger than the diamond the screen really covers, so each
                // cell is still tested by its own screen position.
                if (p.x < -kZoneMargin || p.x > w + kZoneMargin || p.y < -kZoneMargin ||
                    p.y > h + kZoneMargin)
                    continue;
                // Piece 0 is drawn on each cell, and pieces 1 to 4 only along the side of the
                // matching entry. In a marker of 3 x 3 cells, cell (0, 0) gets pieces 0, 1 and 2,
                // and the middle cell piece 0 alone; a marker of a single cell gets all five.
                const bool edges[4] = {i == 0, j == 0, i == m.m_width - 1, j == m.m_height - 1};
                for (int k = 0; k < 5; ++k) {
                    if (k > 0 && !edges[k - 1]) continue;
                    // The same five objects are used for each cell, so the position must be set
                    // right before each Draw.
                    m.m_pieces[k]->SetScreenPosition(p.x, p.y, 0);
                    m.m_pieces[k]->Draw();
                }
            }
    }
}
