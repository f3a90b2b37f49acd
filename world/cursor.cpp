/*
 * Turns what the game reports under the mouse into a pointer shape, a name label and their places
 * on the screen. ProcessMessages fills m_pointed through SetPointed; Update asks ComputeShape for
 * a shape from that record, the mode, any forced shape and the map, then moves the sprite to the
 * mouse. Drawing has two steps that share one tooltip window: DrawPointedLabel shows the pointed
 * object's label and raises m_pointedLabelShown, and a later Draw shows the window text only while
 * that flag is down, then lowers it. The dragged object and the window under the mouse are weak
 * references, so neither is owned here.
 */
#include "world/cursor.h"

#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "core/key_bindings.h"
#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "data/item_object.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "platform/keyboard.h"
#include "ui/base_window.h"
#include "ui/items/item_info.h"
#include "ui/tooltip_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"
#include "world/map/map_data.h"
#include "world/world_startup.h"

CCursor* g_pCursor = nullptr;

namespace {

// Club marks: 25 a sheet, five frame groups of five directions.
constexpr uint32_t CLUB_MARKS_PER_SHEET = 25;
constexpr uint8_t CLUB_MARK_DIRECTIONS[5] = {2, 0, 14, 12, 10};
constexpr int32_t LABEL_ABOVE_CURSOR = 10;
// Used in place of the label's default distance of 20, which leaves 10 pixels more between the
// object and its label.
constexpr int32_t LABEL_BELOW_GAUGE = 30;
static_assert(OPT_PET_NAMES < OPT_KEY_BINDINGS && OPT_SHOP_NAMES < OPT_KEY_BINDINGS &&
                  OPT_TEAM_BARS < OPT_KEY_BINDINGS && OPT_MONSTER_BARS < OPT_KEY_BINDINGS,
              "the label switches lie before the hot-key table");

// The array size comes from the argument's type, so a field can change its length without its
// callers changing. Null text is stored as an empty string.
template <size_t N>
void CopyBounded(char (&out)[N], const char* text) {
    CopyRecordText(out, N, text ? text : "");
}

// A row of the label formats, or null when the table has none.
const char* LabelFormat(int row) {
    const char* format = GetTableText(CURSOR_TEXT_TABLE, row);
    // An empty row counts as missing, so callers test one pointer and fall back to a form of their
    // own.
    return format && *format ? format : nullptr;
}

}  // namespace

CCursor::CCursor() = default;

CCursor::~CCursor() {
    // Whoever deletes the cursor (the main manager at shutdown), nothing
    // keeps reaching it.
    UninstallCursor(this);
    CCursor::Release();
}

bool CCursor::Create() {
    SetKindId(CURSOR_KIND_ID);
    SetAllFlags(true);
    // No mark id is recorded yet, so the first SetClubMark with an ordinary id builds its picture
    // instead of taking the early return.
    m_clubMarkId = m_clubSheet = UINT32_MAX;
    m_shape = -1;
    m_pClubMark = std::make_unique<CAniObject>();
    m_pointed = CursorPointed{};
    // If the animation is not found the cursor has no sprite, m_shape stays -1 and Create still
    // succeeds; the other methods therefore test m_pSprite before they use it.
    LoadCursorAnimation(CURSOR_ANIMATION_NAME, 0);
    m_pLabel = std::make_unique<CToolTipWindow>();
    m_pLabel->Create();
    return true;
}

bool CCursor::Release() {
    // The held object is not ours: it is only forgotten.
    m_held.Assign(nullptr);
    m_windowUnder.Assign(nullptr);
    m_pLabel.reset();
    m_pSprite.reset();
    m_pClubMark.reset();
    return true;
}

bool CCursor::Show() {
    SetAllFlags(true);
    return true;
}

bool CCursor::Hide() {
    SetAllFlags(false);
    return false;
}

// ---- The held object ----

CDragObject* CCursor::ProbeHeld() {
    CDragObject* held = m_held.GetAs<CDragObject>();
    // The cast gives null for an object that has gone as well as for one that is no CDragObject;
    // either way the reference is emptied, so later calls start from a clear state.
    if (!held) m_held.Assign(nullptr);
    return held;
}

