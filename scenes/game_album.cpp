// The game scene's album: framing a part of the field (mode 1), taking it
// (mode 2, one drawn frame) and editing it in the album edit window (mode 3,
// while only that window runs).
#include <algorithm>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/field_sound.h"
#include "core/input_mgr.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/surface_resource.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "platform/draw_device.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "scenes/game_scene.h"
#include "scenes/game_windows.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"

namespace {

// Walks the album through m_albumMode. StartAlbumCapture enters framing, where UpdateAlbumFraming
// moves the frame with the mouse and DrawAlbumFraming blacks out the rest of the screen. A left
// press in ProcessAlbumInput fixes the frame, and CaptureAlbumPicture hands the rendered pixels to
// the edit window, from which Escape either ends the album or starts framing again. The frame
// rectangle and the last mouse position are shared by these methods. The frame moves by the
// mouse's difference from that position, so both must agree when framing starts.
constexpr char kInterface[] = "Pet_Album_Interface";
constexpr char kWarningName[] = "Album_Warning_Message";
constexpr int kTexts = 10, kFirstLineRow = 4, kSecondLineRow = 5, kOptionRow = 6, kFullRow = 8;
constexpr uint16_t kCaptureSound = 96;
constexpr uint32_t kCaptureFadeMs = 500, kWhite = 0xFFFFFF, kBlackOut = 0xFF000000;
// Each size step: the frame grows or shrinks by this much, in proportion.
constexpr int32_t kStepWidth = 20, kStepHeight = 15;

// The album's images are directions of one animation. Null when the animation isn't found or can't
// be set, so each user of the result tests it first.
std::unique_ptr<CAniObject> AlbumImage(uint8_t direction) {
    const uint32_t id = FindAniByName(kInterface);
    if (id == 0) return nullptr;
    auto image = std::make_unique<CAniObject>();
    if (!image->SetAnimation(id)) return nullptr;
    image->SetMotion(0);
    image->SetDirection(direction);
    image->SetUnderlay(false);
    return image;
}

void DrawAt(CAniObject* image, int32_t x, int32_t y) {
    if (!image) return;
    image->SetScreenPosition(x, y, 0);
    image->Draw();
}

}  // namespace

// The caption is placed once here, for the screen width at this moment. The frame image gets its
// place on each draw, and the mark follows the frame from the first MoveAlbumFrameTo.
void CGameScene::CreateAlbumObjects() {
    m_albumMark = AlbumImage(2);
    m_albumFrame = AlbumImage(0);
    m_albumCaption = AlbumImage(14);
    if (m_albumMark) m_albumMark->SetScreenPosition(0, 25, 0);
    const bool narrow = GetDisplaySettings().screenWidth == 800;
    if (m_albumCaption) m_albumCaption->SetScreenPosition(narrow ? 677 : 866, narrow ? 536 : 686, 0);
    m_albumMarkShown = true;
}

// True only once framing has begun. On false the mode is left as it was, so a caller coming from
// mode 3 has to end the album itself.
bool CGameScene::StartAlbumCapture() {
    if (!m_albumFrame) return false;
    auto* view = dynamic_cast<IAlbumView*>(m_windows.Get(gamewin::kAlbumView));
    if (!view) return false;
    if (view->GetPictureCount() >= GAME_ALBUM_MAX_PICTURES) {
        const char* text = GetTableText(kTexts, kFullRow);
        // The warning is looked up by name and used again, so repeated tries with a full album
        // don't pile up boxes.
        auto* box =
            g_pWindowMgr ? dynamic_cast<CMessageBox*>(g_pWindowMgr->FindWindowByName(kWarningName)) : nullptr;
        if (!box && g_pWindowMgr) {
            box = new CMessageBox(text, true, false, true, 0);
            box->SetName(kWarningName);
            g_pWindowMgr->AddChild(box);
            box->CentreOnScreen();
        } else if (box) {
            box->SetOwner(nullptr);  // the field's now, whoever raised it before
            box->ClearText();
            box->AddText(text, kWhite);
            box->SetButtons(true, false, 0);
            box->Show();
        }
        if (box) box->SetActive(true, false);
        return false;
    }
    m_albumMode = 1;
    // The pointer starts in the middle of the frame: left 300 and width 200 give 400. The input
    // manager gets the same point, as UpdateAlbumFraming reads it from there; a different value
    // would make the frame jump on the first update.
    m_albumMouseX = m_albumLeft + m_albumWidth / 2;
    m_albumMouseY = m_albumTop + m_albumHeight / 2;
    if (g_pInputMgr) g_pInputMgr->SetMousePos(m_albumMouseX, m_albumMouseY);
    plat::SetCursorPos(m_albumMouseX, m_albumMouseY);
    ShowCursorObject(false);
    m_albumBlink = plat::timeGetTime();
    m_albumMarkShown = true;
    return true;
}

