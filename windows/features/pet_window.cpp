/*
 * A window for the player's pet with eight pages, where page 0 is a small folded bar and page 7
 * shows an evolution. Server records arrive at the port; ProcessMessages passes them to setters
 * that fill m_pet, the offered skills and the cached icons and texts, and Draw and the hit tests
 * work from that state. Pages are turned through SetPage, which also moves the window, puts away
 * what belongs to the page left behind and chooses the buttons. Feeding and learning share one
 * question box, so m_asking, m_held and m_chosenSkill must agree on what an answer is about.
 */
#include "windows/features/pet_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/message.h"
#include "data/char_resource_mgr.h"
#include "data/data_table.h"
#include "data/item_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "windows/features/pet_message_box.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_services.h"

namespace {

constexpr char kPetImage[] = "Pet_Interface";
constexpr int kPetTexts = 14;
// Rows of the text table kPetTexts: the feeding question, the learning question, the next skill's
// label, the two pop-up entries, the two texts of page 6, the hint over the pet's picture, and the
// notice that there is no second skill.
constexpr int kAskRow = 526, kLearnRow = 531, kNextSkillRow = 532, kPopupRows[2] = {523, 530},
              kPreviewRows[2] = {600, 601}, kPictureRow = 737, kNoSecondRow = 744;
// Description lines are shorter than 29 bytes, so at most 28, and six of them fit. The running
// text on page 2 shows up to 16 bytes at a time.
constexpr size_t kDescriptionLimit = 29, kDescriptionLines = 6, kMarqueeBytes = 16;
constexpr uint32_t kBlinkMs = 500, kMarqueeMs = 500;
// The bar's y, the second value for a screen 800 wide. SetPage still clamps it to the screen.
constexpr int32_t kPetBarY = 645, kSmallBarY = 485;

// The frame (motion, direction) of each page; page 0's motion is 5 on an 800-wide screen.
constexpr uint8_t kPageMotion[PET_PAGES] = {6, 0, 0, 0, 0, 1, 0, 0};
// Pages 1 and 7 share the frame (0, 2), and pages 3 and 4 share (0, 14); only their buttons and
// drawn contents tell them apart.
constexpr uint8_t kPageDirection[PET_PAGES] = {2, 2, 0, 14, 14, 12, 10, 2};

struct ButtonLook {
    const char* name;
    uint8_t frame;
};
// The order must follow the BUTTON_ numbers: Create makes button i from entry i, and the click
// handler turns a control back into that index. Several entries have the same name, so a button
// can't be found by name alone.
constexpr ButtonLook kPetButtons[CPetWindow::BUTTON_COUNT] = {
    {"PETWIN_CLOSE_BUTTON", 1},    {"PETWIN_EVOLVE_BUTTON", 2}, {"PETWIN_BACK_BUTTON", 9},
    {"PETWIN_CONFIRM_BUTTON", 10}, {"PETWIN_LEFT_BUTTON", 11},  {"PETWIN_RIGHT_BUTTON", 12},
    {"PETWIN_RIGHT_BUTTON", 18},   {"PETWIN_RIGHT_BUTTON", 13}, {"PETWIN_RIGHT_BUTTON", 14},
    {"PETWIN_RIGHT_BUTTON", 15},   {"PETWIN_RIGHT_BUTTON", 16}, {"PETWIN_RIGHT_BUTTON", 17},
};
// Directions given to the previewed pet, indexed from BUTTON_TURN: the second turn button, for
// instance, sets direction 14.
constexpr uint8_t kTurnDirections[5] = {0, 14, 10, 8, 4};

// Where things sit on the pages (from the window's top left).
constexpr int32_t kPetCloseX = 352, kPetCloseY = 6, kEvolveX = 300, kEvolveY = 80;
// OnPetPicture counts both edges as inside, so the area is 136 by 135 pixels. It takes food drops
// and talking clicks, and shows the hint.
constexpr int32_t kPictureLeft = 22, kPictureRight = 157, kPictureTop = 47, kPictureBottom = 181;
// Five edges bound four tabs. A tab owns its left edge but not its right one, so offset 228
// belongs to the second tab.
constexpr int32_t kTabTop = 33, kTabBottom = 50, kTabEdges[5] = {184, 228, 273, 318, 363};
constexpr int32_t kPetNameLeft = 233, kPetNameRight = 353, kPetNameTop = 64, kPetNameBottom = 74,
                  kPetNameCentre = 293;
constexpr int32_t kStageX = 236, kStageY = 84;
constexpr int32_t kGaugeX = 236, kGaugeY[3] = {108, 132, 156}, kGaugeTextX = 236;
constexpr int32_t kItemsX = 207, kItemsY = 201, kItemPitch = 30;
constexpr int32_t kSkillX = 190, kSkillY = 58, kSkillPitch = 26, kSkillSize = 24;
// Draw takes 32 off kDetailTextX, so the description starts at 190, in line with the skill icon.
constexpr int32_t kDetailTextX = 222, kPetDescriptionY = 92;
constexpr int32_t kStepY = 196, kConfirmX = 300, kLeftX = 196, kRightX = 262, kCountX = 226;
constexpr int32_t kTurnX = 196, kTurnY = 150, kTurnPitch = 30, kPetAskX = 196, kPetAskY = 190;
constexpr int32_t kPreviewTextX = 190, kPreviewTextY = 60, kPreviewSecondY = 100;
constexpr int32_t kPreviewX = 90, kPreviewY = 165;
constexpr int32_t kEvolutionX = 90, kEvolutionY = 165;
constexpr int32_t kItemIconSize = 24;
// The page's row has room for this many of the pet's items.
constexpr size_t kShownItems = 5;
constexpr int32_t kPetBarWidth = 160, kPetBarHeight = 115, kPageWidth = 380, kPageHeight = 230;

// The pop-up's size without its picture.
constexpr int32_t kPopupWidth = 90, kPopupHeight = 40;

int32_t PetWidthOf(CAniObject* image, int32_t otherwise) {
    return image ? image->GetWidth() : otherwise;
}

int32_t PetHeightOf(CAniObject* image, int32_t otherwise) {
    return image ? image->GetHeight() : otherwise;
}

CSurfaceResource* RenderSurface() {
    return g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
}

// Draws nothing without a renderer or for null or empty text, so callers may pass table texts
// unchecked.
void PlainText(int32_t x, int32_t y, const char* text, uint32_t colour) {
    if (g_pTextRenderer && text && text[0])
        g_pTextRenderer->DrawString(RenderSurface(), x, y, text, 0, colour, 0, true);
}

void PetPlaySound(uint16_t effect) {
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(effect, -1, -1, 0);
}

// Reads the leading decimal digits and ignores what follows: "1203x" gives 1203. Null, or text
// without a number, gives 0.
uint32_t KindOf(const char* text) {
    return text ? uint32_t(std::strtoul(text, nullptr, 10)) : 0;
}

int32_t SkillRow(uint32_t skillId) {
    return SkillIdToRow(skillId);
}

// The references start at 0, so a lookup that fills in nothing gives no icon. The result may be
// null, and the drawing code has to accept that.
std::unique_ptr<CAniObject> SkillIcon(uint32_t skillId) {
    if (!g_pSkillTableMgr || skillId == 0) return nullptr;
    uint16_t animation = 0, motion = 0;
    uint8_t direction = 0;
    g_pSkillTableMgr->GetResourceRef12(SkillRow(skillId), &animation, &motion, &direction);
    return animation ? MakeWindowImage(animation, uint8_t(motion), direction) : nullptr;
}

// Never null: a missing table or name becomes an empty string, which PlainText then skips.
const char* SkillName(uint32_t skillId) {
    const char* name = g_pSkillTableMgr ? g_pSkillTableMgr->GetName(SkillRow(skillId)) : nullptr;
    return name ? name : "";
}

// A maximum the server sends as 0 is kept as the value + 1, so that the
// gauge and its text never divide by zero and stay below full; at the
// type's top, where + 1 would wrap, the 0 stays (an empty gauge).
template <typename T>
T MaximumOrAbove(T value, T maximum) {
    // For example, an experience of 40 with a next of 0 is kept as 41, and the gauge reads 97.6%.
    // A 16-bit value of 65535 keeps the maximum 0. Either way value and maximum differ, so a next
    // sent as 0 can't satisfy PetCanEvolve.
    return maximum == 0 && value < std::numeric_limits<T>::max() ? T(value + 1) : maximum;
}

// The icons of a list, rebuilt only where the id at that place changed.
template <size_t N>
void RebuildIcons(std::unique_ptr<CAniObject> (&icons)[N], const std::vector<uint32_t>& had,
                  const std::vector<uint32_t>& now) {
    for (size_t i = 0; i < N; ++i) {
        // A place past the end of a list counts as id 0. Going from {7, 9} to {7, 4, 2} keeps the
        // first icon, remakes the second and adds the third. Ids beyond N get no icon.
        const uint32_t before = i < had.size() ? had[i] : 0, after = i < now.size() ? now[i] : 0;
        // The second condition tries again for an unchanged id whose icon couldn't be made before.
        if (before != after || (after != 0 && !icons[i])) icons[i] = after ? SkillIcon(after) : nullptr;
    }
}

}  // namespace

