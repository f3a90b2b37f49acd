/*
 * Connects the scenes to the sound, script, event and effect managers through small adapter
 * objects that hold no state of their own. Movies and fades are the exception: each request makes
 * a new object, owned by the caller. InstallSceneHooks sets the movie player and the fade makers
 * at once, then adds factories to four manager slots; these publish an adapter with its manager
 * and withdraw it again. An adapter that calls through a global manager pointer tests it first, so
 * without the manager the call does nothing or returns a default.
 */
#include "app/scene_hooks.h"

#include "core/global_objects.h"
#include "effects/ambient/ambient_effect_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/gamma_fade_effect.h"
#include "effects/trails/particle_mgr.h"
#include "scenes/scene_services.h"
#include "scenes/scenes_startup.h"
#include "script/event_mgr.h"
#include "script/event_selection_window.h"
#include "script/script_mgr.h"
#include "sound/dshow_movie.h"
#include "sound/sound_mgr.h"
#include "sound/sound_services.h"
#include "ui/window_fade.h"

namespace {

class SceneMusic : public ISceneMusic {
public:
    bool PlayMusicList(const char* name) override {
        // A missing manager or a null name also gives 0, so the test below covers them and the
        // last line can use g_pSoundMgr without another check.
        const uint32_t list = g_pSoundMgr && name ? g_pSoundMgr->FindMusicIdByName(name) : 0;
        // PlayMusicList takes a signed id, so a list number above INT32_MAX is refused here rather
        // than cast to a negative one.
        if (list == 0 || list > uint32_t(INT32_MAX)) return false;
        return g_pSoundMgr->PlayMusicList(int32_t(list), 1);
    }
    void FadeOutMusic() override {
        if (g_pSoundMgr) g_pSoundMgr->FadeOutMusic();
    }
};
SceneMusic g_sceneMusic;

class SceneMovie : public ISceneMovie {
public:
    SceneMovie(int32_t width, int32_t height) : m_movie(width, height) {}
    bool Open(const char* path) { return m_movie.OpenMovieStream(path); }
    bool RenderFrame() override { return m_movie.RenderFrame(); }

private:
    CDShowMovie m_movie;
};

class SceneMovies : public ISceneMovies {
public:
    // The caller owns the movie it gets. With a null path or a failed open, the movie already made
    // is destroyed on return and the caller gets null, so a movie that is returned has been
    // opened.
    std::unique_ptr<ISceneMovie> OpenMovie(const char* path, int32_t width, int32_t height) override {
        auto movie = std::make_unique<SceneMovie>(width, height);
        if (!path || !movie->Open(path)) return nullptr;
        return movie;
    }
};
SceneMovies g_sceneMovies;

// The scenes run the script manager each frame and release it when the
// field is left.
class SceneScripts : public ISceneScripts {
public:
    void UpdateScripts() override {
        if (g_pScriptMgr) g_pScriptMgr->Update();
    }
    void DrawScripts() override {
        if (g_pScriptMgr) g_pScriptMgr->Draw();
    }
    // The manager object stays in place and is only released and initialised again, so
    // g_pScriptMgr and the installed hook remain valid for the next field.
    void ResetScripts() override {
        if (!g_pScriptMgr) return;
        g_pScriptMgr->Release();
        g_pScriptMgr->Init();
    }
};
SceneScripts g_sceneScripts;

// The scenes drive the event manager; the sound manager reads its music volume.
class SceneEvents : public ISceneEvents, public ISoundEvents {
public:
    bool IsVisualEventRunning() override { return g_pEventMgr && g_pEventMgr->IsVisualEventRunning(); }
    bool HasCurrentEvent() override { return g_pEventMgr && g_pEventMgr->GetEvent(); }
    // The event is stopped first and its orders are forgotten afterwards; both calls go to the
    // same manager, so one test at the top is enough.
    void EndCurrentEvent() override {
        if (!g_pEventMgr) return;
        g_pEventMgr->StopEvent(false);
        g_pEventMgr->ForgetOrders();
    }
    // Gives the same answer as HasCurrentEvent: a current event counts as drawn, with no separate
    // drawing state behind it.
    bool IsCurrentEventDrawn() override { return HasCurrentEvent(); }
    bool IsScreenBusy() override { return g_pEventMgr && g_pEventMgr->IsScreenBusy(); }
    // Goes straight to LoadVetFile, so unlike its neighbours this method does not test g_pEventMgr
    // itself.
    bool StartVisualEvent(uint32_t number) override { return LoadVetFile(number, ""); }
    void ProcessQueuedMessages() override {
        if (g_pEventMgr) g_pEventMgr->ProcessQueuedMessages();
    }
    void Update() override {
        if (g_pEventMgr) g_pEventMgr->Update();
    }
    void Draw() override {
        if (g_pEventMgr) g_pEventMgr->Draw();
    }
    void QueueEventObjects() override {
        if (g_pEventMgr) g_pEventMgr->QueueEventObjects();
    }
    void SetEventActive(bool active) override {
        if (g_pEventMgr) g_pEventMgr->SetEventActive(active);
    }
    void SetControlLock(bool locked) override {
        if (g_pEventMgr) g_pEventMgr->SetControlLock(locked);
    }
    // The window is returned as a plain new pointer and nothing here keeps it, so the caller must
    // take charge of it.
    CBaseWindow* MakeEventSelectionWindow() override { return new CEventSelectionWindow; }
    void HandleSkipKey() override {
        if (g_pEventMgr) g_pEventMgr->HandleSkipKey();
    }
    // Without an event manager the volume reads as 127, not 0, so a missing manager does not look
    // like an event that silences the music.
    int32_t GetEventMusicVolume() override { return g_pEventMgr ? g_pEventMgr->GetMusicVolume() : 127; }
};
SceneEvents g_sceneEvents;
// The field's running effects: a frame of each, queued for drawing, cleared
// with the map or the field.
class SceneFieldEffects : public ISceneFieldEffects {
public:
    // Each manager is tested on its own, so one that is missing does not stop the others from
    // advancing.
    void Step() override {
        if (g_pParticleMgr) g_pParticleMgr->UpdateAll();
        if (g_pAmbientEffectMgr) g_pAmbientEffectMgr->UpdateAll();
        if (g_pEffectPlayerMgr) g_pEffectPlayerMgr->ProcessAll();
    }
    void DrawAmbient() override {
        if (g_pAmbientEffectMgr) g_pAmbientEffectMgr->DrawAll();
    }
    // Ambient effects are left out here because DrawAmbient draws them in a call of its own, which
    // lets the scene choose when each group is drawn.
    void Queue() override {
        if (g_pParticleMgr) g_pParticleMgr->QueueAll();
        if (g_pEffectPlayerMgr) g_pEffectPlayerMgr->DrawAll();
    }
    // Reaches the effect players only; particles and ambient effects are not touched by this call.
    void Clear() override {
        if (g_pEffectPlayerMgr) g_pEffectPlayerMgr->ClearAll();
    }
    void CreateScreenEffects() override { FieldScreenEffects().Create(); }
    void ReleaseScreenEffects() override { FieldScreenEffects().Release(); }
    void RestartShatter() override { FieldScreenEffects().RestartShatter(); }
    void DrawScreenEffects() override { FieldScreenEffects().Draw(); }
};
SceneFieldEffects g_sceneFieldEffects;

// A scene's fade: the effects' gamma fade on the program's display.
class SceneFade : public IScreenFade {
public:
    // The fade is created with the object, so Start can be called on it straight away.
    SceneFade() { m_fade.Create(); }
    void Start(int32_t direction, uint32_t colour, uint32_t durationMs) override {
        // 0x00BBGGRR: red is byte 0.
        const uint8_t bytes[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                                  uint8_t(colour >> 24)};
        // A colour of 0x00112233 arrives as the bytes 0x33, 0x22, 0x11, 0x00. FADE_IN becomes 1
        // and any other direction 0; GetDirection turns the number back the same way, reading
        // everything but 1 as FADE_OUT.
        m_fade.Start(direction == FADE_IN ? 1 : 0, bytes, durationMs);
    }
    void Update() override { m_fade.Update(); }
    bool IsFinished() override { return m_fade.IsFinished(); }
    int32_t GetDirection() override { return m_fade.Direction() == 1 ? FADE_IN : FADE_OUT; }

private:
    CGammaFadeEffect m_fade;
};

class SceneFadeMaker : public IScreenFadeMaker {
public:
    std::unique_ptr<IScreenFade> MakeScreenFade() override { return std::make_unique<SceneFade>(); }
};
SceneFadeMaker g_sceneFadeMaker;

// A window's fade: a scene fade from the installed maker, when there is one.
class WindowFade : public IWindowFade {
public:
    // The fade must not be null, since the methods use it without a test; WindowFadeMaker keeps
    // this rule by building a WindowFade only around a fade it really got.
    explicit WindowFade(std::unique_ptr<IScreenFade> fade) : m_fade(std::move(fade)) {}
    void Start(int32_t direction, uint32_t colour, uint32_t durationMs) override {
        // Windows give the direction as a number, where 1 means fade in and any other value fade
        // out; it is translated to the scenes' constants before it is passed on.
        m_fade->Start(direction == 1 ? FADE_IN : FADE_OUT, colour, durationMs);
    }
    void Update() override { m_fade->Update(); }
    bool IsFinished() override { return m_fade->IsFinished(); }

private:
    std::unique_ptr<IScreenFade> m_fade;
};

class WindowFadeMaker : public IWindowFadeMaker {
public:
    // The screen fade maker is looked up on each request, not stored, so a change of maker takes
    // effect with the next fade. The result is null when there is no maker or it makes nothing,
    // and callers must allow for that.
    std::unique_ptr<IWindowFade> MakeWindowFade() override {
        IScreenFadeMaker* maker = GetScreenFadeMaker();
        std::unique_ptr<IScreenFade> fade = maker ? maker->MakeScreenFade() : nullptr;
        return fade ? std::make_unique<WindowFade>(std::move(fade)) : nullptr;
    }
};
WindowFadeMaker g_windowFadeMaker;

}  // namespace