CDragObject* CCursor::GetHeldObject() {
    return ProbeHeld();
}

void CCursor::SetPointedObject(CDragObject* object) {
    CDragObject* held = ProbeHeld();
    if (held) {
        if (object) return;
        // Forget it first: an EndDrag that comes back here finds nothing held.
        m_held.Assign(nullptr);
        // The local pointer still serves after the reference is emptied, because the reference
        // never owned the object.
        held->EndDrag();
        return;
    }
    if (object) m_held.Assign(object);
}

void CCursor::DropIfHeld(CDrawObject* object) {
    // Only the very object that is held empties the hand. EndDrag is not called on this path,
    // unlike in SetPointedObject.
    if (object && m_held.Get() == object) m_held.Assign(nullptr);
}

// ---- The window side ----

void CCursor::ResetWindowState(int32_t, int32_t) {
    m_overWindow = 0;
    m_windowLayer = -1;
    m_forced = 0;
    SetText("", LEVEL_COLOUR_WHITE);
}

void CCursor::SetShapeIndex(int32_t shape) {
    // Nothing changes on the screen yet: the next Update picks the shape up through ComputeShape,
    // where the Alt key over an object and the aiming modes still come before it.
    m_forcedShape = shape;
    m_forced = 1;
}

void CCursor::SetText(const char* text, uint32_t colour) {
    CopyRecordText(m_text, sizeof m_text, text ? text : "");
    m_textColour = colour;
}

void CCursor::ClearToolTip() {
    m_text[0] = 0;
}

int32_t CCursor::GetImageHeight() {
    if (!m_pSprite) return 0;
    const AniRect r = m_pSprite->GetBounds(false, false);
    return r.bottom > r.top ? r.bottom - r.top : 0;
}

void CCursor::UpdateWindowUnderCursor(int32_t x, int32_t y) {
    // Without a sprite or a window manager the reference is cleared, so a window found earlier is
    // not reported any longer.
    m_windowUnder.Assign(m_pSprite && g_pWindowMgr ? g_pWindowMgr->GetWindowAt(x, y) : nullptr);
}

CBaseWindow* CCursor::GetWindowUnderCursor() const {
    return m_windowUnder.GetAs<CBaseWindow>();
}

// ---- What lies under the mouse ----

void CCursor::FillFromChar(CChar* c, uint8_t kind) {
    m_pointed.m_present = 1;
    m_pointed.m_kind = kind;
    m_pointed.m_id = c->GetCharId();
    const char* shown = c->GetInfo(nullptr);
    CopyBounded(m_pointed.m_name, shown);
    CopyBounded(m_pointed.m_text1, c->m_ownName[0] ? c->m_ownName : shown);
    CopyBounded(m_pointed.m_text2, c->m_title);
    CopyBounded(m_pointed.m_clubName, c->m_clubName);
    CopyBounded(m_pointed.m_clubText, c->m_clubTitle);
    m_pointed.m_clubMark = c->m_clubValue;
    // A colour byte of 255 becomes style 0; other values pass unchanged, so 3 stays 3.
    m_pointed.m_labelStyle = c->m_colorByte == 255 ? 0 : c->m_colorByte;
    if (const CCharData* data = c->GetData()) m_pointed.m_level = data->m_values[VALUE_LEVEL];
    m_pointed.m_x = c->GetX();
    m_pointed.m_y = c->GetY();
}