// The cut goes through DbcsPrefixLength instead of a plain byte count, so a double-byte character
// at the limit is left out whole. Null gives an empty name.
std::string CutPetName(const char* name) {
    if (!name) return {};
    const std::string_view text(name);
    return std::string(text.substr(0, plat::DbcsPrefixLength(text, PET_NAME_BYTES)));
}

// Clamped because the server's value may exceed its maximum: 12000 of 10000 gives 1.0, and the
// gauge's clip never grows wider than its picture.
double PetGaugeRatio(uint32_t value, uint32_t maximum) {
    if (maximum == 0) return 0.0;
    return std::clamp(double(value) / double(maximum), 0.0, 1.0);
}

// Each band includes its upper bound: 3000 gives 0, 3001 gives 1, and 9001 or more gives 4. The
// result is a row of the talk table that TalkToPet reads.
int32_t PetTalkEntry(uint32_t intimacy) {
    if (intimacy <= 3000) return 0;
    if (intimacy <= 5000) return 1;
    if (intimacy <= 7000) return 2;
    if (intimacy <= 9000) return 3;
    return 4;
}

// Experience must equal next exactly, and one skill must have been learned for each stage. A pet
// at stage 2 with two learned skills, intimacy 8000 and experience 500 of 500 qualifies; with one
// skill or at stage 4 it doesn't.
bool PetCanEvolve(const PetRecord& pet) {
    return pet.experience != 0 && pet.experience == pet.next && pet.intimacy >= 8000 &&
           pet.learned.size() == pet.stage && pet.stage < 4;
}

// The qualified call says plainly that this class's Create runs: an override in a derived class
// isn't reachable from a constructor.
CPetWindow::CPetWindow() {
    CPetWindow::Create();
}

CPetWindow::~CPetWindow() {
    CPetWindow::Release();
}

// Builds the window and its children, leaves it folded and hidden, and asks the server for the
// pet. It appears later, when SetPetInfo brings a pet and the option allows it.
bool CPetWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kPetImage);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, PET_WINDOW_NAME, image, image == 0);
    SetKindId(0);
    m_noImageDraw = 1;
    m_doubleClickAsClick = 0;
    m_pickable = 1;  // food is dropped on it
    for (int32_t i = 0; i < BUTTON_COUNT; ++i)
        m_buttons[i] = MakeChildButton(kPetButtons[i].name, this, image, kPetButtons[i].frame);
    // The order is experience, intimacy, value; m_gaugeText, kGaugeY and the ratios in Draw use
    // the same indices.
    for (int32_t i = 0; i < 3; ++i)
        m_gauges[i] = MakeFeatureImage(kPetImage, 8, i == 0 ? 2 : (i == 1 ? 0 : 14));
    m_popupImage = MakeFeatureImage(kPetImage, 7, 2);
    m_popupHighlight = MakeFeatureImage(kPetImage, 7, 0);
    m_stripImage = MakeFeatureImage(kPetImage, 0, 12);
    m_nameEdit = new CEditBox;
    m_nameEdit->Create();
    m_nameEdit->SetName(PET_NAME_EDIT_BOX);
    m_nameEdit->SetKindId(0);
    m_nameEdit->SetTextColor(kWhite);
    m_nameEdit->SetMaxLength(uint32_t(PET_NAME_BYTES));
    // Its keys come here first: Enter and Escape end the naming.
    m_nameEdit->m_forwardToParent = 1;
    m_nameEdit->CBaseWindow::Hide();
    AddChild(m_nameEdit);
    m_talk = std::make_unique<CDataTable>();
    // Without the table m_talk stays null; TalkRecords then returns null, and the pet has neither
    // sounds nor words.
    if (!m_talk->LoadDataTable(PET_TALK_TABLE)) m_talk.reset();
    m_question = new CMessageBox(nullptr, true, true, false, 0);
    // Both buttons answer into this window's port with the question's kind, so ProcessMessages
    // handles OK and Cancel in one place. AskQuestion sets the kind again for each question.
    m_question->SetOkNotify(true, GetPort(), PET_FEED_QUESTION);
    m_question->SetCancelNotify(true, GetPort(), PET_FEED_QUESTION);
    m_question->Hide();
    AddChild(m_question);
    m_message = new CPetMessageBox;
    m_message->Hide();
    AddChild(m_message);
    // An empty record has no kind to match, so the first real pet counts as a change of kind and
    // gets its preview built.
    m_pet = PetRecord{};
    m_offered.clear();
    m_selected = 0;
    m_chosenSkill = 0;
    m_hovered = -1;
    m_page = 0;
    // Comes after the children are made, because it places them and hides the buttons.
    SetPage(0);
    // The answer comes through the port, so m_pet is still empty when Create returns.
    GameSession().SendPetInfoRequest();
    CBaseWindow::Hide();
    return true;
}

// The held item is let go first, so its icon is enabled again before the window goes. The owned
// pictures and tables follow, and the base class comes last.
bool CPetWindow::Release() {
    ReleaseHeld();
    m_evolution.reset();
    m_talk.reset();
    m_preview.reset();
    for (auto& g : m_gauges) g.reset();
    m_popupImage.reset();
    m_popupHighlight.reset();
    m_stripImage.reset();
    for (auto& i : m_learnedIcons) i.reset();
    for (auto& i : m_offeredIcons) i.reset();
    m_secondIcon.reset();
    // The buttons, like the name box and the two message boxes, are child windows: only the
    // pointers are dropped here, nothing is deleted through them.
    for (CButton*& b : m_buttons) b = nullptr;
    m_nameEdit = nullptr;
    m_question = nullptr;
    m_message = nullptr;
    return CBaseWindow::Release();
}

