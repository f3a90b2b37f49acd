/*
 * Joins the community windows to the animation, text and window manager objects. Pictures are
 * found by animation name, made once by their owner and then placed anew at each draw. Dialogs are
 * created on first use, and DispatchDialogClick matches a click to the action of its button. Most
 * global objects are checked for null before use.
 */
#include "windows/community/community_images.h"

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "graphics/direct_draw.h"
#include "graphics/text_layout.h"
#include "graphics/text_renderer.h"
#include "ui/base_window.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

std::unique_ptr<CAniObject> MakeCommunityImage(const char* animation, uint8_t motion, uint8_t direction) {
    return MakeWindowImage(FindAniByName(animation), motion, direction);
}

// The position is set at each draw, so one image can be shown at several points in turn.
void DrawCommunityImage(CAniObject* image, int32_t x, int32_t y) {
    if (!image) return;
    image->SetScreenPosition(x, y, 0);
    image->Draw();
}

void DrawCommunityText(int32_t x, int32_t y, const char* text, uint32_t colour, CTextRun* run) {
    if (!g_pTextRenderer || !g_pDirectDraw || !text || !text[0]) return;
    if (run)
        g_pTextRenderer->DrawString(*run, g_pDirectDraw->GetRenderSurface(), x, y, text, 0, colour,
                                    TEXT_STYLE_SHADOW, true);
    else
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x, y, text, 0, colour,
                                    TEXT_STYLE_SHADOW, true);
}

// A null image has no pictures, so a caller can test the result of MakeCommunityImage directly.
bool CommunityImageHas(CAniObject* image, uint8_t motion, uint8_t direction) {
    return image && !image->IsMotionMissing(motion, direction);
}

void ShowCommunityNotice(CBaseWindow* owner, const char* text) {
    if (CMessageBox* box = ShowOkBox(owner, text)) box->CentreOnScreen();
}

CBaseWindow* FindOrMakeCommunityWindow(const char* name) {
    if (!g_pWindowMgr) return nullptr;
    if (CBaseWindow* window = g_pWindowMgr->FindWindowByName(name)) return window;
    CBaseWindow* window = CreateRegisteredWindow(name);
    // A new window that the manager does not take has no owner, so it is deleted here.
    if (window && !g_pWindowMgr->AddChild(window)) {
        delete window;
        return nullptr;
    }
    return window;
}

// Covers both a missing character and a null name, so the result is never null.
const char* PlayerCharacterName() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    const char* name = player ? player->GetInfo(nullptr) : nullptr;
    return name ? name : "";
}

void MakeCommunityWindowPicture(CBaseWindow* window, const char* name, const char* image, uint8_t motion) {
    const uint32_t id = FindAniByName(image);
    window->CreateNamedWithAni(WINDOW_DRAG_TYPE, name, id, id == 0);
    // Without the animation there may be no picture object, so motion and direction are set only
    // when one exists.
    if (CAniObject* picture = window->GetAniObject()) {
        picture->SetMotion(motion);
        picture->SetDirection(2);
    }
}

// The control must not be null, since an unmatched click is passed on through it. An action whose
// control is null is skipped, so a caller may list a button that no longer exists.
bool DispatchDialogClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control,
                         std::initializer_list<DialogAction> actions) {
    if (button == 0 && IsClickOn(control, x, y))
        for (const DialogAction& action : actions)
            if (action.control && action.control == control) {
                action.run();
                // Returns right after the action, which may have closed the dialog, without
                // touching the control again.
                return false;
            }
    return control->OnControlEvent(button, x, y, nullptr);
}

CMessageBox* AskCommunityQuestion(CBaseWindow* owner, const char* text, CMsgPort* port, uint32_t kind) {
    // Checked before the box is made, so no box is left without an owner.
    if (!g_pWindowMgr) return nullptr;
    auto* box = new CMessageBox(text, true, true, false, 0);
    // OK and Cancel both answer to the same port, so the kind is what tells one question from
    // another there. It is set before the box is raised.
    box->SetKindId(kind);
    box->SetOkNotify(true, port, 0);
    box->SetCancelNotify(true, port, 0);
    box->SetHideOnAnswer(true);
    return RaiseMessageBox(owner, box);
}
