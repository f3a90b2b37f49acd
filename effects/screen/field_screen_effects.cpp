/*
 * Owns the zoom and the shatter and draws them. Both are null before Create and after Release, so
 * restarting and drawing check for them first.
 */
#include "effects/screen/field_screen_effects.h"

#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"

// Defined here, where both effect types are complete, because unique_ptr needs the full type to
// delete its object.
CFieldScreenEffects::CFieldScreenEffects() = default;
CFieldScreenEffects::~CFieldScreenEffects() = default;

void CFieldScreenEffects::Create() {
    m_zoom = std::make_unique<CScreenSurfaceEffect>();
    m_zoom->Create();
    m_zoom->Stop();
    m_shatter = std::make_unique<CScreenTextureEffect>();
    m_shatter->Create();
}

void CFieldScreenEffects::Release() {
    m_shatter.reset();
    m_zoom.reset();
}

void CFieldScreenEffects::RestartShatter() {
    if (m_shatter) m_shatter->Restart();
}

void CFieldScreenEffects::Draw() {
    if (m_shatter && !m_shatter->IsFinished()) {
        m_shatter->Update();
        m_shatter->Draw();
    }
    if (m_zoom && m_zoom->IsActive()) m_zoom->Draw();
}

CFieldScreenEffects& FieldScreenEffects() {
    static CFieldScreenEffects effects;
    return effects;
}