CButton* CPetWindow::GetButton(int32_t which) const {
    return which >= 0 && which < BUTTON_COUNT ? m_buttons[which] : nullptr;
}

CItemIcon* CPetWindow::GetHeldItem() const {
    return m_held.GetAs<CItemIcon>();
}

// ---- Pages ----

bool CPetWindow::Show() {
    // With neither a pet nor an evolution there is nothing to show. The result is still true, so
    // it doesn't tell whether the window appeared.
    if (!HasPet() && !m_evolution) return true;
    SetAllFlags(true);
    // Turning to the current page again refreshes the frame, the place on the screen and the
    // buttons.
    SetPage(m_page);
    return true;
}

// The option is set before Show. If the pet's record hasn't come yet, Show does nothing, and
// SetPetInfo shows the window later because of the option.
void CPetWindow::ShowAfterHatch() {
    g_options.SetByte(OPT_PET_WINDOW_SHOWN, 1);
    Show();
}

// Turns to a page, and is also called for the page already shown, to refresh it. A number out of
// range changes nothing. The order matters: the old height is read before the frame changes, and
// the new position is worked out from the new frame.
void CPetWindow::SetPage(int32_t page) {
    if (page < 0 || page >= PET_PAGES) return;
    const int32_t oldHeight = ImageHeight();
    const int32_t oldPage = m_page;
    m_page = page;
    if (CAniObject* picture = GetAniObject()) {
        const CDisplaySettings& screen = GetDisplaySettings();
        const uint8_t motion = page == 0 && screen.screenWidth == 800 ? 5 : kPageMotion[page];
        picture->SetMotion(motion);
        picture->SetDirection(kPageDirection[page]);
        picture->SetUnderlay(false);
    }
    const CDisplaySettings& screen = GetDisplaySettings();
    int32_t x = m_x, y = m_y;
    if (page == 0) {
        // The bar has a fixed place at the screen's left, wherever the page stood before.
        x = 0;
        y = screen.screenWidth == 800 ? kSmallBarY : kPetBarY;
        // TalkToPet counts down before it tests, so a 1 makes the first click after folding and
        // reopening bring both a sound and words.
        m_soundCounter = m_talkCounter = 1;
        m_popupOpen = false;
    } else {
        // Keeps the bottom edge in place when heights differ. A bar 115 high at y 645 that opens
        // to a page 230 high moves to 645 + 115 - 230 = 530, and the bottom stays at 760.
        y += oldHeight - ImageHeight();
    }
    // A question asked on a page goes when the window folds to the bar or
    // the server turns it to the evolution, and the learning question when
    // the player leaves the skill it asked about: answered later, it would
    // feed during the evolution or jump back to the skills.
    if (page == 0 || page == 7 || (m_asking == PET_LEARN_QUESTION && page != oldPage)) PutQuestionAway();
    // The name box is page 1's: another page (the evolution the server
    // starts too) takes it away with the keyboard.
    if (page != 1) HideNameBox();
    // The maximum with 0 is taken last, so a window larger than the screen keeps its top left
    // corner visible.
    x = std::max(0, std::min(x, screen.screenWidth - ImageWidth()));
    y = std::max(0, std::min(y, screen.screenHeight - ImageHeight()));
    CPetWindow::SetPosition(x, y);
    // Opening page 1 or page 7 counts as having seen the warning. The frame's direction was
    // already set above, so it doesn't stay on the wrong half of the blink.
    if (page == 1 || page == 7) m_blink = false;
    ShowPageControls();
    // The list shown at first is the one from before; the reply reaches SetSkillChoices later.
    if (page == 2) GameSession().SendPetSkillListRequest();
}

// Hides all the buttons and then shows those of the page, so a button left over from the page
// before can't stay.
void CPetWindow::ShowPageControls() {
    for (CButton* b : m_buttons) ShowControl(b, false);
    if (m_page == 0) return;
    ShowControl(m_buttons[BUTTON_CLOSE], true);
    switch (m_page) {
        case 3:
            for (int32_t b : {BUTTON_CONFIRM, BUTTON_LEFT, BUTTON_RIGHT}) ShowControl(m_buttons[b], true);
            break;
        case 4:
            ShowControl(m_buttons[BUTTON_BACK], true);
            break;
        case 6: {
            ShowControl(m_buttons[BUTTON_ASK], true);
            // The button's picture follows the option: frame 18 while feeding asks first, 19 while
            // it doesn't. The click handler uses the same pair.
            if (m_buttons[BUTTON_ASK])
                m_buttons[BUTTON_ASK]->LoadImage(FindAniByName(kPetImage),
                                                 g_options.GetByte(OPT_PET_ASK_FEED) ? 18 : 19);
            for (int32_t i = 0; i < 5; ++i) ShowControl(m_buttons[BUTTON_TURN + i], true);
            break;
        }
        default:
            break;
    }
    // Has to come after the loop above, which hid the evolve button with the others.
    ApplyEvolveRule();
}

// Run on page changes and after both kinds of pet record, since either can change the answer. The
// button stays away on the bar and during an evolution.
void CPetWindow::ApplyEvolveRule() {
    ShowControl(m_buttons[BUTTON_EVOLVE], m_page != 0 && m_page != 7 && PetCanEvolve(m_pet));
}

// Children are placed in screen coordinates, so they must be placed again whenever the window
// moves; SetPosition does that.
void CPetWindow::PlaceControls() {
    const int32_t x = m_x, y = m_y;
    auto place = [&](int32_t which, int32_t dx, int32_t dy) {
        if (CButton* b = GetButton(which)) b->SetPosition(x + dx, y + dy);
    };
    place(BUTTON_CLOSE, kPetCloseX, kPetCloseY);
    place(BUTTON_EVOLVE, kEvolveX, kEvolveY);
    // Back and Confirm share one spot. That works because page 4 shows only the first and page 3
    // only the second.
    place(BUTTON_BACK, kConfirmX, kStepY);
    place(BUTTON_CONFIRM, kConfirmX, kStepY);
    place(BUTTON_LEFT, kLeftX, kStepY);
    place(BUTTON_RIGHT, kRightX, kStepY);
    place(BUTTON_ASK, kPetAskX, kPetAskY);
    for (int32_t i = 0; i < 5; ++i) place(BUTTON_TURN + i, kTurnX + kTurnPitch * i, kTurnY);
    if (m_nameEdit) {
        m_nameEdit->SetPosition(x + kPetNameLeft, y + kPetNameTop);
        m_nameEdit->SetInputRect(true, x + kPetNameLeft, y + kPetNameTop, x + kPetNameRight,
                                 y + kPetNameBottom);
    }
}

bool CPetWindow::UpdateRect() {
    if (GetAniObject() && GetAniObject()->HasMotion()) return CBaseWindow::UpdateRect();
    const int32_t w = m_page == 0 ? kPetBarWidth : kPageWidth, h = m_page == 0 ? kPetBarHeight : kPageHeight;
    // The right and bottom edges are inclusive, hence the - 1: a page at x 0 reaches to 379.
    m_rect = WindowRect{m_x, m_y, m_x + w - 1, m_y + h - 1};
    return true;
}

bool CPetWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

// ---- The server's records ----

