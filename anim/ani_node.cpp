/*
 * Implements what the elements of an animation layer do when the animation updates and draws. Load
 * copies the file element into the node; afterwards Execute and Draw reach the playing object
 * through motion and animation, and quietly do nothing when that chain is broken. All timing
 * derives from the owner's start time plus the node's start frame. Actions that must not repeat on
 * every update go through TriggerOnce, whose memory is the layer's record in the owner, shared by
 * the nodes of that layer. Models, particles and child animations are fetched on first use and
 * given back in the destructors.
 */
#include "anim/ani_node.h"

#include <algorithm>
#include <cstdio>

#include "anim/ani_object.h"
#include "anim/obj_ani.h"
#include "core/config.h"
#include "core/util.h"
#include "platform/clock.h"

namespace {

// "%4d" of the number with its spaces turned into zeros.
std::string NumberName(uint32_t number) {
    char text[16];
    snprintf(text, sizeof text, "%4u", number);
    SpacesToZeros(text);
    return text;
}

// Milliseconds since the node's start in the owner's current motion.
uint32_t TimeSinceStart(const CAniObject* owner, uint16_t start) {
    // Unsigned subtraction keeps the result right when the clock wraps, but the node must already
    // have started: a time before its start comes out as a huge number. With a start time of 1000
    // and start frame 10, the node begins at 1330, so a clock of 1400 gives 70.
    return plat::timeGetTime() - (owner->m_startTime + uint32_t(start) * ANI_FRAME_MS);
}

IAniCharacters* Characters() {
    return GetAniCharacters();
}

}  // namespace

// ---- Base ----

CAniObject* CAniNode::GetOwner() const {
    // The animation object is shared through the manager's cache, so the owner is whichever object
    // m_pOwner names at the moment of the call. It has to be set before nodes are drawn or
    // executed.
    if (!m_pMotion || !m_pMotion->m_pAni) return nullptr;
    return m_pMotion->m_pAni->m_pOwner;
}

AniFrameLayer* CAniNode::GetRecord() const {
    CAniObject* owner = GetOwner();
    return owner ? RecordOf(owner) : nullptr;
}

AniFrameLayer* CAniNode::RecordOf(CAniObject* owner) const {
    // The owner may have fewer layers than this node's index, so the index is checked before the
    // address is taken.
    return m_layer < owner->m_layerCount ? &owner->m_frameLayers[m_layer] : nullptr;
}

CAniLayer* CAniNode::GetLayer() const {
    CAniObject* owner = GetOwner();
    return owner ? m_pMotion->Layer(owner->m_layerDirection, m_layer) : nullptr;
}

uint32_t CAniNode::TriggerTime() const {
    CAniObject* owner = GetOwner();
    return owner ? owner->m_startTime + uint32_t(m_start) * ANI_FRAME_MS : 0;
}

bool CAniNode::TriggerOnce(bool bothBehind) {
    AniFrameLayer* record = GetRecord();
    if (!record) return false;
    // Suppose the record holds time 1330 and position 4. A node at position 5 with the same
    // trigger time passes the either-behind test but fails with bothBehind. The node at position 4
    // itself is refused until its trigger time grows, and with bothBehind it stays refused even
    // then unless the record changes. A refusal leaves the record untouched.
    const uint32_t t = TriggerTime();
    const bool timeBehind = record->m_lastTriggerTime < t;
    const bool positionBehind = record->m_lastTriggerPos < m_position;
    if (bothBehind ? !(timeBehind && positionBehind) : !(timeBehind || positionBehind)) return false;
    record->m_lastTriggerTime = t;
    record->m_lastTriggerPos = m_position;
    return true;
}

namespace {
// The node itself, or the image-bearing node a hold or end node stands for.
CAniNode* Bearer(CAniNode* node) {
    // Only one step is followed, and the image pointer may be null, so callers check both the
    // result and its kind before casting.
    if (node && node->m_kind == ANI_NODE_HOLD) return static_cast<CAniHoldNode*>(node)->m_pImage;
    if (node && node->m_kind == ANI_NODE_END) return static_cast<CAniEndNode*>(node)->m_pImage;
    return node;
}
}  // namespace

CAniImageNode* ImageNodeOf(CAniNode* node) {
    node = Bearer(node);
    return node && node->m_kind == ANI_NODE_IMAGE ? static_cast<CAniImageNode*>(node) : nullptr;
}

