/*
 * Helpers that feature windows share for pictures, texts, lists and message boxes. They keep no
 * state of their own: a window passes in what it owns and gets back an image to keep, a borrowed
 * control or a finished line of text. Missing pictures, controls and services are tolerated by
 * drawing nothing or returning null, so callers need few checks of their own.
 */
#include "windows/features/feature_parts.h"

#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "graphics/direct_draw.h"
#include "graphics/text_layout.h"
#include "graphics/text_renderer.h"
#include "ui/base_window.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

void ShowWindowPicture(CBaseWindow& window, uint8_t motion, uint8_t direction) {
    if (CAniObject* picture = window.GetAniObject()) {
        picture->SetMotion(motion);
        picture->SetDirection(direction);
        picture->SetUnderlay(false);
    }
}

CBaseWindow* FindChildControl(const CBaseWindow& window, const char* name) {
    const CBaseWindow::ChildList* children = window.Children();
    if (!children || !name) return nullptr;
    for (auto* n = children->First(); n != children->End(); n = n->m_pNext)
        if (n->m_pData && std::strcmp(n->m_pData->GetName(), name) == 0) return n->m_pData;
    return nullptr;
}

// A control that is not a scroll bar takes every move. For a bar, a pressed button number of 0 or
// more on the bar itself, its thumb or either arrow counts as a press begun there.
bool ScrollBarTakesMove(CBaseWindow* control) {
    auto* bar = dynamic_cast<CScrollBar*>(control);
    if (!bar) return true;
    if (bar->GetPressedButton() >= 0) return true;
    for (CButton* part : {bar->GetThumb(), bar->GetFirstArrow(), bar->GetSecondArrow()})
        if (part && part->GetPressedButton() >= 0) return true;
    return false;
}

// Lengths are bytes, not characters. With a room of 16, a hovered name of 20 bytes comes back
// whole, while one of exactly 16 still takes the cutting path. The cut name must fit the 256-byte
// buffer.
ItemNameLine MakeItemNameLine(const char* name, int room, const std::string& suffix, bool hovered) {
    if (!name) name = "";
    if (hovered && int(std::strlen(name)) > room) return {name + suffix, true};
    char cut[256];
    TruncateWithEllipsis(name, room, cut);
    return {cut + suffix, false};
}

CMessageBox* ShowFeatureOkBox(CBaseWindow* owner, const char* text) {
    if (!g_pWindowMgr) return nullptr;
    auto* box = new CMessageBox(text, true, false, false, 0);
    // OK by the mouse puts the notice away as Enter does.
    box->SetHideOnAnswer(true);
    return RaiseMessageBox(owner, box);
}

std::unique_ptr<CAniObject> MakeFeatureImage(const char* animation, uint8_t motion, uint8_t direction) {
    const uint32_t id = FindAniByName(animation);
    // Id 0 means no such animation. A failure in SetAnimation also gives null, and the half-made
    // image is freed by its unique_ptr.
    if (id == 0) return nullptr;
    auto image = std::make_unique<CAniObject>();
    if (!image->SetAnimation(id)) return nullptr;
    image->SetMotion(motion);
    image->SetDirection(direction);
    image->SetUnderlay(false);
    return image;
}

void DrawFeatureImage(CAniObject* image, int32_t x, int32_t y) {
    if (!image) return;
    image->SetScreenPosition(x, y, 0);
    image->Draw();
}

void DrawFeatureText(int32_t x, int32_t y, const char* text, uint32_t colour) {
    if (g_pTextRenderer && g_pDirectDraw && text && text[0])
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x, y, text, 0, colour,
                                    TEXT_STYLE_SHADOW, true);
}