void CPetWindow::SetPetInfo(const char* kindText, const char* name, uint32_t stage, uint32_t experience,
                            uint32_t next, uint16_t intimacy, uint16_t value, uint16_t maximum,
                            uint32_t appearance, const std::vector<uint32_t>& items,
                            const std::vector<uint32_t>& learned, const std::vector<uint32_t>& second) {
    // From here to the assignments below, m_pet still holds the old record. The comparisons that
    // decide which icons and preview to rebuild depend on that order.
    const uint32_t kind = KindOf(kindText);
    RebuildIcons(m_learnedIcons, m_pet.learned, learned);
    const uint32_t secondBefore = m_pet.second.empty() ? 0 : m_pet.second[0];
    const uint32_t secondNow = second.empty() ? 0 : second[0];
    if (secondBefore != secondNow || (secondNow && !m_secondIcon))
        m_secondIcon = secondNow ? SkillIcon(secondNow) : nullptr;
    // Remembered now because the next line overwrites the old kind, while the preview is rebuilt
    // further down.
    const bool kindChanged = kind != m_pet.kind;
    m_pet.kind = kind;
    m_pet.name = CutPetName(name);
    m_pet.stage = stage;
    m_pet.experience = experience;
    m_pet.next = MaximumOrAbove(experience, next);
    m_pet.intimacy = intimacy;
    m_pet.value = value;
    m_pet.maximum = MaximumOrAbove(value, maximum);
    m_pet.appearance = appearance;
    m_pet.items = items;
    m_pet.learned = learned;
    m_pet.second = second;
    if (kindChanged) {
        const uint16_t number =
            g_pCharResourceMgr ? g_pCharResourceMgr->GetResourceNumber(kind, CHAR_KIND_PET) : 0;
        // An unknown kind (no animation) is not a pet either.
        if (number == PET_NO_ANIMATION || number == 0 || kind < PET_KIND_FIRST) {
            // This class's Hide also drops an open question, a held item and the name box, none of
            // which make sense without a pet.
            m_preview.reset();
            Hide();
        } else {
            m_preview = std::make_unique<CPetChar>();
            if (!m_preview->SetupPreview(kind)) m_preview.reset();
            // The message box shows the same pet, so its picture changes with the kind and not
            // with every record.
            if (m_message) m_message->SetPetImage(number);
        }
    }
    if (m_preview) {
        // The appearance packs eight colours of 3 bits, the lowest bits first. An appearance of 26
        // gives colour 0 the value 2 and colour 1 the value 3. This runs for every record, since
        // colours can change while the kind stays.
        for (int32_t c = 0; c < 8; ++c) m_preview->m_colours[c] = uint8_t((appearance >> (3 * c)) & 7);
        if (CAniObject* ani = m_preview->GetAniObject()) {
            ani->SetMotion(0);
            ani->Play(true);
        }
    }
    RebuildGauges();
    CPetWindow::SetPosition(m_x, m_y);
    // A window the player closed from the pop-up has the option at 0, so a new record doesn't
    // bring it back.
    if (!IsDrawOn() && g_options.GetByte(OPT_PET_WINDOW_SHOWN) && HasPet()) Show();
    ApplyEvolveRule();
    // A full record ends the evolution. The picture goes first, and a window on page 7 turns to
    // page 1 to show the new pet.
    if (m_evolution) {
        m_evolution.reset();
        if (m_page == 7) SetPage(1);
    }
}

// The short record: it leaves kind, name, items and skills as they are, so no icon or preview is
// rebuilt. The gauge texts and the evolve button depend on these numbers and are refreshed.
void CPetWindow::SetPetStats(uint32_t stage, uint32_t experience, uint32_t next, uint16_t intimacy,
                             uint16_t value, uint16_t maximum) {
    m_pet.stage = stage;
    m_pet.experience = experience;
    m_pet.next = MaximumOrAbove(experience, next);
    m_pet.intimacy = intimacy;
    m_pet.value = value;
    m_pet.maximum = MaximumOrAbove(value, maximum);
    RebuildGauges();
    ApplyEvolveRule();
}

// The texts are made when a record comes and then reused each frame by Draw and the tooltips. A
// change to the numbers in m_pet must be followed by this call.
void CPetWindow::RebuildGauges() {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%%", PetGaugeRatio(m_pet.experience, m_pet.next) * 100.0);
    m_gaugeText[0] = text;
    // Intimacy is out of 10000, so dividing by 100 gives whole percent, rounded down: 8050 shows
    // as 80%.
    std::snprintf(text, sizeof text, "%d%%", int32_t(m_pet.intimacy / 100));
    m_gaugeText[1] = text;
    std::snprintf(text, sizeof text, "%d/%d", int32_t(m_pet.value), int32_t(m_pet.maximum));
    m_gaugeText[2] = text;
}

void CPetWindow::SetSkillChoices(const std::vector<uint32_t>& ids) {
    // Read before m_offered is replaced, because SelectedSkill looks the index up in the current
    // list.
    const uint32_t shown = SelectedSkill();
    RebuildIcons(m_offeredIcons, m_offered, ids);
    m_offered = ids;
    if (m_page != 3) return;
    // The page stays on the skill it showed when the new list still offers it.
    const auto found = std::find(m_offered.begin(), m_offered.end(), shown);
    const int32_t selected = found != m_offered.end() ? int32_t(found - m_offered.begin()) : 0;
    // With {11, 12, 13} on skill 12, a new list {12, 13} moves the index from 1 to 0. If the skill
    // is gone, the page falls back to the first one. With an empty list the description stays, but
    // Draw leaves the page blank because SelectedSkill gives 0.
    if (selected != m_selected || found == m_offered.end()) {
        m_selected = selected;
        if (!m_offered.empty()) SetDescription(m_offered[size_t(m_selected)]);
    }
}

void CPetWindow::ShowEvolution(const char* kindText) {
    // Clearing the kind makes the next full record of a pet count as a change, so the preview is
    // built for the evolved pet.
    m_pet.kind = 0;
    const uint32_t kind = KindOf(kindText);
    const uint16_t animation = g_pCharResourceMgr ? g_pCharResourceMgr->GetPetAnimation(kind) : 0;
    m_evolution = animation ? MakeWindowImage(animation, 0, 2) : nullptr;
    if (m_evolution) {
        m_evolution->SetUnderlay(true);
        m_evolution->Play(true);
    }
    // A folded bar stays folded; OpenFromBar leads to page 7 while m_evolution is set.
    if (m_page != 0 && m_page != 7) SetPage(7);
}

// Starts the blinking that Update carries on until SetPage turns to page 1 or 7.
void CPetWindow::ShowWarning() {
    m_blink = true;
    m_blinkTime = plat::timeGetTime();
    PetPlaySound(PET_WARNING_SOUND);
}

// ---- Questions and items ----

void CPetWindow::AskQuestion(uint32_t kind, const std::string& text) {
    if (!m_question) return;
    // One box asks both questions: the one it asked before is dropped with
    // what waited for its answer.
    if (kind != PET_FEED_QUESTION) ReleaseHeld();
    // The Confirm click stores the skill before it comes here, so only the learning question may
    // keep it. The held item works the same way for feeding.
    if (kind != PET_LEARN_QUESTION) m_chosenSkill = 0;
    m_question->SetKindId(kind);
    // The kind comes back with the answer, and AnswerQuestion compares it with m_asking.
    m_question->SetOkNotify(true, GetPort(), kind);
    m_question->SetCancelNotify(true, GetPort(), kind);
    // The box is used again and again; without this the new text would be added below the old one.
    m_question->ClearText();
    m_question->AddText(text.c_str(), kWhite);
    m_question->SetPosition(m_x + ImageWidth() / 2 - m_question->BackgroundWidth() / 2,
                            m_y + ImageHeight() / 2 - m_question->BackgroundHeight() / 2);
    m_question->Show();
    m_question->SetActive(true, false);
    // Folding the window puts the question away; nothing else moves under it.
    HoldWhileAsking(this, m_question, {m_buttons[BUTTON_CLOSE]});
    // Nonzero means a question is open, and which one. An answer that arrives while it is 0 is
    // ignored.
    m_asking = kind;
}