CAniMeshNode* MeshNodeOf(CAniNode* node) {
    node = Bearer(node);
    return node && node->m_kind == ANI_NODE_MESH ? static_cast<CAniMeshNode*>(node) : nullptr;
}

// ---- Image (fields; drawing lives with the sprites) ----

void CAniImageNode::Load(const AniFileElement& e, uint8_t) {
    m_texture = e.texture;
    m_unit = e.unit;
    m_flags = e.flags;
    m_mirror = (e.flags & ANI_IMAGE_MIRROR) ? 1 : 0;
    // Offsets and colour are taken only when their flag is set; otherwise the defaults stay, which
    // are zero offsets and opaque white.
    if (e.flags & ANI_IMAGE_OFFSET) {
        m_x = e.x;
        m_y = e.y;
    }
    if (e.flags & ANI_IMAGE_OFFSET2) {
        m_x2 = e.x2;
        m_y2 = e.y2;
    }
    // The colour packs four bits per channel, alpha highest. Multiplying by 17 spreads 0..15
    // exactly over 0..255: 0xF80C becomes alpha 255, red 136, green 0, blue 204.
    if (e.flags & ANI_IMAGE_COLOR)
        for (int i = 0; i < 4; ++i) m_color[i] = uint8_t(((e.color >> (12 - 4 * i)) & 0xF) * 17);
}

// ---- Hold and end ----

void CAniHoldNode::Load(const AniFileElement& e, uint8_t) {
    m_frames = uint8_t(e.hold);
}

bool CAniHoldNode::Draw() {
    return m_pImage ? m_pImage->Draw() : true;
}

// The image is executed as a normal element even during catch-up, because the flag is not passed
// on.
bool CAniHoldNode::Execute(bool) {
    return m_pImage ? m_pImage->Execute(false) : true;
}

bool CAniEndNode::Draw() {
    return m_pImage ? m_pImage->Draw() : true;
}

bool CAniEndNode::Execute(bool) {
    // The done flag is set on catch-up as well, so a layer whose end was skipped past still counts
    // as finished.
    if (AniFrameLayer* record = GetRecord()) record->m_done = 1;
    return m_pImage ? m_pImage->Execute(false) : true;
}

// ---- Counters and ratio of characters ----

void CAniTargetCountNode::Load(const AniFileElement& e, uint8_t) {
    m_value = e.number;
}

bool CAniTargetCountNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    // Requires both time and position to be behind, the stricter guard, so several updates during
    // this node raise the counter once. The character is found by id here, whereas the owner
    // counter uses the owner's character pointer.
    if (!owner || !TriggerOnce(true)) return true;
    if (IAniCharacters* chars = Characters()) chars->AddSecondHitCountById(owner->m_ownerId);
    return true;
}

bool CAniOwnerCountNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    if (!owner || !TriggerOnce(true)) return true;
    IAniCharacters* chars = Characters();
    if (chars && owner->m_pOwner) chars->AddFirstHitCount(owner->m_pOwner);
    return true;
}

void CAniOwnerPercentNode::Load(const AniFileElement& e, uint8_t) {
    m_value = e.mode;
}

bool CAniOwnerPercentNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    if (!owner || !TriggerOnce(false)) return true;
    IAniCharacters* chars = Characters();
    // The value is a percentage, except that 1 stands for zero: 50 gives 0.5, 2 gives 0.02 and 1
    // gives 0.0.
    if (chars && owner->m_pOwner)
        chars->SetRatio(owner->m_pOwner, m_value == 1 ? 0.0f : float(m_value) * 0.01f);
    return true;
}

// ---- Layers ----

void CAniLayerSwitchNode::Load(const AniFileElement& e, uint8_t) {
    m_mode = e.mode;
    m_target = e.target;
}

bool CAniLayerSwitchNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    if (!owner) return true;
    // GetOwner returned an object, so m_pMotion is known to be set. The switch lives in the
    // motion's layer data rather than in the owner's frame record. Modes other than 0 and 3 change
    // nothing, and repeated execution is harmless because the same value is written again.
    CAniLayer* target = m_pMotion->Layer(owner->m_layerDirection, m_target);
    if (!target) return true;
    if (m_mode == 0) target->m_switch = 1;
    if (m_mode == 3) target->m_switch = 0;
    return true;
}

void CAniLayerBlendNode::Load(const AniFileElement& e, uint8_t) {
    m_target = e.target;
    m_blendMode = e.mode;
}

bool CAniLayerBlendNode::Execute(bool) {
    // The call matters for its side effect: it moves the layer's trigger record on to this node,
    // which later TriggerOnce tests compare against.
    TriggerOnce(false);
    return true;
}