void CCursor::SetPointed(uint32_t id, uint8_t kind) {
    // Cleared before any test, so that each early return below leaves "nothing pointed" and no
    // field of the previous object shows through.
    m_pointed = CursorPointed{};
    if (id == 0 || !IsUpdateOn()) return;
    switch (kind) {
        case POINTED_KIND_PLAYER:
        case POINTED_KIND_NPC:
        case POINTED_KIND_MONSTER: {
            CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
            if (!c) return;
            FillFromChar(c, kind);
            if (kind == POINTED_KIND_NPC) {
                auto* npc = static_cast<CNpcChar*>(c);
                // The kind in the message is only a claim, so the character's own kind is checked
                // before a method of CNpcChar is called on it.
                if (c->GetKind() == CHAR_KIND_NPC && npc->IsUserShopMerchant()) {
                    m_pointed.m_merchant = 1;
                    CopyBounded(m_pointed.m_shopTitle, c->m_signText);
                }
            }
            // Without a player character both flags stay 0, so the object counts as neither the
            // user's own nor attackable.
            if (CChar* user = g_pCharMgr->GetPlayer()) {
                m_pointed.m_own = c == user;
                m_pointed.m_attackable = c != user && GameWorld().CanAttack(user, c);
            }
            return;
        }
        case POINTED_KIND_PET: {
            // With pet names switched off a pet is treated as if nothing lay under the mouse,
            // which takes away its pointer shape as well as its label.
            if (!g_options.GetByte(OPT_PET_NAMES)) return;
            CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
            if (!c) return;
            FillFromChar(c, kind);
            // FillFromChar copied the club fields too; they are blanked so that a pet's record
            // carries no club.
            m_pointed.m_clubName[0] = m_pointed.m_clubText[0] = 0;
            m_pointed.m_clubMark = 0;
            return;
        }
        case POINTED_KIND_FIELD_OBJECT: {
            CItemObject* item = g_pMap ? g_pMap->FindFieldObject(id) : nullptr;
            if (!item) return;
            m_pointed.m_present = 1;
            m_pointed.m_kind = kind;
            m_pointed.m_id = id;
            CopyBounded(m_pointed.m_name, item->GetName());
            m_pointed.m_fieldFlag = item->GetFlags() != 0;
            m_pointed.m_fieldCount = item->GetCount();
            m_pointed.m_fieldColour = ItemNameColour(*item);
            // An item icon's picture is its sprite, not the drawing object's own.
            CAniObject* picture = item->GetAniObject();
            m_pointed.m_x = picture ? picture->GetX() : item->GetX();
            m_pointed.m_y = picture ? picture->GetY() : item->GetY();
            return;
        }
        case POINTED_KIND_EVENT_OBJECT: {
            // The map's placed object, of the rod's kind or the walk-onto
            // kind, while it has a picture.
            CMapData* map = g_pMap ? g_pMap->GetMapData() : nullptr;
            MapServerObject* object = map ? map->FindObjectById(id) : nullptr;
            if (!object || !object->m_pAniObject ||
                (object->m_byte != PLACED_OBJECT_ROD && object->m_byte != PLACED_OBJECT_WALK_ONTO))
                return;
            m_pointed.m_present = 1;
            m_pointed.m_kind = kind;
            m_pointed.m_id = id;
            m_pointed.m_placedKind = object->m_byte;
            CopyBounded(m_pointed.m_name, object->m_name);
            m_pointed.m_x = object->m_pAniObject->GetX();
            m_pointed.m_y = object->m_pAniObject->GetY();
            return;
        }
        default:
            return;
    }
}

// ---- Shapes ----

void CCursor::LoadCursorAnimation(const char* name, uint32_t mode) {
    // The new sprite is prepared apart and takes over only when the animation exists. On failure
    // the old sprite goes too, while the recorded shape and mode stay as they were.
    const uint32_t animation = FindAniByName(name);
    auto sprite = std::make_unique<CAniObject>();
    if (!animation || !sprite->SetAnimation(animation)) {
        m_pSprite.reset();
        return;
    }
    sprite->SetScreenPosition(0, 0, 0);
    sprite->SetUnderlay(false);
    sprite->m_hidden = 0;
    sprite->m_layer = 6;
    m_pSprite = std::move(sprite);
    m_mode = mode;
    m_shape = CURSOR_NORMAL;
    m_pSprite->SetMotion(0);
    // Same rule as in SetShape: direction 2 while the button is down, 14 while it is up, so an
    // animation loaded during a press starts in the pressed picture.
    const bool pressed = m_buttons == 1;
    m_pSprite->SetDirection(pressed ? 2 : 14);
    m_pSprite->Play(!pressed);
    SetDrawOn(true);
    SetUpdateOn(true);
}

