/*
 * Shows a message made of two blocks of text beside the player's face and a picture of the pet.
 * SetText() breaks both texts into lines once, through BreakPetText(), and Draw() only paints the
 * stored lines. The two pictures are made at different times, the pet's in SetPetImage() and the
 * face's in Show(), and each of these methods then calls SetPosition() to put the new picture in
 * place.
 */
#include "windows/features/pet_message_box.h"

#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "platform/codepage.h"
#include "ui/button.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kPetMessageBoxImage[] = "Pet_Interface";
constexpr char kPetMessageBoxClose[] = "PET_MESSAGE_WIN_CLOSE_BUTTON";
constexpr uint8_t kPetMessageBoxFrameMotion = 3, kPetMessageBoxCloseFrame = 4, kPetMotion = 18,
                  kFaceMotion = 1, kFaceDirection = 14;

}  // namespace

// Breaks by bytes but steps by whole characters, so a double-byte character is not split. It does
// not look for word ends: with a limit of 8, "hello world" becomes "hello w" and "orld". Text
// beyond maxLines is dropped, and null text or a limit below 2 gives no lines.
std::vector<std::string> BreakPetText(const char* text, size_t limit, size_t maxLines) {
    std::vector<std::string> lines;
    if (!text || limit < 2) return lines;
    const char* start = text;
    const char* p = text;
    while (*p && lines.size() < maxLines) {
        const char* next = plat::CharNextA(p);
        const char* after = plat::CharNextA(next);
        const size_t withNext = size_t(after - start);
        // Looks one character ahead: the line ends before the character that would bring it to the
        // limit. With a limit of 5, "abcdefgh" gives "abcd" and "efgh".
        if (!*next || withNext >= limit) {
            lines.emplace_back(start, size_t(next - start));
            start = next;
            // Drops a single space at the break so that the next line does not start with it;
            // further spaces stay.
            if (*start == ' ') start = plat::CharNextA(start);
            p = start;
        } else {
            p = next;
        }
    }
    return lines;
}

CPetMessageBox::CPetMessageBox() {
    CPetMessageBox::Create();
}

CPetMessageBox::~CPetMessageBox() {
    CPetMessageBox::Release();
}

bool CPetMessageBox::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kPetMessageBoxImage);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, PET_MESSAGE_BOX_NAME, image, image == 0);
    ShowWindowPicture(*this, kPetMessageBoxFrameMotion, 2);
    SetKindId(0);
    m_close = MakeChildButton(kPetMessageBoxClose, this, image, kPetMessageBoxCloseFrame);
    m_face.reset();
    m_pet.reset();
    m_first.clear();
    m_second.clear();
    m_petAnimation = PET_NO_ANIMATION;
    CBaseWindow::Hide();
    return image != 0;
}

bool CPetMessageBox::Release() {
    m_face.reset();
    m_pet.reset();
    m_close = nullptr;
    return CBaseWindow::Release();
}

void CPetMessageBox::SetText(const char* first, const char* second) {
    m_first = BreakPetText(first, PET_FIRST_LINE_LIMIT, PET_FIRST_LINES);
    m_second = BreakPetText(second, PET_SECOND_LINE_LIMIT, PET_SECOND_LINES);
}

void CPetMessageBox::SetPetImage(uint16_t animation) {
    // The "no animation" value leaves the present picture as it is and does not clear it.
    if (animation == PET_NO_ANIMATION) return;
    m_petAnimation = animation;
    m_pet = MakeWindowImage(animation, kPetMotion, 2);
    // SetPosition() passes over a missing picture, so a new one has to be placed by calling it
    // again.
    CPetMessageBox::SetPosition(m_x, m_y);
}

bool CPetMessageBox::Show() {
    SetAllFlags(true);
    // The face is loaded once and then kept. If there is no player character yet, or its face id
    // is 0, the next Show() tries again.
    if (!m_face)
        if (auto* player = dynamic_cast<CPlayerChar*>(PlayerChar()))
            if (const uint16_t face = player->GetFaceAniId())
                m_face = MakeWindowImage(face, kFaceMotion, kFaceDirection);
    CPetMessageBox::SetPosition(m_x, m_y);
    return true;
}

bool CPetMessageBox::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (m_close) m_close->SetPosition(x + 273, y + 6);
    if (m_face) m_face->SetScreenPosition(x + 19, y + 33, 0);
    if (m_pet) m_pet->SetScreenPosition(x + 260, y + 105, 0);
    return true;
}

bool CPetMessageBox::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && control == m_close && button == 0 && control->IsInputOn() && IsClickOn(control, x, y)) {
        Hide();
        SetActive(false, false);
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CPetMessageBox::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    // Drawing the base window may destroy this one, so the members are used only after this test.
    if (!self) return true;
    // These offsets match those in SetPosition() and must be changed together with them.
    DrawFeatureImage(m_face.get(), m_x + 19, m_y + 33);
    DrawFeatureImage(m_pet.get(), m_x + 260, m_y + 105);
    if (!g_pTextRenderer || !g_pDirectDraw) return true;
    CSurfaceResource* target = g_pDirectDraw->GetRenderSurface();
    // Lines are 14 pixels apart, so the third line of this block sits at 32 + 28 = 60 below the
    // window's top.
    for (size_t i = 0; i < m_first.size(); ++i)
        if (!m_first[i].empty())
            g_pTextRenderer->DrawString(target, m_x + 83, m_y + 32 + 14 * int32_t(i), m_first[i].c_str(), 0,
                                        0, 0, true);
    for (size_t i = 0; i < m_second.size(); ++i)
        if (!m_second[i].empty())
            g_pTextRenderer->DrawString(target, m_x + 15, m_y + 86 + 14 * int32_t(i), m_second[i].c_str(), 0,
                                        0, 0, true);
    return true;
}