void CAniRampNode::Load(const AniFileElement& e, uint8_t) {
    m_rising = e.rising ? 1 : 0;
    m_step = e.step;
    m_limit = e.limit;
    m_target = e.target;
}

bool CAniRampNode::Execute(bool catchUp) {
    CAniObject* owner = GetOwner();
    if (!owner) return true;
    const bool alpha = m_kind == ANI_NODE_ALPHA_RAMP;
    if (catchUp) {
        if (AniFrameLayer* record = GetRecord()) {
            (alpha ? record->m_alpha : record->m_value) = m_limit;
            (alpha ? record->m_alphaRamp : record->m_valueRamp) = AniRamp();
        }
        return true;
    }
    // The target is checked before the trigger is spent and before it indexes the owner's frame
    // layers.
    if (owner->m_layerDirection >= ANI_DIRECTION_COUNT || m_target >= owner->m_layerCount) return true;
    if (!TriggerOnce(false)) return true;
    AniRamp& ramp =
        alpha ? owner->m_frameLayers[m_target].m_alphaRamp : owner->m_frameLayers[m_target].m_valueRamp;
    // The file stores an unsigned step and a direction, so the sign is added here: a step of 8
    // becomes 8 when rising and -8 when falling. The ramp runs from the current clock, not from
    // the node's nominal start.
    ramp.m_step = m_rising ? int32_t(m_step) : -int32_t(m_step);
    ramp.m_limit = m_limit;
    ramp.m_startTime = plat::timeGetTime();
    return true;
}

// ---- Child animation ----

CAniChildNode::~CAniChildNode() {
    delete m_pChild;
}

void CAniChildNode::Load(const AniFileElement& e, uint8_t) {
    m_animation = e.number;
    m_motion = e.motion;
    m_direction = uint8_t(e.direction);
    m_x = e.x;
    m_y = e.y;
}

bool CAniChildNode::MakeChild() {
    if (m_pChild) return true;
    if (m_tried) return false;
    // Marked before the attempt, so a missing or refused animation costs one load and is not asked
    // for on every frame.
    m_tried = true;
    auto* child = new CAniObject();
    if (!child->SetAnimation(m_animation)) {
        delete child;
        return false;
    }
    child->SetMotion(uint8_t(m_motion));
    child->SetDirection(m_direction);
    // Motion and direction must be chosen first, since they decide which layers are measured. The
    // child lasts as long as its longest layer: layers ending at 330 and 660 give 660.
    uint32_t length = 0;
    if (CAniMotion* motion = child->GetCurrentMotionRecord())
        for (const CAniLayer& layer : motion->m_layers[child->m_layerDirection])
            length = std::max(length, layer.m_endTime);
    m_length = length;
    m_pChild = child;
    return true;
}

uint32_t CAniChildNode::GetDuration() {
    // When no child can be made the length is still 0, so the node takes no time.
    MakeChild();
    return m_length;
}

bool CAniChildNode::Draw() {
    CAniObject* owner = GetOwner();
    if (!owner || !MakeChild()) return true;
    // The child's clock is derived from the owner's on each draw instead of running by itself, so
    // the two stay in step if the owner's start time changes.
    m_pChild->m_startTime = owner->m_startTime + uint32_t(m_start) * ANI_FRAME_MS;
    m_pChild->m_stopped = 0;
    m_pChild->m_flag126 = owner->m_flag126;
    // The child draws where its owner draws (an afterimage capture included).
    m_pChild->SetRenderTarget(owner->m_targetExplicit ? owner->m_explicitTarget : 0, owner->m_defaultTarget);
    m_pChild->SetScreenPosition(owner->m_screenX + m_x, owner->m_screenY + m_y, 0);
    m_pChild->Draw();
    return true;
}

bool CAniChildNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    if (!owner || !MakeChild()) return true;
    // Play comes first and the start time is written after it, so the node's frame decides the
    // child's clock whatever Play leaves there. An update that arrives late therefore does not
    // delay the child. The stopped flag is cleared last, after Update, for the same reason.
    if (TriggerOnce(false)) m_pChild->Play(false);
    m_pChild->m_startTime = owner->m_startTime + uint32_t(m_start) * ANI_FRAME_MS;
    m_pChild->Update();
    m_pChild->m_stopped = 0;
    return true;
}

// ---- Map effects, order, sound ----