void CCursor::SetShape(int32_t shape) {
    // Recorded even without a sprite and even when the plain pointer has to stand in, so Update
    // sees the request as met and does not repeat it every time.
    m_shape = shape;
    if (!m_pSprite) return;
    // These two are directions within the current frame group, not groups of their own, so the
    // motion is left alone.
    if (shape == CURSOR_PRESSED || shape == CURSOR_RELEASED) {
        m_pSprite->SetDirection(shape == CURSOR_PRESSED ? 12 : 0);
        m_pSprite->Play(false);
        return;
    }
    if (shape == CURSOR_HIDDEN) {
        m_pSprite->m_hidden = 1;
        return;
    }
    m_pSprite->m_hidden = 0;
    // An animation without the shape's frame group shows the plain pointer:
    // the player never loses the cursor over a monster or blocked ground.
    const bool known = shape >= 0 && shape <= UINT8_MAX && !m_pSprite->IsMotionMissing(uint8_t(shape), -1);
    // The range test comes before the narrowing cast, because 256 would otherwise wrap to 0 and -1
    // to 255 and pick a group nobody asked for.
    m_pSprite->SetMotion(known ? uint8_t(shape) : uint8_t(CURSOR_NORMAL));
    const bool pressed = m_buttons == 1;
    m_pSprite->SetDirection(pressed ? 2 : 14);
    m_pSprite->Play(!pressed);
}

// The tests run from strongest to weakest and the first match wins: Alt over an object, aiming, a
// window's forced shape, a user who cannot act, ground outside the map, the pointed object, and
// last the ground itself.
int32_t CCursor::ComputeShape() {
    CChar* user = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    if (!user) return CURSOR_NORMAL;
    // GetAsyncKeyState sets the top bit of its result while the key is down, which makes the value
    // negative.
    if (plat::GetAsyncKeyState(ALT_KEY) < 0 && m_pointed.m_present) return CURSOR_ALT;
    if (m_mode == 1 || m_mode == 2) return CURSOR_MODE;
    if (m_forced) return m_forcedShape;
    CCharController* controller = user->GetController();
    // A refusal while the user's motion is already the skill motion does not count, so the barred
    // pointer stays away during the user's own skill.
    if (controller && !controller->CanUseSkill(true, 0, false, nullptr, 0) && user->GetData() &&
        user->GetData()->m_motion != MOTION_SKILL)
        return CURSOR_CANNOT_ACT;
    if (!g_pMap || !g_pMap->GetMapData()) return CURSOR_NORMAL;
    // Update moves the sprite after it has chosen the shape, so this is the mouse position of the
    // previous update.
    const int32_t x = m_pSprite ? m_pSprite->m_screenX : 0;
    const int32_t y = m_pSprite ? m_pSprite->m_screenY : 0;
    const IsoPoint cell = g_pMap->ScreenToBlock(x, y);
    if (cell.x < 0 || cell.y < 0 || cell.x >= g_pMap->GetWidth() || cell.y >= g_pMap->GetHeight())
        return CURSOR_BLOCKED;
    // The user's own character is passed over, and the ground beneath it decides the shape.
    if (m_pointed.m_present && !m_pointed.m_own) {
        if (m_pointed.m_attackable) return CURSOR_ATTACK;
        if (m_pointed.m_kind == POINTED_KIND_FIELD_OBJECT) return CURSOR_PICK_UP;
        if (m_pointed.m_kind == POINTED_KIND_EVENT_OBJECT) {
            // The rod's object takes a rod skill; the walk-onto one is talked to.
            const uint32_t skill = user->GetData() ? user->GetData()->GetSelectedSkillId() : 0;
            if (m_pointed.m_placedKind == PLACED_OBJECT_ROD)
                return skill >= ROD_PLACED_SKILL_FIRST && skill <= ROD_PLACED_SKILL_LAST ? CURSOR_PICK_UP
                                                                                         : CURSOR_NORMAL;
            return m_pointed.m_placedKind == PLACED_OBJECT_WALK_ONTO ? CURSOR_TALK : CURSOR_NORMAL;
        }
        // Whatever is left, such as another player or a pet, gets the talk shape. The exception is
        // a merchant while shop names are off: it has no label then and gets the plain pointer.
        return g_options.GetByte(OPT_SHOP_NAMES) || !m_pointed.m_merchant ? CURSOR_TALK : CURSOR_NORMAL;
    }
    int32_t shape = CURSOR_NORMAL;
    // The map is asked in units four times finer than the block cell: cell (10, 7) is tested at
    // (40, 28). The area test comes second, so an area marker wins over blocked ground.
    if (!g_pMap->IsPassable(cell.x * 4, cell.y * 4)) shape = CURSOR_BLOCKED;
    if (g_pMap->IsInAreaMarker(cell.x * 4, cell.y * 4)) shape = CURSOR_AREA;
    return shape;
}