bool CPetWindow::Hide() {
    PutQuestionAway();
    HideNameBox();
    return CBaseWindow::Hide();
}

void CPetWindow::HideNameBox() {
    // Left with the keyboard, the box would take what the player types next
    // out of sight.
    if (!m_nameEdit) return;
    m_nameEdit->Hide();
    m_nameEdit->SetActive(false, false);
}

// Drops the question as if it had never been asked: nothing is fed or learned, and the held item
// is free again.
void CPetWindow::PutQuestionAway() {
    if (m_question) m_question->Hide();
    m_asking = 0;
    m_chosenSkill = 0;
    ReleaseHeld();
}

// Undoes the Disable of OnItemDrop before forgetting the item; forgetting alone would leave the
// icon disabled. Does nothing harmful when no item is held.
void CPetWindow::ReleaseHeld() {
    if (CItemIcon* held = GetHeldItem()) held->Enable();
    m_held.Assign(nullptr);
}

bool CPetWindow::OnPetPicture(int32_t x, int32_t y) const {
    return x >= m_x + kPictureLeft && x <= m_x + kPictureRight && y >= m_y + kPictureTop &&
           y <= m_y + kPictureBottom;
}

// Food counts only on an open page other than the evolution, with a pet, and on its picture. The
// item is disabled while the window holds it, and then fed at once or after a question, as the
// option says.
void CPetWindow::OnItemDrop(CItemIcon* icon, int32_t mouseX, int32_t mouseY) {
    if (!icon || m_page == 7 || m_page == 0 || !HasPet() || !OnPetPicture(mouseX, mouseY)) return;
    // An earlier item may still be waiting for its answer; it must be enabled before m_held points
    // to the new one.
    ReleaseHeld();
    icon->Disable();
    m_held.Assign(icon);
    if (g_options.GetByte(OPT_PET_ASK_FEED)) {
        AskQuestion(PET_FEED_QUESTION, FormatTableText(GetTableText(kPetTexts, kAskRow), {m_pet.name}));
    } else {
        FeedHeldItem();
    }
}

void CPetWindow::FeedHeldItem() {
    CItemIcon* held = GetHeldItem();
    if (!held) return;
    // The slot is read while the item is still held, since ReleaseHeld lets go of it.
    const int32_t slot = held->GetSlotIndex();
    ReleaseHeld();
    // The request carries the slot in one byte, so a slot that doesn't fit is not sent.
    if (slot >= 0 && slot <= 255) GameSession().SendPetFeed(uint8_t(slot));
    // A reaction of the pet: one of its four sounds after the talk sounds.
    PlayTalkSound(4);
}

// Finds the row whose first column is the pet's kind and returns the table nested in the given
// column. Column 2 holds sounds, and the columns from 3 on hold the words for each player class.
const CDataTable* CPetWindow::TalkRecords(int32_t column) const {
    if (!m_talk) return nullptr;
    for (int32_t row = 0; row < m_talk->GetRowCount(); ++row)
        if (m_talk->GetInt(0, row) == m_pet.kind) return m_talk->GetNested(column, row);
    return nullptr;
}

// The sounds stand in groups of four, and first is where a group begins. With 4, for example, one
// of rows 4 to 7 is picked at random.
void CPetWindow::PlayTalkSound(int32_t first) {
    const CDataTable* sounds = TalkRecords(2);
    // Requiring exactly 16 rows keeps first + 3 within the table, the highest row asked for being
    // 15.
    if (!sounds || sounds->GetRowCount() != 16) return;
    const int32_t entry = first + std::rand() % 4;
    // An id of 0 is an empty place and stays silent.
    if (const uint32_t id = sounds->GetInt(0, entry)) PetPlaySound(uint16_t(id));
}

// Called for each click on the picture. Two counters run down separately, so sounds come more
// often than words.
void CPetWindow::TalkToPet() {
    if (--m_soundCounter == 0) {
        // The next sound comes after 3 to 9 more clicks. Above an intimacy of 5000 it is taken
        // from the first group, otherwise from the last.
        m_soundCounter = uint8_t(std::rand() % 7 + 3);
        PlayTalkSound(m_pet.intimacy > 5000 ? 0 : 12);
    }
    if (--m_talkCounter == 0) {
        // The next words come after 10 to 14 more clicks. The counter is renewed before the
        // checks, so a pet without a text for this row waits a full round again.
        m_talkCounter = uint8_t(std::rand() % 5 + 10);
        CChar* player = PlayerChar();
        const int32_t playerClass = player ? GetCharTypeIndex(player->GetResourceId()) : 0;
        const CDataTable* talk = TalkRecords(playerClass + 3);
        const int32_t entry = PetTalkEntry(m_pet.intimacy);
        if (!talk || talk->GetRowCount() <= entry || !m_message) return;
        m_message->SetText(talk->GetText(0, entry), talk->GetText(1, entry));
        m_message->Show();
        m_message->SetPosition(m_x + ImageWidth() / 2 - m_message->ImageWidth() / 2,
                               m_y + ImageHeight() / 2 - m_message->ImageHeight() / 2);
        m_message->SetActive(true, false);
    }
}

// An answer can still lie in the port after its question was put away or replaced; comparing the
// kind with m_asking drops it.
void CPetWindow::AnswerQuestion(uint32_t kind, bool ok) {
    if (!m_asking || kind != m_asking) return;
    // Cleared before acting, so that turning the page below doesn't treat the question as still
    // open.
    m_asking = 0;
    if (m_question) m_question->Hide();
    if (kind == PET_FEED_QUESTION) {
        if (ok)
            FeedHeldItem();
        else
            ReleaseHeld();
        return;
    }
    if (kind != PET_LEARN_QUESTION) return;
    // The skill asked about, while it is still offered: a new list may have
    // come while the question was open.
    const uint32_t chosen = std::exchange(m_chosenSkill, 0);
    if (ok && chosen && std::find(m_offered.begin(), m_offered.end(), chosen) != m_offered.end()) {
        // The place of the new skill counts from 1: with two skills learned, 3 is sent.
        GameSession().SendPetLearnSkill(chosen, uint8_t(m_pet.learned.size() + 1));
        // The old offer is emptied so the same skill can't be picked twice; the SetPage(2) below
        // asks the server for a new list.
        SetSkillChoices({});
    }
    // Cancel, or a skill no longer offered, leads back to the skill page as well.
    SetPage(2);
}

