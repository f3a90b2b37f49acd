/*
 * Plays one animation, picture or drawable and draws it with its tree of children. SetAnimation
 * attaches a CObjAni through a weak reference, SetMotion and SetDirection choose what plays, and
 * SetupLayers turns that choice into the playing records in m_frameLayers; Play then sets the
 * clock. Update steps the children, then the object's own animation, refreshes the bounds and
 * decides between looping, stopping and fading. Draw walks the same entry list once for the
 * underlay, if it is on, and once for the pictures. The CObjAni is shared, so its m_pOwner is
 * pointed at this object right before it steps, measures or draws.
 */
#include "anim/ani_object.h"

#include <algorithm>

#include "anim/ani_mgr.h"
#include "anim/obj_ani.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"

CAniObject::CAniObject() {
    // The own entry marks where the object is drawn among its children. The walks count on it: a
    // list of one entry means there are no children.
    m_entries.AddTail(this);
}

CAniObject::~CAniObject() {
    CAniObject::Release();
    if (m_pParent) DetachFromParent(m_pParent);
    ForgetChildren();
    m_entries.ClearList();
}

CObjAni* CAniObject::GetAni() const {
    return m_aniRef.GetAs<CObjAni>();
}

// m_motionCount is this object's own copy, so it can outlast the animation; GetAni is asked as
// well because the weak reference goes null when the animation is freed. The kind is not looked
// at, which is why callers test it themselves.
bool CAniObject::HasMotion() const {
    return m_motionCount != 0 && m_currentMotion != ANI_NO_MOTION && GetAni();
}

template <class F>
void CAniObject::ForEachChild(F f) {
    // Skipping the own entry keeps the recursive setters from calling themselves without end. The
    // next node is read after f returns, so f must not take its child out of this list.
    for (auto* n = m_entries.First(); n != m_entries.End(); n = n->m_pNext)
        if (n->m_pData != this) f(n->m_pData);
}

int32_t CAniObject::CopyEntries(CAniObject** out) const {
    int32_t n = 0;
    for (CAniObject* e : m_entries) {
        // Callers pass arrays of exactly ANI_MAX_WALK pointers. Entries from the 51st on are left
        // out of the walk.
        if (n == ANI_MAX_WALK) break;
        out[n++] = e;
    }
    return n;
}

std::vector<CAniObject*> CAniObject::Entries() const {
    return std::vector<CAniObject*>(m_entries.begin(), m_entries.end());
}

void CAniObject::ForgetChildren() {
    // Children are unlinked, not deleted, and the own entry stays. A child's parent pointer is
    // cleared only if it still points here, so a child that has another parent by now keeps it.
    for (auto* n = m_entries.First(); n != m_entries.End();) {
        CAniObject* e = n->m_pData;
        if (e == this) {
            n = n->m_pNext;
            continue;
        }
        if (e->m_pParent == this) e->m_pParent = nullptr;
        n = m_entries.FreeNode(n);
    }
}

void CAniObject::ReleaseAnimation() {
    // The id goes back to the manager before the reference is cleared, as GetAni is the only way
    // to it. m_currentMotion is left alone on purpose of SetAnimation, which checks it against the
    // next animation's motions.
    if (CObjAni* ani = GetAni()) {
        if (g_pAniMgr) g_pAniMgr->ReleaseObjAni(ani->GetId());
    }
    m_aniRef.Assign(nullptr);
    m_motionCount = 0;
    m_layerCount = 0;
    ForgetBounds();
}

bool CAniObject::Release() {
    if (IAniParticles* particles = GetAniParticles()) particles->RemoveByOwner(this);
    ClearTrail();
    ForgetChildren();
    // With m_keepResource set, only the particles, the trail and the children go; whatever the
    // object shows stays attached.
    if (m_keepResource) return true;
    // An animation attached earlier goes back whatever the object shows now.
    ReleaseAnimation();
    if (m_kind == ANI_KIND_IMAGE) {
        m_pImage = nullptr;
        return true;
    }
    if (m_kind == ANI_KIND_DRAWABLE) {
        delete m_pDrawable;
        m_pDrawable = nullptr;
    }
    ReleaseAttachedSurface();
    return true;
}

// ---- What is shown ----