void CGameScene::UpdateAlbumFraming() {
    // Without an input manager the stored position is passed back, so the difference is zero and
    // the frame stays.
    MoveAlbumFrameTo(g_pInputMgr ? g_pInputMgr->m_mouseX : m_albumMouseX,
                     g_pInputMgr ? g_pInputMgr->m_mouseY : m_albumMouseY);
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps round to zero.
    if (now - m_albumBlink >= GAME_ALBUM_BLINK_MS) {
        m_albumMarkShown = !m_albumMarkShown;
        m_albumBlink = now;
    }
}

void CGameScene::MoveAlbumFrameTo(int32_t mouseX, int32_t mouseY) {
    const CDisplaySettings& screen = GetDisplaySettings();
    // However fast the mouse, the frame stays on the screen.
    m_albumLeft =
        std::clamp(m_albumLeft + mouseX - m_albumMouseX, 0, std::max(screen.screenWidth - m_albumWidth, 0));
    // The inner max keeps the upper bound from falling below 0, which std::clamp doesn't allow.
    m_albumTop =
        std::clamp(m_albumTop + mouseY - m_albumMouseY, 0, std::max(screen.screenHeight - m_albumHeight, 0));
    // Stored even when the frame was held at an edge. With the frame at left 0, moving the mouse
    // 50 left and 50 back leaves the frame at 50, no longer centred on the pointer.
    m_albumMouseX = mouseX;
    m_albumMouseY = mouseY;
    if (m_albumMark)
        m_albumMark->SetScreenPosition(m_albumLeft + m_albumWidth / 2, m_albumTop + m_albumHeight / 2, 0);
}

void CGameScene::ResizeAlbumFrame(int32_t steps) {
    const CDisplaySettings& screen = GetDisplaySettings();
    // The middle has to be taken before the size changes. One step up from 200x150 at left 300
    // gives 220x165; the middle stays 400, so left becomes 290, if no limit is met.
    const int32_t cx = m_albumLeft + m_albumWidth / 2, cy = m_albumTop + m_albumHeight / 2;
    m_albumWidth = std::clamp(m_albumWidth + steps * kStepWidth, GAME_ALBUM_FRAME_MIN,
                              std::min(GAME_ALBUM_FRAME_MAX_WIDTH, screen.screenWidth));
    m_albumHeight = std::clamp(m_albumHeight + steps * kStepHeight, GAME_ALBUM_FRAME_MIN,
                               std::min(GAME_ALBUM_FRAME_MAX_HEIGHT, screen.screenHeight));
    // Around the same middle, held on the screen.
    m_albumLeft = std::clamp(cx - m_albumWidth / 2, 0, std::max(screen.screenWidth - m_albumWidth, 0));
    m_albumTop = std::clamp(cy - m_albumHeight / 2, 0, std::max(screen.screenHeight - m_albumHeight, 0));
}

void CGameScene::DrawAlbumFraming() {
    const CDisplaySettings& screen = GetDisplaySettings();
    const int32_t w = screen.screenWidth, h = screen.screenHeight;
    const int32_t right = m_albumLeft + m_albumWidth, bottom = m_albumTop + m_albumHeight;
    // Four bands round the frame, without overlap: top and bottom span the whole width, the sides
    // only the frame's height. They go first, so that the mark, texts and frame lie over them.
    if (g_pDirect3D) {
        g_pDirect3D->FillRect(0, 0, w, m_albumTop, kBlackOut);
        g_pDirect3D->FillRect(0, m_albumTop, m_albumLeft, bottom, kBlackOut);
        g_pDirect3D->FillRect(right, m_albumTop, w, bottom, kBlackOut);
        g_pDirect3D->FillRect(0, bottom, w, h, kBlackOut);
    }
    if (m_albumMarkShown && m_albumMark) m_albumMark->Draw();
    if (g_pTextRenderer && g_pDirectDraw) {
        CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
        g_pTextRenderer->DrawString(surface, 10, h - 80, GetTableText(kTexts, kFirstLineRow), 0, kWhite, 2,
                                    true);
        g_pTextRenderer->DrawString(surface, 10, h - 60, GetTableText(kTexts, kSecondLineRow), 0, kWhite, 2,
                                    true);
        const std::string option =
            std::string(GetTableText(kTexts, kOptionRow)) + (m_albumOption ? "On" : "Off");
        g_pTextRenderer->DrawString(surface, 10, h - 20, option.c_str(), 0, kWhite, 2, true);
    }
    DrawAt(m_albumFrame.get(), m_albumLeft, m_albumTop);
    if (m_albumCaption) m_albumCaption->Draw();
}