// Empties the whole port. Each message is owned by the loop and deleted at the end of its turn, so
// the setters must not keep pointers into it.
bool CPetWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            if (auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get()))
                AnswerQuestion(word->m_value, msg->m_extra != 0);
            continue;
        }
        auto* payload = dynamic_cast<CMsgPayload*>(msg->m_pPayload.get());
        if (auto* info = ReadRecord<CPetInfoMsg>(payload)) {
            // In this record m_name carries the kind as text and m_second the pet's name. The
            // three lists are the items, the learned skills and the second skills, in that order.
            SetPetInfo(info->m_name, info->m_second, info->m_a, info->m_b, info->m_c, info->m_d, info->m_e,
                       info->m_f, info->m_g, info->m_lists[0], info->m_lists[1], info->m_lists[2]);
        } else if (auto* values = ReadRecord<CPetValuesMsg>(payload)) {
            SetPetStats(values->m_a, values->m_b, values->m_c, values->m_d, values->m_e, values->m_f);
        } else if (auto* list = ReadRecord<CPetListMsg>(payload)) {
            SetSkillChoices(list->m_values);
        } else if (auto* name = ReadRecord<CPetNameMsg>(payload)) {
            // The text here is the kind, which ShowEvolution turns into a number, and not the
            // pet's own name.
            ShowEvolution(name->m_name);
        } else if (payload && payload->m_id == MSG_PET_WARNING) {
            ReadRecord<CSignalMsg>(payload);
            ShowWarning();
        }
    }
    return true;
}

// ---- Input ----

bool CPetWindow::OnBar(int32_t x, int32_t y) {
    UpdateRect();
    return m_page == 0 && HitTest(x, y);
}

void CPetWindow::OpenFromBar() {
    SetPage(m_evolution ? 7 : 1);
}

int32_t CPetWindow::SkillSlotX() const {
    return m_x + kSkillX;
}

int32_t CPetWindow::SkillSlotY(int32_t slot) const {
    return m_y + kSkillY + kSkillPitch * slot;
}

// The tabs lead to pages 1, 2, 5 and 6. A click above, below or beside the strip leaves tab at -1
// and does nothing.
void CPetWindow::ClickTabs(int32_t x, int32_t y) {
    if (y < m_y + kTabTop || y > m_y + kTabBottom) return;
    int32_t tab = -1;
    for (int32_t i = 0; i < 4; ++i)
        if (x >= m_x + kTabEdges[i] && x < m_x + kTabEdges[i + 1]) tab = i;
    switch (tab) {
        case 0:
            SetPage(1);
            break;
        case 1:
            SetPage(2);
            break;
        case 2:
            if (!m_pet.second.empty()) {
                // The description is filled before turning, because page 5 draws m_description and
                // SetPage doesn't set it.
                SetDescription(m_pet.second[0]);
                SetPage(5);
            } else {
                ShowOkBox(this, GetTableText(kPetTexts, kNoSecondRow));
            }
            break;
        case 3:
            SetPage(6);
            break;
        default:
            break;
    }
}

// The slot under the learned skills stands for the next one to learn. With two learned, a click in
// slot 2 opens page 3 if skills are offered, while slots 0 and 1 open page 4. Clicks above the
// first slot are refused here, since the division below would round them into slot 0.
void CPetWindow::ClickSkills(int32_t x, int32_t y) {
    if (x < SkillSlotX() || x >= SkillSlotX() + kSkillSize || y < SkillSlotY(0)) return;
    const int32_t slot = (y - SkillSlotY(0)) / kSkillPitch;
    // Slots are 26 apart but icons only 24 high, so the two pixels between them belong to neither.
    if (y >= SkillSlotY(slot) + kSkillSize) return;
    const int32_t learned = int32_t(std::min(m_pet.learned.size(), PET_LEARNED_ICONS));
    if (slot < learned) {
        m_selected = slot;
        SetDescription(m_pet.learned[size_t(slot)]);
        SetPage(4);
    } else if (slot == learned && !m_offered.empty()) {
        m_selected = 0;
        SetDescription(m_offered[0]);
        SetPage(3);
    }
}

void CPetWindow::SetDescription(uint32_t skillId) {
    const char* text = g_pSkillTableMgr ? g_pSkillTableMgr->GetText44(SkillRow(skillId)) : nullptr;
    m_description = BreakPetText(text, kDescriptionLimit, kDescriptionLines);
}

// m_selected means a place among the offered skills on page 3 and among the learned ones on page
// 4. The bounds are checked here because either list can shrink when a record comes; 0 means no
// skill.
uint32_t CPetWindow::SelectedSkill() const {
    if (m_page == 3)
        return m_selected >= 0 && m_selected < int32_t(m_offered.size()) ? m_offered[size_t(m_selected)] : 0;
    if (m_page == 4)
        return m_selected >= 0 && m_selected < int32_t(m_pet.learned.size())
                   ? m_pet.learned[size_t(m_selected)]
                   : 0;
    return 0;
}

bool CPetWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Remembers that the press began on an entry. Without it a release over the pop-up would not
    // count, which keeps the click that opened it from choosing something.
    if (m_popupOpen && !control && PopupEntryAt(x, y) != 0) {
        m_popupPressed = true;
        return false;
    }
    if (m_page == 1 && !control && button == 0 && m_nameEdit) {
        if (x >= m_x + kPetNameLeft && x <= m_x + kPetNameRight && y >= m_y + kPetNameTop &&
            y <= m_y + kPetNameBottom) {
            // The box starts with the current name each time, so text left from an abandoned edit
            // doesn't return.
            m_nameEdit->SetText(m_pet.name.c_str());
            m_nameEdit->Show();
            m_nameEdit->SetActive(true, false);
        } else {
            // A press elsewhere on the page ends the naming without sending anything.
            m_nameEdit->Hide();
            m_nameEdit->SetActive(false, false);
        }
    }
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

// Gives 0 outside, 1 for the upper half and 2 for the lower. At a height of 40, offset 19 is entry
// 1 and offset 20 is entry 2.
int32_t CPetWindow::PopupEntryAt(int32_t x, int32_t y) const {
    const int32_t w = PetWidthOf(m_popupImage.get(), kPopupWidth),
                  h = PetHeightOf(m_popupImage.get(), kPopupHeight);
    if (x < m_popupX || x >= m_popupX + w || y < m_popupY || y >= m_popupY + h) return 0;
    return y < m_popupY + h / 2 ? 1 : 2;
}