bool CAniObject::SetAnimation(uint32_t index, bool clear) {
    // Only the kind changes here. An animation attached earlier stays referenced until Release or
    // a later successful SetAnimation gives it back.
    if (clear) {
        m_kind = ANI_KIND_DRAWABLE;
        return true;
    }
    m_kind = ANI_KIND_ANIMATION;
    CObjAni* ani = g_pAniMgr ? g_pAniMgr->CreateNewObjAni(index, this) : nullptr;
    // A failed load leaves the animation attached before in place, with its motion count and
    // records, though the kind is already ANI_KIND_ANIMATION.
    if (!ani) return false;
    // The animation shown before goes back (taken after the new one, so the
    // same one stays loaded); the records of one freed meanwhile go too.
    if (GetAni())
        ReleaseAnimation();
    else
        m_layerCount = 0;
    m_aniRef.Assign(ani);
    // ReleaseAnimation forgets the bounds too, but it does not run when the earlier animation was
    // freed meanwhile.
    ForgetBounds();
    m_motionCount = uint32_t(ani->MotionCount());
    m_attached = 1;
    // The motion is carried over by index, not by id: index 3 stays with an animation of five
    // motions and becomes ANI_NO_MOTION with one of three.
    if (m_currentMotion >= m_motionCount) m_currentMotion = ANI_NO_MOTION;
    SetupLayers();
    return true;
}

void CAniObject::SetSpriteRef(CImageFileResource* image) {
    m_kind = ANI_KIND_IMAGE;
    m_pImage = image;
}

void CAniObject::SetDrawable(IAniDrawable* drawable) {
    // Setting the same drawable again must not delete it, since the pointer is stored right after.
    // Passing null deletes the one held and leaves none.
    if (m_pDrawable != drawable) delete m_pDrawable;
    m_kind = ANI_KIND_DRAWABLE;
    m_pDrawable = drawable;
}

// ---- Playing ----

bool CAniObject::SetupLayers() {
    CAniMotion* motion = m_kind == ANI_KIND_ANIMATION ? GetCurrentMotionRecord() : nullptr;
    if (!motion) return false;
    // A facing past the last direction starts the search at the last one. A motion without the
    // wanted facing is searched downward: with facing 5 and only 0 and 3 present, 3 plays.
    // m_direction keeps the wanted facing, and BuildLayers notes the one used in m_layerDirection.
    int32_t direction = std::min<int32_t>(m_direction, ANI_DIRECTION_COUNT - 1);
    if (m_direction >= ANI_DIRECTION_COUNT || !motion->m_present[size_t(direction)]) {
        // There is nothing below facing 0 to fall back to. The records are left untouched, and
        // SetMotion then calls KeepLayerDirection to deal with them.
        if (m_direction == 0) return false;
        while (direction > 0 && !motion->m_present[size_t(direction)]) --direction;
    }
    BuildLayers(*motion, direction);
    return true;
}

void CAniObject::KeepLayerDirection() {
    CAniMotion* motion = m_kind == ANI_KIND_ANIMATION ? GetCurrentMotionRecord() : nullptr;
    if (motion && m_layerDirection < ANI_DIRECTION_COUNT && motion->m_present[m_layerDirection]) {
        BuildLayers(*motion, m_layerDirection);
        return;
    }
    // Nothing of the motion plays in this facing: played once, it ends at once.
    for (int32_t k = 0; k < std::max(m_recordsUsed, m_layerCount); ++k) m_frameLayers[k] = AniFrameLayer();
    m_layerCount = 0;
    m_recordsUsed = 0;
}

void CAniObject::BuildLayers(const CAniMotion& motion, int32_t direction) {
    m_layerDirection = uint8_t(direction);
    // The stated layer count is held to the size of m_frameLayers and then to the layers really
    // stored: 40 stated with 35 stored gives 30, and 4 stated with 2 stored gives 2.
    m_layerCount = std::min<int32_t>(motion.m_layerCount[size_t(direction)], ANI_MAX_FRAME_LAYERS);
    m_layerCount = std::min<int32_t>(m_layerCount, int32_t(motion.m_layers[size_t(direction)].size()));
    // Records past both the new layers and those used since the last set-up
    // are as new already.
    const int32_t records = std::max(m_recordsUsed, m_layerCount);
    m_recordsUsed = m_layerCount;
    // Going from six used records to four layers, the loop covers six: 0 to 3 are reset and
    // filled, 4 and 5 are only reset. m_recordsUsed is then 4, so the next set-up need not look
    // past them.
    for (int32_t k = 0; k < records; ++k) {
        AniFrameLayer& record = m_frameLayers[k];
        record = AniFrameLayer();
        if (k >= m_layerCount) continue;
        const CAniLayer& layer = motion.m_layers[size_t(direction)][size_t(k)];
        record.m_index = layer.m_index;
        record.m_elementCount = uint32_t(layer.ElementCount());
        record.m_endTime = layer.m_endTime;
        record.m_blendMode = layer.m_blendMode;
    }
}