// The pixels are handed over before the white fade starts and the edit window is shown, as neither
// belongs in the picture.
void CGameScene::CaptureAlbumPicture() {
    if (IFieldSound* sound = GetFieldSound()) sound->PlaySoundEffect(kCaptureSound, -1, -1, 1);
    CBaseWindow* edit = m_windows.Get(gamewin::kAlbumEdit);
    CSurfaceResource* surface = g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
    if (auto* view = dynamic_cast<IAlbumEditView*>(edit); view && surface && surface->Surface())
        view->OpenCapturedPicture(surface->Surface()->Pixels(), m_albumLeft, m_albumTop, m_albumWidth,
                                  m_albumHeight);
    m_fade.Start(FADE_IN, kCaptureFadeMs, kWhite);
    if (edit) {
        if (g_pWindowMgr) g_pWindowMgr->BringToFront(edit);
        edit->Show();
    }
    ShowCursorObject(true);
    // Mode 3 is left through the edit window, so without one the album ends at once.
    m_albumMode = edit ? 3 : 0;
}

bool CGameScene::ProcessAlbumInput() {
    CInputMgr* input = g_pInputMgr;
    if (!input || !IsWorldReady() || !m_pPlayer) return true;
    CBaseWindow* edit = m_windows.Get(gamewin::kAlbumEdit);
    // The edit window has its turn before the queue is walked, so the loop below sees only the
    // events it left.
    if (m_albumMode == 3 && g_pWindowMgr) {
        g_pWindowMgr->HandleMouseButtons();
        if (edit) edit->ProcessInput();
    }
    // The count bounds the loop to the events waiting now.
    int32_t remaining = input->GetEventCount();
    CInputEvent* event = input->GetFirstEvent();
    while (event && remaining-- > 0) {
        bool consume = false;
        if (event->m_kind == INPUT_KEY) {
            // The mode is tested anew for each event, so a change applies to the rest of the queue
            // at once. After a left press has set mode 2, no branch matches and the later events
            // stay queued.
            const uint32_t key = event->m_code;
            if (m_albumMode == 1 && key == plat::VK_BACK) {
                m_albumOption = !m_albumOption;
                consume = true;
            } else if (m_albumMode == 1 && key == plat::VK_ESCAPE) {
                m_albumMode = 0;
                ShowCursorObject(true);
                consume = true;
            } else if (m_albumMode == 3 && key == plat::VK_ESCAPE) {
                // Escape is consumed even while the page is busy, but then does nothing.
                auto* page = dynamic_cast<IAlbumEditView*>(edit);
                if (page && page->IsIdle()) {
                    // Asked before the window is hidden. A named picture ends the album; an
                    // unnamed one goes back to framing, or ends it too when StartAlbumCapture
                    // refuses, as with a full album.
                    const bool finished = page->HasPictureName();
                    edit->Hide();
                    if (finished) {
                        m_albumMode = 0;
                        ShowCursorObject(true);
                    } else if (!StartAlbumCapture()) {
                        m_albumMode = 0;
                        ShowCursorObject(true);
                    }
                }
                consume = true;
            } else if (m_albumMode == 1 && (key == plat::VK_PRIOR || key == plat::VK_NEXT)) {
                ResizeAlbumFrame(key == plat::VK_PRIOR ? 1 : -1);
                consume = true;
            }
        } else if (event->m_kind == INPUT_MOUSE && m_albumMode == 1) {
            if (event->m_code == MOUSE_WHEEL) {
                // Only the sign counts: one step for each wheel event, however large its value.
                ResizeAlbumFrame(event->m_value > 0 ? 1 : -1);
                consume = true;
            } else if (event->m_code == MOUSE_LDOWN) {
                // The picture is the frame where the press lands: the
                // pointer may have come there since the frame last followed it.
                MoveAlbumFrameTo(event->m_x, event->m_y);
                // Only the mode changes here; the picture is taken later by CaptureAlbumPicture,
                // from the render surface.
                m_albumMode = 2;
                consume = true;
            }
        }
        // RemoveEvent gives the event to go on with, so a removed one is never touched again.
        // Events not consumed stay in the queue.
        event = consume ? input->RemoveEvent(event) : input->GetNextEvent(event);
    }
    return true;
}