// Handles a click in a fixed order: an open pop-up takes it first, then a child control, then the
// bar, and last the tabs, skills and picture of the page.
bool CPetWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (m_popupOpen && !control) {
        // The click after the pop-up opened closes it and acts.
        // The entry where the click lands: the one lit at the last update
        // may be another, the pointer having come in this frame.
        const int32_t entry = m_popupPressed ? PopupEntryAt(x, y) : 0;
        // The pop-up closes whether or not the click hit an entry, and the press is forgotten for
        // next time.
        m_popupOpen = m_popupPressed = false;
        if (entry == 1) {
            OpenFromBar();
        } else if (entry == 2) {
            // Without clearing the option, the next pet record would show the window again.
            g_options.SetByte(OPT_PET_WINDOW_SHOWN, 0);
            Hide();
        }
        return false;
    }
    if (control) {
        if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
            return control->OnControlEvent(button, x, y, nullptr);
        // A control that isn't one of the buttons gives an index past the last one, falls to the
        // default case and gets the event itself.
        const int32_t which =
            int32_t(std::find(std::begin(m_buttons), std::end(m_buttons), control) - std::begin(m_buttons));
        switch (which) {
            case BUTTON_CLOSE:
                // Close folds the window to the bar and doesn't hide it; hiding is the pop-up's
                // second entry.
                SetPage(0);
                SetActive(false, false);
                return false;
            case BUTTON_EVOLVE:
                GameSession().SendPetEvolve();
                return false;
            case BUTTON_BACK:
                SetPage(2);
                return false;
            case BUTTON_CONFIRM:
                m_chosenSkill = SelectedSkill();
                AskQuestion(PET_LEARN_QUESTION, GetTableText(kPetTexts, kLearnRow));
                return false;
            case BUTTON_LEFT:
                // The upper bound matters when a new list is shorter than the old place. The index
                // is lowered before it is used, so the description belongs to the skill now shown.
                if (m_selected > 0 && m_selected < int32_t(m_offered.size()))
                    SetDescription(m_offered[size_t(--m_selected)]);
                return false;
            case BUTTON_RIGHT:
                // With an empty list 0 + 1 < 0 is false, so the click does nothing.
                if (m_selected + 1 < int32_t(m_offered.size()))
                    SetDescription(m_offered[size_t(++m_selected)]);
                return false;
            case BUTTON_ASK: {
                const uint8_t on = g_options.GetByte(OPT_PET_ASK_FEED) ? 0 : 1;
                g_options.SetByte(OPT_PET_ASK_FEED, on);
                if (CButton* b = m_buttons[BUTTON_ASK]) b->LoadImage(FindAniByName(kPetImage), on ? 18 : 19);
                return false;
            }
            default:
                if (which >= BUTTON_TURN && which < BUTTON_COUNT) {
                    if (m_preview) m_preview->SetDirection(kTurnDirections[which - BUTTON_TURN]);
                    return false;
                }
                return control->OnControlEvent(button, x, y, nullptr);
        }
    }
    if (m_page == 0) {
        if (button == 1 && OnBar(x, y)) {
            m_popupOpen = true;
            m_popupPressed = false;
            m_popupEntry = 0;
            m_popupX = x;
            // The pop-up opens upwards from the pointer, since the bar sits near the bottom of the
            // screen.
            m_popupY = y - PetHeightOf(m_popupImage.get(), kPopupHeight);
            return false;
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button == 0) {
        // This may turn the page before the tests below run. One click still can't do both,
        // because the tabs end at offset 50 and the skills begin at 58.
        ClickTabs(x, y);
        if (m_page == 2) ClickSkills(x, y);
        if (HasPet() && m_page >= 1 && m_page <= 6 && OnPetPicture(x, y)) TalkToPet();
    }
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}

bool CPetWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control && button == 0 && m_page == 0 && IsActive() && OnBar(x, y)) {
        OpenFromBar();
        return false;
    }
    return CBaseWindow::OnDoubleClick(button, x, y, control);
}

bool CPetWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (m_nameEdit && m_nameEdit->IsActiveFlag() && (key == plat::VK_RETURN || key == plat::VK_ESCAPE)) {
        if (key == plat::VK_RETURN) {
            const char* text = m_nameEdit->GetCurrentText();
            // An empty box sends an empty name. Escape skips this block and leaves the old name.
            GameSession().SendPetName(text ? text : "");
            // Shown at once, without waiting for the server; a later full record replaces it.
            m_pet.name = CutPetName(text);
        }
        m_nameEdit->SetActive(false, false);
        m_nameEdit->Hide();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

// ---- Every frame ----

void CPetWindow::UpdateSkillTooltip(int32_t hovered) {
    const uint32_t now = plat::timeGetTime();
    // Moving to another skill starts its text from the beginning again.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        m_marqueeOffset = 0;
        m_marqueeTime = now;
    } else if (hovered >= 0 && now - m_marqueeTime >= kMarqueeMs) {
        const char* text =
            g_pSkillTableMgr ? g_pSkillTableMgr->GetText44(SkillRow(m_pet.learned[size_t(hovered)])) : "";
        text = text ? text : "";
        // Moves on by one whole character every half second while more than 16 bytes remain. A
        // text of 20 single-byte characters stops at offset 4, with its last 16 bytes in view.
        if (std::strlen(text + m_marqueeOffset) > kMarqueeBytes)
            m_marqueeOffset = size_t(plat::CharNextA(text + m_marqueeOffset) - text);
        m_marqueeTime = now;
    }
    if (hovered < 0) {
        m_marquee.clear();
        return;
    }
    const char* text =
        g_pSkillTableMgr ? g_pSkillTableMgr->GetText44(SkillRow(m_pet.learned[size_t(hovered)])) : "";
    // The list may have changed under a resting pointer, so the offset can be longer than the new
    // text; the minimum keeps it inside.
    const std::string_view rest(text ? text + std::min(m_marqueeOffset, std::strlen(text)) : "");
    m_marquee = std::string(rest.substr(0, plat::DbcsPrefixLength(rest, kMarqueeBytes)));
}

void CPetWindow::UpdateTooltips() {
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    ICursorObject* cursor = WindowCursor();
    if (m_page == 2) {
        int32_t hovered = -1;
        const int32_t learned = int32_t(std::min(m_pet.learned.size(), PET_LEARNED_ICONS));
        for (int32_t k = 0; k < learned; ++k)
            if (mx >= SkillSlotX() && mx < SkillSlotX() + kSkillSize && my >= SkillSlotY(k) &&
                my < SkillSlotY(k) + kSkillSize)
                hovered = k;
        UpdateSkillTooltip(hovered);
    } else {
        // Leaving page 2 forgets the hovered skill, so its text starts afresh on return.
        UpdateSkillTooltip(-1);
    }
    // Checked only now, because the running text is drawn by the page itself and needs no cursor.
    if (!cursor) return;
    if (m_page >= 1 && m_page <= 6 && OnPetPicture(mx, my)) {
        cursor->SetText(GetTableText(kPetTexts, kPictureRow), kWhite);
        return;
    }
    if (m_page != 1) return;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t gx = m_x + kGaugeX, gy = m_y + kGaugeY[i];
        // A gauge without a picture has no size and so can't be hovered.
        const int32_t w = m_gauges[i] ? m_gauges[i]->GetWidth() : 0,
                      h = m_gauges[i] ? m_gauges[i]->GetHeight() : 0;
        if (mx >= gx && mx < gx + w && my >= gy && my < gy + h) {
            cursor->SetText(m_gaugeText[i].c_str(), kWhite);
            return;
        }
    }
    for (size_t i = 0; i < std::min(m_pet.items.size(), kShownItems); ++i) {
        const int32_t ix = m_x + kItemsX + kItemPitch * int32_t(i), iy = m_y + kItemsY;
        if (mx >= ix && mx < ix + kItemIconSize && my >= iy && my < iy + kItemIconSize) {
            const CItemObject* item =
                g_pItemTableMgr ? g_pItemTableMgr->FindTemplateById(m_pet.items[i]) : nullptr;
            if (item && item->GetName()) cursor->SetText(item->GetName(), kWhite);
            return;
        }
    }
}

bool CPetWindow::Update() {
    // The base update may end this window, so self is tested before any member is touched again.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !IsUpdateOn()) return true;
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the clock wraps around. Each half second the frame
    // switches between directions 0 and 2.
    if (m_blink && now - m_blinkTime >= kBlinkMs) {
        m_blinkTime = now;
        if (CAniObject* picture = GetAniObject()) picture->SetDirection(picture->m_direction == 0 ? 2 : 0);
    }
    if (m_popupOpen) m_popupEntry = PopupEntryAt(WindowMouseX(), WindowMouseY());
    UpdateTooltips();
    if (m_evolution) m_evolution->Update();
    if (m_preview) {
        if (CAniObject* ani = m_preview->GetAniObject()) ani->Update();
        if (ICharEffectList* effects = m_preview->GetEffects()) effects->Update();
    }
    return true;
}