void CAniObject::SetMotion(uint8_t motionId) {
    if (!IsVisualEventRunning()) m_trailOn = 0;
    // The children get the motion id first, even when this object shows no animation or lacks the
    // motion; each looks the id up in its own animation.
    ForEachChild([&](CAniObject* c) { c->SetMotion(motionId); });
    CObjAni* ani = GetAni();
    if (m_kind != ANI_KIND_ANIMATION || !ani) return;
    uint32_t index = ANI_NO_MOTION;
    // m_currentMotion holds an index into m_motions, not the id. If two motions have the same id,
    // the first one is taken.
    for (size_t i = 0; i < ani->m_motions.size(); ++i)
        if (ani->m_motions[i].m_id == motionId) {
            index = uint32_t(i);
            break;
        }
    if (index == ANI_NO_MOTION) {
        m_currentMotion = ANI_NO_MOTION;
        return;
    }
    // Asking for the motion already set changes neither its start time nor its records, so callers
    // may repeat the call; Play is what starts it over.
    if (index == m_currentMotion) return;
    m_currentMotion = index;
    m_startTime = plat::timeGetTime();
    // Facing 0 with nothing at 0: the records of the motion left must not
    // play this one (a layer it lacks would never end).
    if (!SetupLayers()) KeepLayerDirection();
}

void CAniObject::SetDirection(uint8_t direction) {
    // An unchanged facing ends the call before the children, so a child turned separately keeps
    // its own facing.
    if (direction == m_direction) return;
    ForEachChild([&](CAniObject* c) {
        c->SetDirection(direction);
        // Children take over this object's start time so that they stay in step with it after the
        // turn.
        c->m_startTime = m_startTime;
    });
    if (m_kind != ANI_KIND_ANIMATION) return;
    m_direction = direction;
    SetupLayers();
}

void CAniObject::Play(bool loop) {
    if (m_kind == ANI_KIND_ANIMATION) {
        m_stopRequest = 0;
        m_loop = loop;
        if (HasMotion()) {
            m_stopped = 0;
            // A child starts at its parent's time. That works because the object sets its own
            // start time before the last line passes Play on to the children.
            m_startTime = m_pParent ? m_pParent->m_startTime : plat::timeGetTime();
            for (int32_t k = 0; k < m_layerCount; ++k) m_frameLayers[k].Restart();
        } else {
            // A motion the animation lacks is played out at once; the loop
            // flag of the play before (a walk's) must not keep it going.
            m_stopped = 1;
        }
    }
    ForEachChild([&](CAniObject* c) { c->Play(loop); });
}

void CAniObject::Stop() {
    if (m_kind == ANI_KIND_ANIMATION) m_stopped = 1;
    ForEachChild([](CAniObject* c) { c->Stop(); });
}

void CAniObject::ResetLayers() {
    // Only the object's own records go back to the start. The children and m_startTime are left to
    // the caller.
    if (m_kind != ANI_KIND_ANIMATION || !HasMotion()) return;
    for (int32_t k = 0; k < m_layerCount; ++k) m_frameLayers[k].Restart();
}

void CAniObject::SetScale(float scale) {
    m_timeScale = scale;
    ForEachChild([&](CAniObject* c) { c->SetScale(scale); });
}

// ---- Position ----

void CAniObject::SetScreenPosition(int32_t x, int32_t y, int32_t z) {
    m_screenX = x;
    m_screenY = y;
    m_screenZ = z;
    // Without a map position the object counts as not placed on the field, which IsHitAt relies on
    // to skip its field tests.
    m_mapX = m_mapY = m_mapZ = ANI_NO_POSITION;
}

void CAniObject::SetMapPosition(int32_t x, int32_t y, int32_t z) {
    // Without a field view, a default CIsoView does the conversion. Only x and y are converted; z
    // is passed through to the screen position as given.
    const CIsoView* view = GetFieldView();
    const IsoPoint p = view ? view->MapToScreen(x, y) : CIsoView().MapToScreen(x, y);
    m_screenX = p.x;
    m_screenY = p.y;
    m_screenZ = z;
    m_mapX = x;
    m_mapY = y;
    m_mapZ = z;
}

void CAniObject::SetTileRange(IsoPoint first, IsoPoint second) {
    const CIsoView* view = GetFieldView();
    if (!view) return;
    m_tile1 = view->ScreenToTile(first.x, first.y);
    if (second.x != ANI_TILE_UNSET && second.y != ANI_TILE_UNSET)
        m_tile2 = view->ScreenToTile(second.x, second.y);
}

// ---- Looks ----

void CAniObject::SetUnderlay(bool on) {
    // Switching off also overwrites m_underlayMode, and switching on does not bring the earlier
    // mode back.
    m_underlayOn = on;
    if (!on) m_underlayMode = ANI_UNDERLAY_OFF_MODE;
}