void CAniMapEffectNode::Load(const AniFileElement& e, uint8_t) {
    m_mode = e.mode;
    // One byte carries two numbers: 0x3A gives low 10 and high 3.
    m_low = e.arg & 0x0F;
    m_high = uint8_t(e.arg >> 4);
}

bool CAniMapEffectNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    if (!owner) return true;
    // There is no TriggerOnce here, so each execution acts. Mode 0 uses the high half as the slot
    // and the low half as its argument; mode 1 uses only the low half, where 0 stops the trail and
    // other values start it, except while a visual event runs. The result is false whenever there
    // is an owner.
    if (m_mode == 0) {
        if (IAniField* field = GetAniField()) field->TriggerEffectSlot(m_high, m_low, true);
    } else if (m_mode == 1) {
        IAniCharacters* chars = Characters();
        if (chars && owner->m_pOwner && !IsVisualEventRunning()) {
            if (CAniObject* charObject = chars->GetCharAniObject(owner->m_pOwner)) {
                if (m_low == 0)
                    charObject->StopTrail();
                else
                    charObject->StartTrail();
            }
        }
    }
    return false;
}

void CAniOrderNode::Load(const AniFileElement& e, uint8_t) {
    m_code = e.mode;
}

int32_t CAniOrderNode::PriorityOf(uint8_t code) {
    // Even codes give positive priorities and odd codes the matching negative ones: code 0 gives
    // 4, code 1 gives -4, code 5 gives -2.
    static const int32_t kPriority[8] = {4, -4, 1, -1, 2, -2, 3, -3};
    return code < 8 ? kPriority[code] : 0;
}

bool CAniOrderNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    if (!owner || !owner->m_pParent) return true;
    CAniObject* parent = owner->m_pParent;
    const int32_t priority = PriorityOf(m_code);
    // An owner already attached at the right priority is only brought into step with its parent's
    // clock. Without this test it would be detached and attached again on every update.
    if (parent->HasChild(owner) && owner->m_priority == priority) {
        owner->m_startTime = parent->m_startTime;
        return true;
    }
    owner->DetachFromParent(parent);
    owner->AttachToParent(parent, priority);
    return true;
}

void CAniSoundNode::Load(const AniFileElement& e, uint8_t) {
    m_soundId = e.number;
    m_word = e.word2;
    m_byte = e.byte;
    m_positional = e.positional ? 1 : 0;
    m_extra = e.extra;
}

bool CAniSoundNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    // The trigger is spent before the sound service is looked up, so a sound missed for lack of a
    // service is not played later in the same pass.
    if (!owner || !TriggerOnce(false)) return true;
    if (IAniSound* sound = GetAniSound()) {
        if (m_positional)
            sound->PlaySoundEffect(m_soundId, owner->m_screenX, owner->m_screenY);
        else
            sound->PlaySoundEffect(m_soundId, -1, -1);
    }
    return true;
}

// ---- 3D map-object model ----

CAniMeshNode::~CAniMeshNode() {
    // The model is released by name, so m_model must not change once GetModel has succeeded.
    if (m_pModel)
        if (IAniMeshModels* meshes = GetAniMeshModels()) meshes->ReleaseModel(NumberName(m_model).c_str());
}

void CAniMeshNode::Load(const AniFileElement& e, uint8_t) {
    m_model = e.number;
    m_flag = e.flag ? 1 : 0;
    m_x = e.x;
    m_y = e.y;
    m_extra = uint8_t(e.extra);
}

IAniMeshModel* CAniMeshNode::GetModel() {
    if (m_pModel || m_tried) return m_pModel;
    IAniMeshModels* meshes = GetAniMeshModels();
    // A missing service does not count as an attempt, so a later call can still load the model.
    // Once the service has been asked, a null answer is final.
    if (!meshes) return nullptr;
    m_tried = true;
    m_pModel = meshes->AddModel(NumberName(m_model).c_str());
    return m_pModel;
}

uint32_t CAniMeshNode::GetDuration() {
    IAniMeshModel* model = GetModel();
    if (!model) return 0;
    // The count is cached after the first non-zero answer and capped at 65535 to fit its field.
    // Twenty frames last 660 ms.
    if (m_frameCount == 0) m_frameCount = uint16_t(std::min<uint32_t>(model->GetFrameCount(), 0xFFFF));
    return uint32_t(m_frameCount) * ANI_FRAME_MS;
}

