// The game scene's own full-screen effects: the zoom that effect classes
// start and the shatter that runs when a new map comes in. The scene makes
// them with itself, restarts the shatter on entering a map and draws both
// after the field.
#pragma once
#include <memory>

class CScreenSurfaceEffect;
class CScreenTextureEffect;

class CFieldScreenEffects {
public:
    CFieldScreenEffects();
    ~CFieldScreenEffects();

    // Makes the zoom (hidden) and the shatter.
    void Create();
    void Release();
    void RestartShatter();
    // The shatter's step while it runs, then the shatter, then the zoom while active.
    void Draw();

    // Null while the scene holds none.
    CScreenSurfaceEffect* Zoom() const { return m_zoom.get(); }
    CScreenTextureEffect* Shatter() const { return m_shatter.get(); }

private:
    std::unique_ptr<CScreenSurfaceEffect> m_zoom;
    std::unique_ptr<CScreenTextureEffect> m_shatter;
};

// The game scene's set.
CFieldScreenEffects& FieldScreenEffects();