void CAniObject::SetColor(uint8_t mode, uint32_t value, const uint8_t* rgba) {
    m_colorMode = mode;
    m_colorValue = value;
    // Null keeps the four colour bytes as they are, here and in each child, while mode and value
    // still change.
    if (rgba) std::copy(rgba, rgba + 4, m_color);
    ForEachChild([&](CAniObject* c) { c->SetColor(mode, value, rgba); });
}

void CAniObject::SetFadeFlags(uint8_t bit0, uint8_t bit1) {
    // With both bits set (3), a call with 0 and 255 clears bit 0 and leaves 2. The object still
    // fades then, because StepFade asks only whether some bit is set.
    if (bit0 != 255) m_fadeBits = uint8_t(bit0 ? (m_fadeBits | 1) : (m_fadeBits & ~1));
    if (bit1 != 255) m_fadeBits = uint8_t(bit1 ? (m_fadeBits | 2) : (m_fadeBits & ~2));
}

void CAniObject::SetFlag126(uint8_t value) {
    m_flag126 = value;
    ForEachChild([&](CAniObject* c) { c->SetFlag126(value); });
}

void CAniObject::SetFlag148(uint8_t value) {
    m_flag148 = value;
    ForEachChild([&](CAniObject* c) { c->SetFlag148(value); });
}

void CAniObject::SetFlag149(uint8_t value) {
    m_flag149 = value;
    ForEachChild([&](CAniObject* c) { c->SetFlag149(value); });
}

void CAniObject::SetHideable(uint8_t value) {
    m_hideable = value;
    ForEachChild([&](CAniObject* c) { c->SetHideable(value); });
}

void CAniObject::SetAniFlag(uint8_t value) {
    if (CObjAni* ani = GetAni()) ani->m_resident = value;
}

void CAniObject::SetRenderTarget(uint32_t explicitTarget, uint32_t defaultTarget) {
    // Only the target in use is written; the other field keeps its older value. m_targetExplicit
    // tells which of the two counts, also for callers of GetRenderTarget, which hands out both as
    // they are.
    if (explicitTarget) {
        m_targetExplicit = 1;
        m_explicitTarget = explicitTarget;
    } else {
        m_targetExplicit = 0;
        m_defaultTarget = defaultTarget;
    }
    CAniObject* entries[ANI_MAX_WALK];
    const int32_t n = CopyEntries(entries);
    for (int32_t i = 0; i < n; ++i)
        if (entries[i] != this) entries[i]->SetRenderTarget(explicitTarget, defaultTarget);
}

void CAniObject::GetRenderTarget(uint32_t* explicitTarget, uint32_t* defaultTarget) const {
    if (explicitTarget) *explicitTarget = m_explicitTarget;
    if (defaultTarget) *defaultTarget = m_defaultTarget;
}

// ---- Owner ----

void CAniObject::SetOwner(CChar* owner) {
    // The owner is not passed on to the children here: a child takes it from its parent in
    // AttachToParent. ClearOwner, in contrast, reaches them all.
    m_pOwner = owner;
    IAniCharacters* chars = GetAniCharacters();
    m_ownerId = (owner && chars) ? chars->GetCharId(owner) : 0;
}

void CAniObject::ClearOwner() {
    m_pOwner = nullptr;
    m_ownerId = 0;
    ForEachChild([](CAniObject* c) { c->ClearOwner(); });
}

// ---- Queries ----

AniFrameLayer* CAniObject::GetLayerRecord(int32_t index) {
    if (m_motionCount == 0 || index < 0 || index >= ANI_MAX_FRAME_LAYERS) return nullptr;
    // A record handed out may be written, so it is marked as used and the next set-up resets it.
    // Index 7 raises m_recordsUsed to at least 8, even when fewer layers play.
    m_recordsUsed = std::max(m_recordsUsed, index + 1);
    return &m_frameLayers[index];
}

CAniMotion* CAniObject::GetCurrentMotionRecord() const {
    CObjAni* ani = GetAni();
    // ANI_NO_MOTION is the largest index there is, so this range test covers it too.
    if (!ani || m_currentMotion >= ani->m_motions.size()) return nullptr;
    return &ani->m_motions[m_currentMotion];
}

int32_t CAniObject::GetCurrentMotionId() const {
    const CAniMotion* motion = GetCurrentMotionRecord();
    return motion ? motion->m_id : -1;
}

bool CAniObject::IsMotionMissing(uint8_t motionId, int32_t direction) const {
    CObjAni* ani = GetAni();
    if (!ani || m_motionCount == 0) return true;
    CAniMotion* motion = ani->FindMotion(motionId);
    if (!motion) return true;
    // A direction of -1 asks for the motion in whatever facing. Otherwise the exact facing must be
    // there; the fallback to lower ones that SetupLayers makes is not applied.
    if (direction == -1) return false;
    return direction < 0 || direction >= ANI_DIRECTION_COUNT || !motion->m_present[size_t(direction)];
}

