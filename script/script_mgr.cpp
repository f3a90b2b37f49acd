#include "script/script_mgr.h"

#include <algorithm>
#include <cstring>

#include "anim/ani_play_mgr.h"
#include "core/error_box.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "script/script.h"
#include "script/script_runner.h"

CScriptMgr* g_pScriptMgr = nullptr;

namespace {

// The text table of the load error (row 0).
constexpr int kLoadErrorTable = 23;

}  // namespace

CScriptMgr::CScriptMgr() = default;

CScriptMgr::~CScriptMgr() {
    m_held.clear();
    m_runners.clear();
    m_released.clear();
    m_scripts.clear();
    if (g_pScriptMgr == this) g_pScriptMgr = nullptr;
}

bool CScriptMgr::Init() {
    m_state = 0;
    return true;
}

bool CScriptMgr::Release() {
    for (size_t i = m_runners.size(); i-- > 0;) {
        if (!m_runners[i]->IsHeld()) {
            DeleteRunner(m_runners, i);
            continue;
        }
        m_runners[i]->Halt();
        m_held[m_runners[i].get()].listed = false;
        m_released.push_back(std::move(m_runners[i]));
        m_runners.erase(m_runners.begin() + std::ptrdiff_t(i));
    }
    m_scripts.clear();
    return CObjectMgr::Release();
}

CScript* CScriptMgr::LoadScript(const char* name) {
    const char* wanted = name ? name : "";
    for (const std::shared_ptr<CScript>& s : m_scripts)
        if (s->GetName() == wanted) return s.get();
    auto script = std::make_shared<CScript>();
    if (!script->Load(wanted)) {
        ReportError("%s[%s]", FormatTableText(GetTableText(kLoadErrorTable, 0), {wanted}).c_str(), wanted);
        return nullptr;
    }
    m_scripts.push_back(std::move(script));
    return m_scripts.back().get();
}

CScriptRunner* CScriptMgr::StartScript(const char* name) {
    CScript* script = LoadScript(name);
    if (!script) return nullptr;
    const bool running = std::any_of(m_runners.begin(), m_runners.end(), [&](const auto& r) {
        return r && r->GetScript()->GetName() == script->GetName();
    });
    // One runner at a time unless the script is re-entrant. In play that takes
    // two casters using the skill within one use's time, as the Keeper's
    // greeting given to two characters whose maps come ready together; one
    // player's own map comes ready again only after a map change, which takes
    // the Keeper and his runner off the field first.
    if (running && !script->IsReentrant()) return nullptr;
    std::shared_ptr<CScript> shared;
    for (const std::shared_ptr<CScript>& s : m_scripts)
        if (s.get() == script) shared = s;
    auto runner = std::make_unique<CScriptRunner>();
    runner->Bind(shared);
    runner->Start();
    m_held[runner.get()] = {runner.get(), true};
    m_runners.push_back(std::move(runner));
    return m_runners.back().get();
}

void CScriptMgr::DeleteRunner(std::vector<std::unique_ptr<CScriptRunner>>& list, size_t index) {
    std::unique_ptr<CScriptRunner> runner = std::move(list[index]);
    list.erase(list.begin() + std::ptrdiff_t(index));
    DropRunner(runner);
}

void CScriptMgr::DropRunner(std::unique_ptr<CScriptRunner>& slot) {
    std::unique_ptr<CScriptRunner> runner = std::move(slot);
    m_held.erase(runner.get());
    if (g_pAniPlayMgr) g_pAniPlayMgr->ClearUserValues(runner->GetSerial());
}

bool CScriptMgr::StopScript(CScriptRunner* runner, bool deleteObjects) {
    if (!runner || !m_held.count(runner)) return true;
    for (auto* list : {&m_runners, &m_released}) {
        auto it = std::find_if(list->begin(), list->end(), [&](const auto& r) { return r.get() == runner; });
        if (it == list->end()) continue;
        if (deleteObjects && g_pAniPlayMgr) g_pAniPlayMgr->RemoveByUserValue(runner->GetSerial());
        DeleteRunner(*list, size_t(it - list->begin()));
        break;
    }
    return true;
}

void CScriptMgr::Update() {
    // Finished runners leave their slots empty, and the list closes up once
    // after the pass: a frame in which many end costs one pass, not one each.
    bool dropped = false;
    for (size_t i = 0; i < m_runners.size(); ++i) {
        CScriptRunner* runner = m_runners[i].get();
        if (!runner) continue;
        runner->Update();
        // A finished runner of such a script goes, unless an owner holds it.
        if (i < m_runners.size() && m_runners[i].get() == runner && !runner->IsRunning() &&
            runner->GetScript()->RemovesWhenFinished() && !runner->IsHeld()) {
            DropRunner(m_runners[i]);
            dropped = true;
        }
    }
    if (dropped) std::erase(m_runners, nullptr);
}

void CScriptMgr::Draw() {
    for (const std::unique_ptr<CScriptRunner>& r : m_runners) r->Draw();
}

CScriptRunner* CScriptMgr::FindRunner(const ISkillScriptRunner* runner) const {
    // Compared as a key only: the owner's runner may be gone.
    const auto found = runner ? m_held.find(runner) : m_held.end();
    return found == m_held.end() ? nullptr : found->second.runner;
}

bool CScriptMgr::IsEnded(const ISkillScriptRunner* runner) const {
    const auto found = runner ? m_held.find(runner) : m_held.end();
    return found == m_held.end() || !found->second.listed || !found->second.runner->IsRunning();
}
