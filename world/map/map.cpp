/*
 * Carries one game map from load to release and runs its frames. LoadStage reads a stage, takes
 * the map file number from it, then loads the map and path files; LoadMapFiles does the same from
 * an event's stage. Both end in LoadMapBytes, which checks the header, builds the CMapData and
 * keeps the unpacked bytes for later block reads. Update then steps map data, messages, weather,
 * lights and field objects, while Draw queues or draws the layers once the focus is placed.
 * FreeMapFile undoes a load and runs before each new one and after a damaged one.
 */
#include "world/map/map.h"

#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/darkness_overlay.h"
#include "anim/render_queue.h"
#include "core/app_state.h"
#include "core/config.h"
#include "core/error_box.h"
#include "core/message.h"
#include "core/util.h"
#include "data/item_object.h"
#include "data/pack_archive.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "world/map/map_backdrop.h"
#include "world/map/map_services.h"
#include "world/map/map_windows.h"

CMap* g_pMap = nullptr;
uint8_t g_cameraFollow = 1;
uint8_t g_weatherOn = 1;

namespace {

// Events the map takes out of the global queue on release.
constexpr uint32_t kMapQueuedEvents[] = {78, 77};
// Each placed object record takes at least its kind byte, definition and position.
constexpr uint32_t kMinPlacedRecord = 11;

// One byte for each 16-bit stage number. The vector is static, so the marks outlive any single
// CMap and are built at the first call.
std::vector<uint8_t>& BannerShown() {
    static std::vector<uint8_t> shown(65536, 0);
    return shown;
}

// The width of 4 is a minimum: 42 is printed as two spaces and 42 before SpacesToZeros runs, while
// 12345 keeps its five digits. The buffer holds any int32_t, whose longest form is 11 characters
// and the terminator.
std::string NumberedPath(const std::string& folder, int32_t number, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "%4d", number);
    SpacesToZeros(name);
    return folder + "\\" + name + extension;
}

}  // namespace

CMap::CMap() {
    SetKindId(KIND_NONE);
}

CMap::~CMap() {
    CMap::Release();
}

// The range test also covers stage -1, the number before any stage is loaded, which answers false
// instead of indexing the vector.
bool CMap::WasBannerShown(int32_t stageNumber) {
    return stageNumber >= 0 && stageNumber < 65536 && BannerShown()[size_t(stageNumber)];
}

void CMap::MarkBannerShown(int32_t stageNumber) {
    if (stageNumber >= 0 && stageNumber < 65536) BannerShown()[size_t(stageNumber)] = 1;
}

void CMap::ForgetBanners() {
    std::fill(BannerShown().begin(), BannerShown().end(), 0);
}

bool CMap::Create() {
    m_lightCount = 0;
    m_view.m_cameraX = m_view.m_cameraY = 0;
    const CDisplaySettings& display = GetDisplaySettings();
    m_screenLeft = m_screenTop = 0;
    m_screenRight = display.screenWidth;
    m_screenBottom = display.screenHeight;
    m_view.m_viewX = m_screenLeft;
    m_view.m_viewY = m_screenTop;
    m_view.ResetMasks();
    m_loaded = m_ready = 0;
    m_loadWindow = MAP_LOAD_WINDOW;
    mapwin::CreateMinimapWindow();
    m_weatherRequest = m_weatherKind = -1;
    m_weatherRequestStrength = m_weatherStrength = 0;
    m_weatherFadedOut = 1;
    for (MapZoneMarker& marker : m_zoneMarkers) marker = MapZoneMarker();
    // Only clears the pointers. The map owns the objects in these slots and Update deletes them
    // with delete, so Create expects the slots to be empty already.
    for (CItemObject*& slot : m_fieldSlots) slot = nullptr;
    m_stageNumber = m_mapFileNumber = -1;
    m_pBanner = std::make_unique<CAniObject>();
    m_pBanner->SetAnimation(MAP_BANNER_ANIMATION);
    m_kindTable.Release();
    m_kindTable.LoadDataTable(MAP_KIND_TABLE);
    FindStageKind(&m_stageKind, &m_stageShown);
    return true;
}