int32_t CAniMeshNode::CurrentFrame(CAniObject* owner) const {
    // A period of 0 counts as the default frame length.
    const uint32_t period = owner->m_frame3DPeriod ? owner->m_frame3DPeriod : ANI_FRAME_MS;
    // Whole periods elapsed, less one. With a period of 33, times 0 to 32 give -1, 33 gives 0 and
    // 100 gives 2.
    return int32_t(TimeSinceStart(owner, m_start) / period) - 1;
}

bool CAniMeshNode::Draw() {
    CAniObject* owner = GetOwner();
    IAniMeshModel* model = owner ? GetModel() : nullptr;
    if (!model) return true;
    AniModelPose pose;
    if (AniFrameLayer* record = GetRecord()) {
        pose.alpha = float(record->m_alpha) / 255.0f;
        pose.blendMode = record->m_blendMode;
    }
    pose.x = owner->m_screenX + owner->m_drawOffsetX + m_x;
    // Height is subtracted because screen y grows downwards, so a raised owner is drawn further
    // up.
    pose.y = owner->m_screenY + owner->m_drawOffsetY + m_y - owner->m_screenZ;
    // Both coordinates at -1 mean the owner has no tiles, and the pose is then left without them.
    // Tiles are converted with the current field view, or a default one when there is none; an
    // unset second tile is passed on as unset, since converting the marker would yield a
    // meaningless point.
    if (!(owner->m_tile1.x == -1 && owner->m_tile1.y == -1)) {
        pose.hasTiles = true;
        const CIsoView* view = GetFieldView();
        const CIsoView fallback;
        const CIsoView& v = view ? *view : fallback;
        pose.tile1 = v.TileToScreen(owner->m_tile1.x, owner->m_tile1.y);
        pose.tile2 = owner->m_tile2.x == ANI_TILE_UNSET ? IsoPoint{ANI_TILE_UNSET, ANI_TILE_UNSET}
                                                        : v.TileToScreen(owner->m_tile2.x, owner->m_tile2.y);
    }
    pose.timeMs = TimeSinceStart(owner, m_start);
    pose.frame = CurrentFrame(owner);
    pose.flag = m_flag != 0;
    model->Draw(pose);
    return true;
}

bool CAniMeshNode::Execute(bool) {
    CAniObject* owner = GetOwner();
    IAniMeshModel* model = owner ? GetModel() : nullptr;
    if (model)
        model->SetScreenPosition(owner->m_screenX + owner->m_drawOffsetX + m_x,
                                 owner->m_screenY + owner->m_drawOffsetY + m_y);
    return true;
}

AniRect CAniMeshNode::GetBounds() {
    IAniMeshModel* model = GetModel();
    return model ? model->GetScreenBounds() : EmptyAniRect();
}

// ---- Particle effect ----

CAniParticleNode::~CAniParticleNode() {
    // The node gives back the template it obtained in GetTemplate.
    if (m_pTemplate) m_pTemplate->Release();
}

void CAniParticleNode::Load(const AniFileElement& e, uint8_t) {
    m_effectId = e.number;
    m_x = e.x;
    m_y = e.y;
}

IAniParticleTemplate* CAniParticleNode::GetTemplate() {
    // 0xFFFF, the default id, means no effect, so the service is not asked.
    if (m_pTemplate || m_tried || m_effectId == 0xFFFF) return m_pTemplate;
    IAniParticles* particles = GetAniParticles();
    if (!particles) return nullptr;
    m_tried = true;
    m_pTemplate = particles->GetTemplate(m_effectId);
    return m_pTemplate;
}

uint32_t CAniParticleNode::GetDuration() {
    IAniParticleTemplate* t = GetTemplate();
    return t ? t->GetLengthMs() : 0;
}

bool CAniParticleNode::Draw() {
    CAniObject* owner = GetOwner();
    IAniParticleTemplate* t = owner ? GetTemplate() : nullptr;
    if (!t) return true;
    // These are the three directions that FacingAngle maps to -135, -90 and -45 degrees.
    const bool mirrored = owner->m_direction == 4 || owner->m_direction == 6 || owner->m_direction == 8;
    t->Draw(TimeSinceStart(owner, m_start), owner->m_screenX + m_x, owner->m_screenY + m_y, mirrored,
            owner->m_screenX, owner->m_screenY);
    return true;
}

// ---- Toon-shaded object ----

CAniToonNode::~CAniToonNode() {
    // The reference is weak, so the object may already be gone; it is released only if it still
    // exists.
    if (IAniToonObject* object = m_object.GetAs<IAniToonObject>())
        if (IAniToonObjects* toons = GetAniToonObjects()) toons->ReleaseObject(object);
}