bool CCursor::Update() {
    if (m_pLabel) m_pLabel->Update();
    if (m_pSprite) m_pSprite->Update();
    // Hiding lasts until the next Update. The record is changed to another shape here, so that the
    // comparison below finds a difference and SetShape makes the sprite visible again.
    if (m_shape == CURSOR_HIDDEN && m_pSprite) {
        m_shape = CURSOR_PRESSED;
        m_pSprite->SetDirection(12);
        m_pSprite->Play(false);
    }
    const uint32_t buttons = g_pInputMgr && g_pInputMgr->IsButtonDown(0) ? 1 : 0;
    if (buttons != m_buttons) {
        m_buttons = buttons;
        // The shape number is unchanged, so the comparison below would miss the press; setting the
        // same shape again switches the direction. m_buttons must be stored first because SetShape
        // reads it.
        SetShape(m_shape);
    }
    const int32_t shape = ComputeShape();
    if (shape != m_shape) SetShape(shape);
    if (CDragObject* held = ProbeHeld()) held->UpdateAtCursor();
    if (m_pSprite && g_pInputMgr)
        m_pSprite->SetScreenPosition(g_pInputMgr->m_mouseX, g_pInputMgr->m_mouseY, 0);
    return true;
}

// ---- Club marks ----

void CCursor::SetClubMark(uint32_t id) {
    if (id == 0) return;
    // Ids start at 1. For id 38 the sheet is 37 / 25 + 1 = 2 and the index 37 % 25 = 12, which
    // gives frame group 12 / 5 = 2 and the direction at place 12 % 5 = 2, that is 14.
    const uint32_t sheet = (id - 1) / CLUB_MARKS_PER_SHEET + 1;
    if (id == m_clubMarkId && sheet == m_clubSheet) return;
    const uint32_t index = (id - 1) % CLUB_MARKS_PER_SHEET;
    char name[32];
    std::snprintf(name, sizeof name, "Club_Mark#%u", sheet);
    // Recorded before the animation is looked up, so a mark whose sheet is not found is not
    // searched for again on every draw; an empty object stands in for it.
    m_clubMarkId = id;
    m_clubSheet = sheet;
    auto mark = std::make_unique<CAniObject>();
    const uint32_t animation = FindAniByName(name);
    if (animation && mark->SetAnimation(animation)) {
        mark->SetMotion(uint8_t(index / 5));
        mark->SetDirection(CLUB_MARK_DIRECTIONS[index % 5]);
        mark->Play(true);
    }
    m_pClubMark = std::move(mark);
}

// ---- The label ----