bool CMap::Release() {
    m_pBanner.reset();
    m_kindTable.Release();
    m_pPathData.reset();
    DeleteFieldObjects();
    mapwin::PostToEveryWindow(mapwin::kMapReleasedEvent);
    mapwin::HideAllWindows();
    // Must come before the stages are dropped below, since the sound spots belong to the stage.
    StopSoundSpots();
    if (IFieldSound* sound = GetFieldSound()) sound->StopSlotSound(STAGE_NONE);
    if (m_loaded) {
        FreeMapFile();
        m_pStage.reset();
        m_pEventStage.reset();
    }
    m_loaded = m_ready = 0;
    if (g_pGlobalMsgQueue)
        for (uint32_t event : kMapQueuedEvents) g_pGlobalMsgQueue->RemoveEvents(event);
    // The fireflies go with their map: none is counted or shown on the next.
    m_fireflies.clear();
    m_fireflyCount = m_firefliesShown = 0;
    m_pClouds.reset();
    RemoveLights();
    m_pAmbientA.reset();
    m_pAmbientB.reset();
    m_pAmbientC.reset();
    mapwin::CloseMinimapWindow();
    for (MapZoneMarker& marker : m_zoneMarkers) marker = MapZoneMarker();
    return true;
}

// Leaves m_loaded and m_ready alone, so each caller clears them itself. The map data goes first
// because it was built on this map and its file.
void CMap::FreeMapFile() {
    m_pMapData.reset();
    // No map file, no size: the minimap and the cursor must not go on reading
    // the last map's width and height after a load that failed.
    m_width = m_height = -1;
    m_blocksAcross = m_blocksDown = m_blockCount = 0;
    m_blockOffsets.clear();
    // The file only borrows m_mapBytes, so it lets go before the bytes are cleared.
    m_mapFile.Release();
    m_mapBytes.clear();
    m_mapBytes.shrink_to_fit();
}

std::string CMap::MapFilePath() const {
    return NumberedPath(g_config.m_folders[FOLDER_MAP], m_mapFileNumber, ".Z5M.ZIP");
}

std::string CMap::PathFilePath() const {
    return NumberedPath(g_config.m_folders[FOLDER_MAP], m_mapFileNumber, ".PPD");
}

// LoadMapBytes clears the flag, so a damaged header and any damage reported later for the same map
// share one box. The size and body errors of LoadMapFile do not pass through here.
void CMap::ReportFileDamage(const char* part) {
    if (m_damageReported) return;
    m_damageReported = 1;
    ShowFileReadError(m_mapFilePath.c_str(), part);
}

// The old map is freed before the new file is opened, so a false return leaves no map loaded
// rather than the previous one.
bool CMap::LoadMapFile(const std::string& path) {
    FreeMapFile();
    m_loaded = m_ready = 0;
    m_mapFilePath = path;
    CFileResource file;
    if (!file.OpenFile(path.c_str(), kFileCompressed, "rb", g_bUsePackFile, g_pPackFile, MAP_MAX_FILE_BYTES))
        return false;
    // Tested before the buffer below is allocated, so the file's size cannot ask for more memory
    // than the limit.
    if (file.GetRemaining() > MAP_MAX_FILE_BYTES) {
        ShowFileReadError(path.c_str(), "size");
        return false;
    }
    std::vector<uint8_t> bytes(file.GetRemaining());
    // An empty file skips the read and counts as read; LoadMapBytes then rejects it for its
    // missing header.
    const bool read = bytes.empty() || file.ReadExact(bytes.data(), bytes.size());
    file.CloseFile();
    if (!read) {
        ShowFileReadError(path.c_str(), "body");
        return false;
    }
    return LoadMapBytes(std::move(bytes), path);
}

void CMap::LoadWholeMap() {
    if (!m_pMapData) return;
    m_pMapData->LoadAllBlocks();
    m_ready = 1;
}