AniRect CAniObject::GetBounds(bool underlay, bool drawerFlag) {
    AniRect r;
    IAniCharacters* chars = GetAniCharacters();
    if (m_pOwner && chars && !chars->IsCharVisible(m_pOwner)) {
        m_bounds = r;
        return r;
    }
    if (!HasMotion()) {
        m_bounds = r;
        return r;
    }
    // The switch is changed for the time of the measurement because FrameBounds picks its memo by
    // it. The argument can only turn the underlay off, never on, and the saved value must be put
    // back before returning.
    const uint8_t savedUnderlay = m_underlayOn;
    m_underlayOn = (underlay && m_underlayOn) ? 1 : 0;
    if (m_kind == ANI_KIND_DRAWABLE && m_pDrawable) {
        r.left = m_pDrawable->GetOffsetX() + m_screenX;
        r.top = m_pDrawable->GetOffsetY() + m_screenY;
        r.right = int32_t(uint16_t(m_pDrawable->GetWidth())) + m_pDrawable->GetOffsetX() + m_screenX;
        r.bottom = int32_t(uint16_t(m_pDrawable->GetHeight())) + m_pDrawable->GetOffsetY() + m_screenY;
    } else if (m_kind == ANI_KIND_ANIMATION) {
        r = FrameBounds(GetAni(), drawerFlag);
    }
    m_underlayOn = savedUnderlay;
    m_bounds = r;
    return r;
}

bool CAniObject::IsCurrentFrame(const BoundsMemo::Frame& frame) const {
    // The layer counts are compared before the steps. A kept frame has at most BOUNDS_MEMO_LAYERS
    // layers, so equal counts also keep the loop below inside the steps array.
    if (frame.motion != m_currentMotion || frame.layerCount != m_layerCount ||
        frame.layerDirection != m_layerDirection || frame.direction != m_direction)
        return false;
    int32_t k = 0;
    while (k < m_layerCount && frame.steps[k] == m_frameLayers[k].m_stepCurrent) ++k;
    return k == m_layerCount;
}

const CAniObject::BoundsMemo::Frame* CAniObject::KeptFrame(BoundsMemo& memo) const {
    if (memo.hasRecent && IsCurrentFrame(memo.recent)) return &memo.recent;
    for (const BoundsMemo::Frame& frame : memo.frames)
        if (IsCurrentFrame(frame)) {
            // The result points at memo.recent, which the next frame found or kept overwrites, so
            // it must be used at once.
            memo.recent = frame;
            memo.hasRecent = true;
            return &memo.recent;
        }
    return nullptr;
}

AniRect CAniObject::FrameBounds(CObjAni* ani, bool skipMesh) {
    ani->m_pOwner = this;
    const int32_t x = m_screenX + m_drawOffsetX, y = m_screenY + m_drawOffsetY;
    BoundsMemo& memo = CurrentBoundsMemo();
    // What is kept holds only for the same animation, the same build of it and the same skipMesh.
    // Otherwise the memo is emptied below, even if the new bounds are not kept.
    const bool holds = memo.ani == ani && memo.builds == ani->m_builds && memo.skipMesh == uint8_t(skipMesh);
    if (holds)
        if (const BoundsMemo::Frame* kept = KeptFrame(memo)) {
            const AniRect& r = kept->rect;
            // An empty rectangle is kept and returned as it is, without the drawing point.
            if (IsEmptyAniRect(r)) return r;
            return {r.left + x, r.top + y, r.right + x, r.bottom + y};
        }
    bool settled = false;
    const AniRect r = ani->GetFrameBounds(skipMesh, &settled);
    // Another animation, a rebuilt one or the other way of asking: the
    // frames kept go.
    if (!holds) {
        memo.ani = nullptr;
        memo.frames.clear();
        memo.next = 0;
        memo.hasRecent = false;
    }
    // Bounds reported as not settled are measured anew on each call, and so are those of objects
    // with more than four layers, whose steps would not fit the key.
    if (!settled || m_layerCount > BOUNDS_MEMO_LAYERS) return r;
    memo.ani = ani;
    memo.builds = ani->m_builds;
    memo.skipMesh = uint8_t(skipMesh);
    BoundsMemo::Frame frame;
    frame.motion = m_currentMotion;
    for (int32_t k = 0; k < m_layerCount; ++k) frame.steps[k] = m_frameLayers[k].m_stepCurrent;
    frame.layerCount = uint8_t(m_layerCount);
    frame.layerDirection = m_layerDirection;
    frame.direction = m_direction;
    // Stored against the drawing point: at screen x 100 with draw offset 5, a left edge of 95 is
    // kept as -10. With the object moved to 200, the same frame gives -10 + 205 = 195 without
    // measuring.
    frame.rect = IsEmptyAniRect(r) ? r : AniRect{r.left - x, r.top - y, r.right - x, r.bottom - y};
    if (memo.frames.size() < BOUNDS_MEMO_FRAMES) {
        memo.frames.push_back(frame);
    } else {
        // Once 16 frames are kept, the 17th replaces slot 0, the 18th slot 1, and so on around.
        memo.frames[memo.next] = frame;
        memo.next = (memo.next + 1) % BOUNDS_MEMO_FRAMES;
    }
    memo.recent = frame;
    memo.hasRecent = true;
    return r;
}