CursorLabel CCursor::BuildLabel() {
    CursorLabel label;
    if (!m_pointed.m_present) return label;
    const CursorPointed& p = m_pointed;
    CChar* user = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    switch (p.m_kind) {
        case POINTED_KIND_PLAYER:
            label.m_text = p.m_text1;
            if (p.m_clubText[0])
                label.m_title = FormatTableText("%s(%s)", {p.m_clubName, p.m_clubText});
            else
                label.m_title = p.m_clubName;
            // No box of the options window sets the team bars' byte: a
            // player's file holds it only as another program wrote it.
            if (user && g_options.GetByte(OPT_TEAM_BARS) == 1 && user->GetData() &&
                user->GetData()->Party().HasMember(p.m_name))
                label.m_below = LABEL_BELOW_GAUGE;
            break;
        case POINTED_KIND_PET:
            if (const char* format = LabelFormat(2))
                label.m_text = FormatTableText(format, {p.m_text2, p.m_text1});
            else
                label.m_text = p.m_text1;
            break;
        case POINTED_KIND_FIELD_OBJECT:
            label.m_colour = p.m_fieldColour;
            // A plain name shows for a flagged object and for fewer than two pieces. Otherwise the
            // count is added: five of "Wood" give "Wood 5" when the table has no format. "SEED"
            // puts the count first and shows it even for one, as "1 SEED".
            if (p.m_fieldFlag || (p.m_fieldCount < 2 && std::strcmp(p.m_name, "SEED") != 0)) {
                label.m_text = p.m_name;
            } else if (std::strcmp(p.m_name, "SEED") == 0) {
                label.m_text = FormatTableText("%u %s", {p.m_fieldCount, p.m_name});
            } else if (const char* format = LabelFormat(0)) {
                label.m_text = FormatTableText(format, {p.m_name, p.m_fieldCount});
            } else {
                label.m_text = FormatTableText("%s %u", {p.m_name, p.m_fieldCount});
            }
            break;
        case POINTED_KIND_EVENT_OBJECT:
            label.m_text = p.m_name;
            break;
        default:  // NPCs and monsters
            // The text stays empty, which DrawPointedLabel takes as no label at all.
            if (p.m_merchant && !g_options.GetByte(OPT_SHOP_NAMES)) break;
            if (p.m_merchant) {
                const char* format = LabelFormat(1);
                label.m_text = format ? FormatTableText(format, {p.m_shopTitle}) : std::string(p.m_shopTitle);
            } else {
                label.m_text = p.m_name;
            }
            if (p.m_kind != POINTED_KIND_MONSTER) break;
            // A monster is coloured by its level against the user's.
            if (user && user->GetData() && g_pCharResourceMgr)
                label.m_colour = g_pCharResourceMgr->GetLevelColor(
                    int32_t(p.m_level), int32_t(user->GetData()->m_values[VALUE_LEVEL]));
            if (g_options.GetByte(OPT_MONSTER_BARS) == 1 && g_pMap && g_pMap->IsBattleAllowed() && g_pCharMgr)
                if (CChar* monster = g_pCharMgr->GetChar(p.m_id)) {
                    label.m_gauge = monster;
                    label.m_below = LABEL_BELOW_GAUGE;
                }
            break;
    }
    return label;
}

void CCursor::PlaceLabel(const CursorLabel& label) {
    if (!m_pLabel) return;
    int32_t x = 0, y = 0;
    if (m_pointed.m_present) {
        x = m_pointed.m_x;
        y = m_pointed.m_y + label.m_below;
        // The mark widens the title line, so the label moves right by half the mark's width.
        if (!label.m_title.empty() && m_pointed.m_clubMark && m_pClubMark) {
            const AniRect r = m_pClubMark->GetBounds(false, false);
            x += (r.right - r.left) / 2;
        }
        CChar* user = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        if (user && g_pMap && g_pMap->IsBattleAllowed()) {
            // Keep the label off the user's own gauges.
            const int32_t ux = user->GetX(), uy = user->GetY();
            // An estimate from the byte count, not a measured size: 10 bytes without a title give
            // 85 by 24.
            const int32_t width = int32_t(label.m_text.size()) * 6 + 25 + (label.m_title.empty() ? 0 : 40);
            const int32_t height = label.m_title.empty() ? 24 : 36;
            const int32_t left = x - width / 2, top = y - height / 2;
            const int32_t gaugeLeft = ux - 25, gaugeRight = ux + 35, gaugeTop = uy + 20,
                          gaugeBottom = uy + 30;
            if (left < gaugeRight && left + width > gaugeLeft && top < gaugeBottom &&
                top + height > gaugeTop) {
                // The label moves sideways by the shorter way out. With the user at (400, 300) the
                // gauge spans 375 to 435; a label 85 wide at x 420 starts at 378, so it needs 57
                // to the right or 88 to the left and goes to 477, where its left edge is 435.
                const int32_t toRight = gaugeRight - left, toLeft = left + width - gaugeLeft;
                x += toRight <= toLeft ? toRight : -toLeft;
            }
        }
    } else if (m_pSprite) {
        const AniRect r = m_pSprite->GetBounds(false, false);
        x = m_pSprite->m_screenX;
        // A sprite with empty bounds has no usable top edge, so its screen position serves
        // instead.
        y = (r.bottom > r.top ? r.top : m_pSprite->m_screenY) - LABEL_ABOVE_CURSOR;
    }
    m_pLabel->SetPosition(x, y);
}