// Expects a header byte, width, height and two 16-bit counts, then the placed records, with the
// block offsets at the very end. m_loaded is set only after all of it was read; every failure goes
// through fail, which reports the part and frees what was built.
bool CMap::LoadMapBytes(std::vector<uint8_t> bytes, const std::string& name) {
    FreeMapFile();
    m_loaded = m_ready = 0;
    m_damageReported = 0;
    m_mapFilePath = name;
    // The whole file stays in memory while the map is current: blocks are read from it.
    m_mapBytes = std::move(bytes);
    m_mapFile.OpenBorrowedMemory(m_mapBytes.data(), uint32_t(m_mapBytes.size()));
    MapRecordReader reader(m_mapFile);
    const auto fail = [&](const char* part) {
        ReportFileDamage(part);
        FreeMapFile();
        return false;
    };
    uint32_t width = 0, height = 0;
    if (!reader.U8(m_headerByte) || !reader.U32(width) || !reader.U32(height) ||
        !reader.U16(m_definitionCount) || !reader.U16(m_placedCount))
        return fail("header");
    // Both limits are tested while the values are unsigned, before the casts and the block
    // arithmetic below rely on them.
    if (width < 1 || height < 1 || width > MAP_MAX_CELLS || height > MAP_MAX_CELLS) return fail("header");
    m_width = int32_t(width);
    m_height = int32_t(height);
    // Rounds up, so cells left over after the last full block still get a block: a width one cell
    // over a multiple of MAP_BLOCK_CELLS adds one more column.
    m_blocksAcross = (m_width + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    m_blocksDown = (m_height + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    m_blockCount = m_blocksAcross * m_blocksDown;
    const uint64_t tableSize = uint64_t(m_blockCount) * 4;
    // The table is compared first, so that Left() - tableSize cannot wrap below zero. With 6
    // blocks and 100 placed objects, at least 24 + 1,100 bytes must remain.
    if (tableSize > reader.Left() || uint64_t(m_placedCount) * kMinPlacedRecord > reader.Left() - tableSize)
        return fail("header");

    m_pMapData = std::make_unique<CMapData>(this);
    m_pMapData->Init(m_width, m_height, m_definitionCount);
    for (uint16_t i = 0; i < m_placedCount; ++i) {
        int32_t def = -1, x = 0, y = 0;
        if (!m_pMapData->ReadPlacedObject(reader, &def, &x, &y)) return fail("objects");
        m_pMapData->m_headerPlaced.emplace_back(def, x, y);
    }
    // The offset table closes the file.
    const uint32_t fileSize = m_mapFile.GetDataSize();
    // Checked again because placed records may be longer than the minimum counted above. In a file
    // of 1,000 bytes with 6 blocks the table starts at 976, and the records must have ended by
    // then.
    if (tableSize > fileSize - reader.Position() || !reader.Seek(fileSize - uint32_t(tableSize)))
        return fail("offsets");
    m_blockOffsets.resize(size_t(m_blockCount));
    // The results need no test: the check above ensured four bytes for each entry.
    for (uint32_t& offset : m_blockOffsets) reader.U32(offset);

    // Screen y falls as map x grows (see PlaceCamera), so the picture is moved down by half a cell
    // height for each column after the first: 101 columns give 50 * MAP_CELL_H.
    m_view.m_baseY = (m_width - 1) * MAP_CELL_H / 2;
    if (IMapCharacters* chars = GetMapCharacters()) {
        int32_t tx = 0, ty = 0;
        if (chars->GetPlayerTile(&tx, &ty))
            m_pMapData->SetFocus(float(tx * MAP_TILE_W), float(ty * MAP_TILE_H));
    }
    m_loaded = 1;
    return true;
}

void CMap::LoadStage(uint16_t stageNumber) {
    m_pStage.reset();
    m_pEventStage.reset();
    m_battleAttrReported = 0;
    m_stageNumber = stageNumber;
    // Filled as a local and moved into m_pStage only on success, so a stage that failed to load is
    // never seen half read.
    auto stage = std::make_unique<CStageData>();
    if (!LoadStageFile(*stage, stageNumber, false)) {
        ReportError("%s", FormatTableText(GetTableText(21, 1), {int(stageNumber)}).c_str());
        return;
    }
    m_pStage = std::move(stage);
    const CStageTable* table = m_pStage->GetTable(0, STAGE_PROP_MAP_TABLE, 0);
    const uint16_t number = table ? table->GetWord(0, 0) : 0;
    // Number 0 means the stage names no map. The error text tells the cases apart: -1 for a
    // missing table, 0 for a table holding zero.
    if (!table || number == 0) {
        ReportError("%s", FormatTableText(GetTableText(21, 2), {table ? 0 : -1}).c_str());
    } else {
        m_mapFileNumber = number;
        LoadMapFile(MapFilePath());
        m_pPathData = std::make_unique<CPathData>();
        m_pPathData->Load(PathFilePath());
    }
    // Set back here because an event map widens the window to 10 blocks.
    m_loadWindow = MAP_LOAD_WINDOW;
    ApplyStage();
    m_view.m_baseY = (m_width - 1) * MAP_CELL_H / 2;
}

// Takes the stage over and widens the load window even when it returns false; the field's map and
// stage then stay. True means only that a map was named: the result of LoadMapFile is not passed
// on, so ask IsLoaded.
bool CMap::LoadMapFiles(std::unique_ptr<CStageData> eventStage) {
    m_pEventStage = std::move(eventStage);
    m_loadWindow = MAP_EVENT_LOAD_WINDOW;
    if (!m_pEventStage) return false;
    const uint16_t number = m_pEventStage->GetWord(0, STAGE_PROP_EVENT_MAP, 0);
    if (number == MAP_NO_MAP) return false;
    // The event's map takes the field's place: the field's stage describes
    // nothing loaded any more, and its sound spots and lights go with it. Music,
    // lights and darkness come from the event's stage from here on.
    StopSoundSpots();
    RemoveLights();
    m_pStage.reset();
    m_mapFileNumber = number;
    LoadMapFile(MapFilePath());
    m_pPathData = std::make_unique<CPathData>();
    m_pPathData->Load(PathFilePath());
    mapwin::HideAllWindows();
    mapwin::ResetSystemWindow();
    m_view.m_baseY = (m_width - 1) * MAP_CELL_H / 2;
    const uint32_t time = m_pEventStage->GetNumber(0, EVENT_PROP_TIME, 0);
    // 1 is night and 2 is day; any other value leaves the time of day and the darkness as they
    // were.
    if (time == 1 || time == 2) {
        const bool night = time == 1;
        SetTimeOfDay(0, 0, night ? 1 : 0);
        m_dark = night ? 1 : 0;
        if (g_pDarknessOverlay) g_pDarknessOverlay->SetLevel(night ? MAP_DARK_LEVEL : 0);
    }
    UpdateMusic();
    PlaceLights();
    const uint32_t weather = m_pEventStage->GetNumber(0, EVENT_PROP_WEATHER, 0);
    // Kinds outside 1 to 5 become 0, so 7 asks for kind 0; the strength is passed on unchanged.
    SetWeather(weather >= 1 && weather <= 5 ? int32_t(weather) : 0,
               int32_t(m_pEventStage->GetNumber(0, EVENT_PROP_WEATHER_STRENGTH, 0)));
    m_eventByte = 0;
    return true;
}

// Projects the focus to the screen plane and subtracts half the screen, which puts it near the
// middle. At 800x600 with m_baseY 1000, focus (1000, 600) gives camera x 500 + 600 - 400 = 700 and
// y 300 - 250 + 1024 - 300 = 774.
void CMap::PlaceCamera(float focusX, float focusY) {
    const int32_t halfW = GetScreenWidth() / 2, halfH = GetScreenHeight() / 2;
    m_view.m_cameraX = int32_t(focusX / 2.0f + focusY - float(halfW));
    m_view.m_cameraY = int32_t(focusY / 2.0f - focusX / 4.0f + float(m_view.m_baseY + 24) - float(halfH));
    m_view.m_viewX = m_screenLeft;
    m_view.m_viewY = m_screenTop;
}

bool CMap::IsPassable(int32_t tileX, int32_t tileY) {
    return IsPassableAt(tileX, tileY);
}

bool CMap::TriggerEffectSlot(uint32_t slot, uint32_t level, bool skipZero) {
    return m_pMapData && m_pMapData->TriggerEffectSlot(slot, level, skipZero);
}

bool CMap::HasMapState() {
    return m_pMapData != nullptr;
}

// Touches no map data: it only makes the backdrop start its full redraws again, and does nothing
// while no map is loaded.
void CMap::ResetMapState() {
    if (CMapBackdrop* backdrop = GetBackdrop()) backdrop->RestartFullRedraws();
}

CMapBackdrop* CMap::GetBackdrop() const {
    return m_pMapData ? m_pMapData->GetBackdrop() : nullptr;
}

bool CMap::ProcessMessages() {
    CMsgPort* port = GetPort();
    if (!port) return true;
    MsgDataPtr payload;
    while (port->PopFields(nullptr, nullptr, &payload, nullptr)) {
        if (auto* record = dynamic_cast<CMsgPayload*>(payload.get())) HandleMessage(*record);
        // Comes after HandleMessage, so that the check sees what the handler has read of the
        // payload.
        ReportIfUnread(payload.get(), "map");
        payload.reset();
    }
    return true;
}

// Once set, m_ready stays set until a load or Release clears it; later focus moves do not take it
// back.
bool CMap::CheckReady() {
    if (!m_ready && m_pMapData && m_pMapData->IsPlaced() && m_pMapData->IsWindowLoaded()) m_ready = 1;
    return m_ready != 0;
}

bool CMap::Update() {
    IMapCharacters* chars = GetMapCharacters();
    // Until the characters are ready nothing runs, and messages wait in the port. A visual event
    // lifts this wait.
    if (!(chars && chars->AreCharsReady()) && !IsVisualEventRunning()) return true;
    if (m_pMapData) {
        CheckReady();
        m_pMapData->Update();
    }
    // Before the weather steps, so a weather message taken now already counts in this frame.
    ProcessMessages();
    StepWeather();
    ApplyWeather();
    if (IFieldEffects* effects = GetFieldEffects()) effects->StepParticleEmitter();
    if (m_pClouds) m_pClouds->Step();
    UpdateZoneMarkers();
    UpdateLights();
    bool finished = false;
    // Taken by reference so that the null reaches the array. The interface is refreshed once after
    // the loop, however many objects finished.
    for (CItemObject*& slot : m_fieldSlots) {
        if (slot && StepFieldObject(slot)) {
            delete slot;
            slot = nullptr;
            finished = true;
        }
    }
    if (finished) mapwin::RefreshMainInterface();
    return true;
}

bool CMap::Draw() {
    // Waits only for the focus, not for m_ready, so a map can be drawn while blocks of its window
    // are still loading.
    if (!m_pMapData || !m_pMapData->IsPlaced()) {
        if (g_pDirectDraw && g_pDirectDraw->IsSurfaceLost()) g_pDirectDraw->RestoreSurface();
        return true;
    }
    m_pMapData->GroundLayer().QueueAll();
    if (g_pRenderQueue)
        for (CMsgObject* child : m_pMapData->ObjectLayer().Children())
            if (auto* object = dynamic_cast<CBaseObject*>(child)) g_pRenderQueue->AddObject(object);
    if (CMapBackdrop* backdrop = GetBackdrop()) backdrop->Draw();
    if (g_pRenderQueue) {
        for (MapAreaMarker& marker : m_pMapData->AreaMarkers())
            if (marker.m_pAniObject) g_pRenderQueue->AddObject(marker.m_pAniObject.get());
        // Either hidden flag, the server object's or its animation's, keeps it out of the queue.
        for (auto& object : m_pMapData->ServerObjects())
            if (object->m_pAniObject && !object->m_hidden && !object->m_pAniObject->m_hidden)
                g_pRenderQueue->AddObject(object->m_pAniObject.get());
    }
    if (IFieldEffects* effects = GetFieldEffects()) effects->DrawParticleEmitter();
    if (m_pClouds) m_pClouds->Draw();
    // Bounded by both counts, so a shown count above the number of fireflies made cannot index
    // past the vector.
    for (int32_t i = 0; i < m_firefliesShown && i < int32_t(m_fireflies.size()); ++i)
        m_fireflies[size_t(i)]->Draw();
    // The falling objects lie among the field; the rain and snow are drawn
    // over it by the scene (DrawWeatherLayers).
    if (m_pAmbientC) m_pAmbientC->Draw();
    DrawZoneMarkers();
    return true;
}

// Strength counts only in kind 0: kind 2 with strength 0 still draws its layer, while kind 0 with
// strength 0, or kind -1, draws neither.
void CMap::DrawWeatherLayers() {
    const bool both = m_weatherKind == 0 && m_weatherStrength != 0;
    if (m_pAmbientA && (m_weatherKind == 2 || both)) m_pAmbientA->Draw();
    if (m_pAmbientB && (m_weatherKind == 1 || both)) m_pAmbientB->Draw();
}