int32_t CAniObject::GetWidth() {
    if (!HasMotion()) return 0;
    // An object with an owner answers from m_bounds, as the last GetBounds left it, usually in
    // Update. Without an owner the bounds are measured now.
    const AniRect r = m_pOwner ? m_bounds : GetBounds(true, false);
    return IsEmptyAniRect(r) ? 0 : r.right - r.left;
}

int32_t CAniObject::GetHeight() {
    if (!HasMotion()) return 0;
    const AniRect r = m_pOwner ? m_bounds : GetBounds(true, false);
    return IsEmptyAniRect(r) ? 0 : r.bottom - r.top;
}

int32_t CAniObject::GetAniTopExtent() const {
    CObjAni* ani = GetAni();
    return ani ? ani->m_heightExtent : 0;
}

// Decides whether the object can be picked at all; the point itself is not tested here. An object
// off the field is pickable unless hidden or, during a locked field script, its owner's flag word
// is 0. One placed on the field must also be on screen as of the last Update.
bool CAniObject::IsHitAt(int32_t, int32_t) {
    if (!HasMotion()) return false;
    IAniEvents* events = GetAniEvents();
    IAniCharacters* characters = GetAniCharacters();
    if (m_pOwner && events && events->IsFieldScriptRunning() && events->IsInputLocked() && characters &&
        characters->GetFlagWord(m_pOwner) == 0)
        return false;
    if (m_hidden) return false;
    if (m_mapX == ANI_NO_POSITION || !GetFieldView()) return true;
    if (m_offScreen) return false;
    if (characters && characters->IsPlayerStatus9Set()) return false;
    return true;
}

// ---- Children ----

bool CAniObject::HasChild(const CAniObject* object) const {
    // The object's own entry is in the list, so asking about the object itself gives true.
    return object && m_entries.Find(object) != nullptr;
}

CAniObject* CAniObject::FindChildByAniIndex(uint32_t index) const {
    for (CAniObject* e : m_entries) {
        if (e == this) continue;
        CObjAni* ani = e->GetAni();
        if (ani && ani->m_number == index) return e;
    }
    return nullptr;
}

CAniObject* CAniObject::DetachChildByAniIndex(uint32_t index) {
    CAniObject* child = FindChildByAniIndex(index);
    if (child) {
        // The child is unlinked but not deleted, and keeps its motion and owner. Only direct
        // children are searched, in drawing order.
        m_entries.RemoveValue(child);
        child->m_pParent = nullptr;
    }
    return child;
}

void CAniObject::AttachToParent(CAniObject* parent, int32_t priority) {
    if (!parent) return;
    // An object never becomes a child of itself or of one of its own children.
    for (CAniObject* p = parent; p; p = p->m_pParent)
        if (p == this) return;
    // The parent's layers go back to the start so that both begin the motion together. The
    // attached object then takes the parent's motion and facing.
    parent->ResetLayers();
    m_startTime = plat::timeGetTime();
    m_priority = priority;
    const int32_t motionId = parent->GetCurrentMotionId();
    if (motionId >= 0) SetMotion(uint8_t(motionId));
    SetDirection(parent->m_direction);
    // The own entry is in this list, so the object and its direct children all take the parent's
    // state. This must follow SetMotion, which sets a start time of its own.
    for (CAniObject* e : m_entries) {
        e->m_stopped = parent->m_stopped;
        e->m_loop = parent->m_loop;
        e->m_startTime = parent->m_startTime;
    }
    // An object already in the list has now been brought in step, and its entry stays where it is.
    if (parent->HasChild(this)) return;
    if (m_pParent) DetachFromParent(m_pParent);
    // The new entry goes behind those of equal priority. With entries of -1, 0 (the parent itself)
    // and 2, another -1 lands just before the parent, a 0 just after it and a 2 at the end.
    auto* before = parent->m_entries.First();
    while (before != parent->m_entries.End() && parent->EntryPriority(before->m_pData) <= priority)
        before = before->m_pNext;
    parent->m_entries.InsertBefore(this, before);
    m_pParent = parent;
    m_pOwner = parent->m_pOwner;
    m_ownerId = parent->m_ownerId;
    // Setting the parent's own value again passes it to the whole list, the new child included.
    parent->SetFlag126(parent->m_flag126);
}