// The text, if given, takes the name's place; null means the name. It starts 30 pixels to the
// right of the icon's left edge.
void CPetWindow::DrawSkill(uint32_t skillId, CAniObject* icon, int32_t x, int32_t y, const char* text) {
    DrawFeatureImage(icon, x, y);
    PlainText(x + kSkillSize + 6, y + 5, text ? text : SkillName(skillId), kWhite);
}

bool CPetWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The frame, the page, then the controls and the boxes over it.
    if (CAniObject* picture = GetAniObject()) picture->Draw();
    const int32_t x = m_x, y = m_y;
    switch (m_page) {
        case 0:
            if (m_popupOpen && m_popupImage) {
                DrawFeatureImage(m_popupImage.get(), m_popupX, m_popupY);
                const int32_t h = m_popupImage->GetHeight() / 2;
                if (m_popupEntry)
                    DrawFeatureImage(m_popupHighlight.get(), m_popupX, m_popupY + h * (m_popupEntry - 1));
                for (int32_t i = 0; i < 2; ++i) {
                    const char* label = GetTableText(kPetTexts, kPopupRows[i]);
                    // Short labels move right by three pixels for each byte below 12: one of 4
                    // bytes moves by 24, and one of 12 or more stays.
                    const int32_t shift = 3 * std::max<int32_t>(0, 12 - int32_t(std::strlen(label)));
                    PlainText(m_popupX + 6 + shift, m_popupY + 3 + h * i, label, kWhite);
                }
            }
            break;
        case 1: {
            // While the name box is active it stands in this place, and drawing the stored name
            // too would put one over the other.
            if (!m_nameEdit || !m_nameEdit->IsActiveFlag())
                PlainText(x + kPetNameCentre - 3 * int32_t(m_pet.name.size()), y + kPetNameTop,
                          m_pet.name.c_str(), kWhite);
            char stage[16];
            std::snprintf(stage, sizeof stage, "%u", m_pet.stage);
            PlainText(x + kStageX, y + kStageY, stage, kWhite);
            const double ratios[3] = {PetGaugeRatio(m_pet.experience, m_pet.next),
                                      PetGaugeRatio(m_pet.intimacy, 10000),
                                      PetGaugeRatio(m_pet.value, m_pet.maximum)};
            for (int32_t i = 0; i < 3; ++i) {
                CAniObject* gauge = m_gauges[i].get();
                if (!gauge) continue;
                const int32_t gx = x + kGaugeX, gy = y + kGaugeY[i];
                // A gauge is shortened by clipping and not by scaling: one 100 wide at a ratio of
                // 0.25 shows its left 25 pixels. The clip is in screen coordinates, so it is set
                // again for each draw.
                gauge->m_clipOn = 1;
                gauge->m_clip =
                    AniRect{gx, gy, gx + int32_t(gauge->GetWidth() * ratios[i]), gy + gauge->GetHeight()};
                DrawFeatureImage(gauge, gx, gy);
                PlainText(x + kGaugeTextX + gauge->GetWidth() + 6, gy - 2, m_gaugeText[i].c_str(), kWhite);
            }
            for (size_t i = 0; i < std::min(m_pet.items.size(), kShownItems); ++i) {
                CItemObject* item =
                    g_pItemTableMgr ? g_pItemTableMgr->FindTemplateById(m_pet.items[i]) : nullptr;
                // An unknown item leaves its place empty; the others keep theirs, matching the
                // hover test in UpdateTooltips.
                if (!item) continue;
                if (CAniObject* ani = item->GetAniObject())
                    DrawFeatureImage(ani, x + kItemsX + kItemPitch * int32_t(i), y + kItemsY);
            }
            break;
        }
        case 2: {
            const size_t learned = std::min(m_pet.learned.size(), PET_LEARNED_ICONS);
            // The skill under the mouse shows its running description in its name's place.
            for (size_t k = 0; k < learned; ++k)
                DrawSkill(m_pet.learned[k], m_learnedIcons[k].get(), SkillSlotX(), SkillSlotY(int32_t(k)),
                          int32_t(k) == m_hovered && !m_marquee.empty() ? m_marquee.c_str() : nullptr);
            // Sits in the slot that ClickSkills treats as the next skill, and is labelled with the
            // number learned plus one.
            if (!m_offered.empty())
                PlainText(SkillSlotX(), SkillSlotY(int32_t(learned)) + 5,
                          FormatTableText(GetTableText(kPetTexts, kNextSkillRow),
                                          {int32_t(m_pet.learned.size() + 1)})
                              .c_str(),
                          kWhite);
            break;
        }
        case 3:
        case 4: {
            const uint32_t skill = SelectedSkill();
            // Reached when the list is empty or the index no longer fits; leaving here also keeps
            // the index valid for the icon lookup below.
            if (!skill) break;
            // Only the first 16 offered and 5 learned skills have icons.
            CAniObject* icon =
                m_page == 3 ? OfferedIcon(size_t(m_selected)) : LearnedIcon(size_t(m_selected));
            DrawSkill(skill, icon, SkillSlotX(), SkillSlotY(0));
            for (size_t i = 0; i < m_description.size(); ++i)
                PlainText(x + kDetailTextX - 32, y + kPetDescriptionY + 14 * int32_t(i),
                          m_description[i].c_str(), kWhite);
            if (m_page == 3) {
                char count[32];
                std::snprintf(count, sizeof count, "%d/%d", m_selected + 1, int32_t(m_offered.size()));
                PlainText(x + kCountX, y + kStepY + 2, count, kWhite);
            }
            break;
        }
        case 5:
            if (!m_pet.second.empty()) {
                DrawSkill(m_pet.second[0], m_secondIcon.get(), SkillSlotX(), SkillSlotY(0));
                for (size_t i = 0; i < m_description.size(); ++i)
                    PlainText(x + kDetailTextX - 32, y + kPetDescriptionY + 14 * int32_t(i),
                              m_description[i].c_str(), kWhite);
            }
            break;
        case 6:
            if (m_preview)
                if (CAniObject* ani = m_preview->GetAniObject()) {
                    // The pet with the effects it carries (a twinkle for some kinds).
                    ICharEffectList* effects = m_preview->GetEffects();
                    // The position must be set before the effects are updated, because they take
                    // it from the picture. They are then drawn in two parts, with the pet between
                    // them.
                    ani->SetScreenPosition(x + kPreviewX, y + kPreviewY, 0);
                    if (effects) {
                        effects->UpdateAllWith(ani->m_screenX, ani->m_screenY, 0);
                        effects->DrawBehind();
                    }
                    ani->Draw();
                    if (effects) effects->DrawInFront();
                }
            if (g_pTextRenderer) {
                g_pTextRenderer->DrawWrappedString(0, x + kPreviewTextX, y + kPreviewTextY, 16, 2,
                                                   GetTableText(kPetTexts, kPreviewRows[0]), 0, kBlack, 0,
                                                   true);
            }
            PlainText(x + kPreviewTextX, y + kPreviewSecondY, GetTableText(kPetTexts, kPreviewRows[1]),
                      kBlack);
            break;
        case 7:
            DrawFeatureImage(m_evolution.get(), x + kEvolutionX, y + kEvolutionY);
            break;
        default:
            break;
    }
    return CBaseWindow::Draw();
}