void InstallSceneHooks() {
    InstallSceneGlobals();
    // These three depend on no manager, so they are set directly rather than through a slot, and
    // nothing in this function clears them again.
    SetSceneMovies(&g_sceneMovies);
    SetScreenFadeMaker(&g_sceneFadeMaker);
    SetWindowFadeMaker(&g_windowFadeMaker);
    AddGlobalFactory(
        GlobalSlot::SoundMgr,
        [] {
            // Set without a test of the manager, because SceneMusic checks g_pSoundMgr on each
            // call.
            SetSceneMusic(&g_sceneMusic);
            return true;
        },
        [] { SetSceneMusic(nullptr); });
    // Added to the script manager's slot (made by the script layer's
    // factory, which must be installed before).
    AddGlobalFactory(
        GlobalSlot::ScriptMgr,
        [] {
            // If the manager is missing the hook stays unset, yet the factory still returns true,
            // so this addition does not itself report a failure.
            if (g_pScriptMgr) SetSceneScripts(&g_sceneScripts);
            return true;
        },
        [] { SetSceneScripts(nullptr); });
    // Added to the event manager's slot (made by the script layer's factory).
    AddGlobalFactory(
        GlobalSlot::EventMgr,
        [] {
            if (!g_pEventMgr) return true;
            // One object serves both the scenes and the sound manager, so the two pointers are set
            // together here and must be cleared together below.
            SetSceneEvents(&g_sceneEvents);
            SetSoundEvents(&g_sceneEvents);
            return true;
        },
        [] {
            SetSceneEvents(nullptr);
            SetSoundEvents(nullptr);
        });
    // Added to the effect manager's slot (made by the effects' factory,
    // which must be installed before).
    AddGlobalFactory(
        GlobalSlot::EffectPlayerMgr,
        [] {
            // The pointer tested is the effect player manager's alone; the particle and ambient
            // managers may still be missing, which SceneFieldEffects checks for on each call.
            if (g_pEffectPlayerMgr) SetSceneFieldEffects(&g_sceneFieldEffects);
            return true;
        },
        [] { SetSceneFieldEffects(nullptr); });
}