void CAniObject::DetachFromParent(CAniObject* parent) {
    // The test against this protects the object's own entry, which must stay in its list.
    if (parent && parent != this) parent->m_entries.RemoveValue(this);
    m_pParent = nullptr;
}

// ---- Per frame ----

namespace {
int32_t g_momentHolds = 0;
uint32_t g_moment = 0;
}  // namespace

CAniMoment::CAniMoment() {
    if (g_momentHolds++ == 0) g_moment = plat::timeGetTime();
}

CAniMoment::~CAniMoment() {
    --g_momentHolds;
}

uint32_t CAniMoment::Now(uint32_t since) {
    // The signed difference stays right when the millisecond counter wraps: a reading of 5 against
    // a start of 0xFFFFFFFE is 7 later and is used. A reading of 1000 against a start of 1010
    // gives -10, so the clock is read.
    if (g_momentHolds > 0 && int32_t(g_moment - since) >= 0) return g_moment;
    return plat::timeGetTime();
}

bool CAniObject::Update() {
    // The list always holds the object itself: with one entry there are no
    // children to update, and the walk (a read of the entry) is left out.
    if (m_entries.Count() > 1) {
        // The walk runs over a copy because a child's update may change the list.
        CAniObject* entries[ANI_MAX_WALK];
        const int32_t n = CopyEntries(entries);
        for (int32_t i = 0; i < n; ++i)
            if (entries[i] != this) entries[i]->Update();
    }

    CObjAni* ani = GetAni();
    if (m_kind == ANI_KIND_ANIMATION && HasMotion()) {
        ani->m_pOwner = this;
        ani->Update();
    }

    // This also refreshes m_bounds for GetWidth and GetHeight. A rectangle that just touches the
    // screen edge still counts as on screen.
    const AniRect r = GetBounds(true, false);
    m_offScreen = (r.right >= 0 && r.left <= GetDisplaySettings().screenWidth && r.bottom >= 0 &&
                   r.top <= GetDisplaySettings().screenHeight)
                      ? 0
                      : 1;

    bool allDone = m_layerCount > 0;
    for (int32_t k = 0; k < m_layerCount && allDone; ++k) allDone = m_frameLayers[k].m_done != 0;
    // An animation without the motion it was set to has nothing to play,
    // loop or not: it stands played out, so that a wait for its end ends
    // (its children play on as they are).
    const bool nothingToPlay = m_kind == ANI_KIND_ANIMATION && !HasMotion();
    // Reached when the motion has played out or there is nothing to step. A looping object starts
    // over, unless it lacks its motion. One that does not loop stops together with its children
    // and returns before the fade step, so its alpha stays where it is.
    if (!HasMotion() || m_kind != ANI_KIND_ANIMATION || m_layerCount == 0 || allDone) {
        if (m_loop && nothingToPlay) {
            m_stopped = 1;
        } else if (m_loop) {
            m_startTime = CAniMoment::Now(m_startTime);
            ResetLayers();
        } else {
            ForEachChild([](CAniObject* c) { c->Stop(); });
            if (m_kind == ANI_KIND_ANIMATION) m_stopped = 1;
            return true;
        }
    }

    StepFade(m_alpha, m_fadeBits);
    return true;
}

void CAniObject::StepFade(uint16_t& alpha, uint8_t fadeBits) {
    // Steps of 10, cut at the ends: from 255 down, twelve steps give 135 and the thirteenth stops
    // at 128 instead of 125. The way back takes thirteen as well, the last from 248 to 255.
    if (!fadeBits && alpha < 255) alpha = uint16_t(std::min(255, alpha + 10));
    if (fadeBits && alpha > 128) alpha = uint16_t(std::max(128, alpha - 10));
}

bool CAniObject::Draw() {
    // The underlay pass covers the whole tree before the first picture is drawn, so no child's
    // underlay lies over another entry's picture.
    if (m_underlayOn) DrawPass(true);
    DrawPass(false);
    return true;
}