void CAniToonNode::Load(const AniFileElement& e, uint8_t) {
    m_model = e.number;
    m_motionSet = e.motionSet;
    m_material = e.material;
    m_tilt = e.flag ? 1 : 0;
    m_toonMode = e.flag2 ? 1 : 0;
    m_flag3 = (e.toonFlags & 0x08) ? 1 : 0;
    m_flag4 = (e.toonFlags & 0x10) ? 1 : 0;
    m_x = e.x;
    m_y = e.y;
    m_facing = e.facing;
}

IAniToonObject* CAniToonNode::GetObject() {
    // After the first attempt the weak reference answers alone: if the object has been destroyed
    // this returns null and does not fetch it again.
    if (m_tried) return m_object.GetAs<IAniToonObject>();
    IAniToonObjects* toons = GetAniToonObjects();
    if (!toons) return nullptr;
    m_tried = true;
    // Numbers become four-digit file names, so model 12 is read from 0012.OBJ in its configured
    // folder.
    const std::string mesh = g_config.m_folders[FOLDER_SFCD_OBJ] + "/" + NumberName(m_model) + ".OBJ";
    const std::string ani = g_config.m_folders[FOLDER_SFCD_ANI] + "/" + NumberName(m_motionSet) + ".ANI";
    const std::string mat = g_config.m_folders[FOLDER_SFCD_MAT] + "/" + NumberName(m_material) + ".MAT";
    IAniToonObject* object = toons->GetObject(mesh.c_str(), ani.c_str(), mat.c_str());
    m_object.Assign(object);
    if (object && m_toonMode) object->SetToonMode(1);
    return object;
}

uint32_t CAniToonNode::GetDuration() {
    IAniToonObject* object = GetObject();
    return object ? object->GetDurationMs() : 0;
}

float CAniToonNode::FacingAngle(CAniObject* owner) const {
    // An angle set on the owner wins over everything. Next comes the node's own facing, 1 to 8,
    // and otherwise the owner's direction. Facing 3 maps to direction 14 and so to 90 degrees.
    if (owner && owner->m_angleSet) return owner->m_angle;
    uint8_t direction = owner ? owner->m_direction : 0;
    static const uint8_t kOverride[9] = {0, 2, 0, 14, 12, 10, 8, 6, 4};
    if (m_facing >= 1 && m_facing <= 8) direction = kOverride[m_facing];
    // Each step of 2 in direction turns the model by 45 degrees, wrapped past 180 to negative
    // angles. Odd or larger directions fall back to 0.
    switch (direction) {
        case 0:
            return 135.0f;
        case 2:
            return 180.0f;
        case 4:
            return -135.0f;
        case 6:
            return -90.0f;
        case 8:
            return -45.0f;
        case 10:
            return 0.0f;
        case 12:
            return 45.0f;
        case 14:
            return 90.0f;
        default:
            return 0.0f;
    }
}

AniModelPose CAniToonNode::MakePose(CAniObject* owner, uint32_t timeMs) const {
    AniModelPose pose;
    pose.timeMs = timeMs;
    pose.x = m_x;
    pose.y = m_y;
    // Without an owner the pose keeps only the node's own offset and the default alpha, which
    // still allows a rectangle to be computed.
    if (owner) {
        pose.x += owner->m_screenX + owner->m_drawOffsetX;
        pose.y += owner->m_screenY + owner->m_drawOffsetY;
        pose.alpha = float(owner->m_alpha) / 255.0f;
    }
    pose.facing = FacingAngle(owner);
    pose.tilt = m_tilt != 0;
    return pose;
}

bool CAniToonNode::Draw() {
    CAniObject* owner = GetOwner();
    IAniToonObject* object = owner ? GetObject() : nullptr;
    if (!object) return true;
    AniModelPose pose = MakePose(owner, TimeSinceStart(owner, m_start));
    if (AniFrameLayer* record = GetRecord()) {
        // Owner and layer alpha multiply, so two values of 128 give about 0.25. Only blend mode 1
        // is passed on; other modes become 0.
        pose.alpha *= float(record->m_alpha) / 255.0f;
        pose.blendMode = record->m_blendMode == 1 ? 1 : 0;
    }
    object->Draw(pose);
    return true;
}

AniRect CAniToonNode::GetScreenRect(CAniObject* owner) {
    IAniToonObject* object = GetObject();
    if (!object) return EmptyAniRect();
    return object->GetScreenRect(MakePose(owner, owner ? TimeSinceStart(owner, m_start) : 0));
}