bool CCursor::DrawPointedLabel() {
    // Lowered before the early returns, so Draw shows the window text whenever no label was drawn
    // here.
    m_pointedLabelShown = 0;
    // A hidden cursor (a picture being framed or taken) labels nothing.
    if (!IsDrawOn() || !m_pLabel || !g_pCharMgr || !g_pCharMgr->m_showNames || !m_pointed.m_present)
        return false;
    const CursorLabel label = BuildLabel();
    if (label.m_gauge) label.m_gauge->UpdateEnergyBar(-1);
    if (label.m_text.empty()) return false;
    // The tooltip window is shared with Draw, so second line and style are reset before each use;
    // a player's club would otherwise stay on the next label.
    m_pLabel->SetSecondLine(nullptr, nullptr);
    m_pLabel->SetStyle(255);
    m_pLabel->SetText(label.m_text.c_str(), label.m_colour);
    if (m_pointed.m_kind == POINTED_KIND_PLAYER) {
        m_pLabel->SetStyle(m_pointed.m_labelStyle);
        if (!label.m_title.empty()) {
            // This has to come before m_pClubMark.get(), since a change of mark replaces that
            // object and destroys the former one.
            SetClubMark(m_pointed.m_clubMark);
            m_pLabel->SetSecondLine(label.m_title.c_str(),
                                    m_pointed.m_clubMark ? m_pClubMark.get() : nullptr);
        }
    }
    PlaceLabel(label);
    m_pLabel->Draw();
    m_pointedLabelShown = 1;
    return true;
}

bool CCursor::Draw() {
    if (m_pSprite) m_pSprite->Draw();
    // The pointed object's label went with the field, under the windows; the
    // text a window gives the pointer stands over everything.
    if (m_pLabel && !m_pointedLabelShown) {
        m_pLabel->SetSecondLine(nullptr, nullptr);
        m_pLabel->SetStyle(255);
        m_pLabel->SetText(m_text, m_textColour);
        PlaceLabel(CursorLabel{});
        m_pLabel->Draw();
    }
    m_pointedLabelShown = 0;
    // Drawn last, so the dragged object lies over the pointer and the text.
    if (CDragObject* held = ProbeHeld()) held->DrawAtCursor();
    return true;
}

bool CCursor::ProcessMessages() {
    CMsgPort* port = GetPort();
    if (!port) return true;
    uint32_t eventId = 0;
    MsgDataPtr payload;
    while (port->PopFields(nullptr, &eventId, &payload, nullptr)) {
        auto* record = dynamic_cast<CMsgPayload*>(payload.get());
        // A payload that is a CMsgPayload names its own id; the event id counts only when there is
        // none.
        const uint32_t id = record ? record->m_id : eventId;
        if (id == MSG_CURSOR_POINT) {
            if (auto* point = ReadRecord<CCursorPointMsg>(record))
                SetPointed(point->m_objectId, point->m_kind);
        } else if (id == MSG_CURSOR_ANIMATION) {
            if (auto* ani = ReadRecord<CCursorAniMsg>(record)) {
                // The name came as a fixed array and need not be terminated, so its last byte is
                // forced to zero before it is read as a string.
                ani->m_name[sizeof ani->m_name - 1] = 0;
                LoadCursorAnimation(ani->m_name, 0);
            }
        }
        ReportIfUnread(record, "cursor");
        payload.reset();
    }
    return true;
}