void CAniObject::DrawPass(bool underlay) {
    if (m_hideable && g_options.GetByte(ANI_OPT_HIDE_HIDEABLE)) return;
    // The list always holds the object itself: with one entry the walk is
    // the object's own drawing alone, and its copy is left out.
    if (m_entries.Count() == 1) {
        DrawOwn(underlay);
        return;
    }
    CAniObject* entries[ANI_MAX_WALK];
    const int32_t n = CopyEntries(entries);
    for (int32_t i = 0; i < n; ++i) {
        CAniObject* e = entries[i];
        if (e != this) {
            // Children follow the object's position by this copy in each pass, so a position set
            // on a child lasts only until then. Their own draw offsets remain.
            e->m_screenX = m_screenX;
            e->m_screenY = m_screenY;
            e->m_screenZ = m_screenZ;
            e->m_mapX = e->m_mapY = e->m_mapZ = ANI_NO_POSITION;
            e->DrawPass(underlay);
            continue;
        }
        // An external picture or drawable ends the walk: the children after
        // the object's own entry are not drawn.
        if (!DrawOwn(underlay)) return;
    }
}

bool CAniObject::DrawOwn(bool underlay) {
    if (m_kind == ANI_KIND_IMAGE) {
        DrawImage();
        return false;
    }
    if (m_kind == ANI_KIND_DRAWABLE) return false;
    // m_hidden leaves out only the object's own picture; the walk goes on and the children are
    // still drawn. m_hideable, tested in DrawPass, leaves out the children too.
    if (HasMotion() && !m_hidden) {
        CObjAni* ani = GetAni();
        ani->m_pOwner = this;
        if (underlay)
            ani->DrawUnderlay();
        else
            ani->Draw();
    }
    return true;
}

bool CAniObject::EndDrag() {
    if (GetDragState() != 1) return false;
    // The drag state is cleared before the windows are told, so they see the object as no longer
    // dragged.
    SetDragState(0);
    if (IAniWindows* windows = GetAniWindows()) windows->DropAniObject(this);
    return true;
}

bool CAniObject::DrawAtCursor() {
    // At the input manager's mouse position.
    SetScreenPosition(g_pInputMgr ? g_pInputMgr->m_mouseX : 0, g_pInputMgr ? g_pInputMgr->m_mouseY : 0, 0);
    return Draw();
}

// ---- Tiled drawing ----

void CAniObject::DrawTiled(int32_t from, int32_t to, int32_t other, bool vertical, bool backwards) {
    const int32_t step = vertical ? GetHeight() : GetWidth();
    const int32_t across = vertical ? GetWidth() : GetHeight();
    // A size of zero would never move the position on, and the loops below would not end.
    if (step <= 0) return;
    m_clipOn = 0;
    // Each tile moves the object itself, so afterwards it stands at the last tile drawn and has no
    // map position.
    auto drawAt = [&](int32_t pos) {
        if (vertical)
            SetScreenPosition(other, pos, 0);
        else
            SetScreenPosition(pos, other, 0);
        Draw();
    };
    if (!backwards) {
        for (int32_t pos = from; pos < to; pos += step) {
            // From 0 to 100 with a step of 40, tiles are drawn at 0, 40 and 80, the last one
            // clipped to 80 to 100.
            if (pos + step > to) {
                m_clipOn = 1;
                m_clip = vertical ? AniRect{other, pos, other + across, to}
                                  : AniRect{pos, other, to, other + across};
            }
            drawAt(pos);
        }
    } else {
        // Here whole tiles are laid from the far end: for 0 to 100 with a step of 40 they stand at
        // 60, 20 and -20, the last one clipped to 0 to 20.
        for (int32_t pos = to - step; pos + step > from; pos -= step) {
            if (pos < from) {
                m_clipOn = 1;
                m_clip = vertical ? AniRect{other, from, other + across, pos + step}
                                  : AniRect{from, other, pos + step, other + across};
            }
            drawAt(pos);
        }
    }
    // The clip must not outlive the call, or the object's next ordinary drawing would be cut by
    // it.
    m_clipOn = 0;
}

void CAniObject::DrawTiledX(int32_t x0, int32_t x1, int32_t y) {
    DrawTiled(x0, x1, y, false, false);
}
void CAniObject::DrawTiledXFromRight(int32_t x0, int32_t x1, int32_t y) {
    DrawTiled(x0, x1, y, false, true);
}
void CAniObject::DrawTiledY(int32_t y0, int32_t y1, int32_t x) {
    DrawTiled(y0, y1, x, true, false);
}
void CAniObject::DrawTiledYFromBottom(int32_t y0, int32_t y1, int32_t x) {
    DrawTiled(y0, y1, x, true, true);
}

// ---- Afterimage trail ----

void CAniObject::StartTrail() {
    // Outside a running visual event SetMotion switches the trail off, so the trail has to be
    // started after the motion is set.
    m_trailOn = 1;
    m_trailTime = plat::timeGetTime();
}
