// Natives on the play entries a runner made: making and removing them, their
// object's motion, layer, playing and place, their emitters, lights and
// sounds, and the ambient groups.
#include <cmath>
#include <memory>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/field_sound.h"
#include "platform/clock.h"
#include "script/native_call.h"
#include "script/script_effects.h"
#include "script/script_runner.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

// Not owned here: SetScriptEffects only stores the pointer and nothing in these natives deletes
// it. It is null until installed, so each native that uses it checks first.
IScriptEffects* g_scriptEffects = nullptr;

// Natives on an entry: the body runs on the runner's own entry; a missing
// one gives 0.
template <bool (*Body)(NativeCall&, CAniPlayEntry*)>
void OnEntry(NativeCall& c, uint32_t arg) {
    // arg is the place of the entry's handle among the native's arguments, which differs from
    // native to native. With no entry the && stops before Body, so the bodies below use e without
    // a check.
    CAniPlayEntry* e = OwnEntry(c, arg);
    c.Set(e && Body(c, e) ? 1.0 : 0.0);
}

// The most entries a runner may hold at once: each is an animated object
// that lives until the script removes it, and a script that makes them in
// a loop would make hundreds a frame.
constexpr size_t kMaxRunnerEntries = 128;

// The runner holds as many entries as it may.
bool RunnerFull(const NativeCall& c) {
    // Counted afresh from the manager's list, by the serial each entry carries, so there is no
    // counter to keep in step when entries go away.
    size_t held = 0;
    for (const CAniPlayEntry* e : g_pAniPlayMgr->Entries())
        if (e->m_userValue == c.runner->GetSerial()) ++held;
    // With 127 held one more is still made; with 128 the next is refused.
    return held >= kMaxRunnerEntries;
}

// The object, stopped, becomes a new entry of the runner at map (0, 0, 0);
// the result is its handle (0, the object dropped, when the runner is full).
void ListOwnEntry(NativeCall& c, std::unique_ptr<CAniObject> object) {
    // Tested before the object is released to the manager, so on this return the unique_ptr
    // deletes it.
    if (RunnerFull(c)) return c.Set(0.0);
    object->Stop();
    object->SetHideable(1);
    // The plain pointer is kept because object is empty after release(), and the owner is set
    // further down.
    CAniObject* placed = object.get();
    // The manager takes the object over here, along with the serial of the runner that made it.
    CAniPlayEntry* e =
        g_pAniPlayMgr->AddAtMapPosition(object.release(), 0, 0, 0, 1, 0, 1, c.runner->GetSerial());
    // It lives until the script removes it or its runner is stopped.
    e->m_removeWhenDone = 0;
    if (CChar* owner = c.runner->GetOwnerChar()) placed->SetOwner(owner);
    // Flights are looked up by handle, so one left under this number would otherwise pass for a
    // flight of the new entry.
    c.runner->ForgetFlight(e->m_handle);
    c.Set(e->m_handle);
}

// Argument 0 is the animation. Motion 0 and direction 2 are only the starting state, which natives
// 2 and 3 change.
void NativeNewEntry(NativeCall& c) {  // 0
    // Set first so that the early return already answers 0; ListOwnEntry overwrites it.
    c.Set(0.0);
    if (!g_pAniPlayMgr) return;
    auto object = std::make_unique<CAniObject>();
    object->SetAnimation(c.Id(0));
    object->SetMotion(0);
    object->SetDirection(2);
    ListOwnEntry(c, std::move(object));
}

// 63: the hit animation the character's worn item gives, for a hit on the
// second character (whose absence changes nothing), as a new entry.
void NativeEquipEffectEntry(NativeCall& c) {
    // Stays the answer when the manager, the first character or the created object is missing.
    c.Set(0.0);
    CChar* character = CharArg(c, 0);
    if (!g_pAniPlayMgr || !character) return;
    if (std::unique_ptr<CAniObject> object = CreateEquipEffectAni(character, CharArg(c, 1)))
        ListOwnEntry(c, std::move(object));
}

bool RemoveEntry(NativeCall&, CAniPlayEntry* e) {  // 1
    // OnEntry reads only the truth value after this, never e, which may be gone by then.
    return g_pAniPlayMgr->RemoveByObject(e->m_pObject);
}
bool SetMotion(NativeCall& c, CAniPlayEntry* e) {  // 2
    // The cast keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    e->m_pObject->SetMotion(uint8_t(c.Int(0)));
    return true;
}
bool SetDirection(NativeCall& c, CAniPlayEntry* e) {  // 3
    e->m_pObject->SetDirection(uint8_t(c.Int(0)));
    return true;
}
bool SetLayer(NativeCall& c, CAniPlayEntry* e) {  // 4
    // Written straight to the object as a full integer, without the cast to a byte that motion and
    // direction go through.
    e->m_pObject->m_layer = c.Int(0);
    return true;
}
bool Hold(NativeCall&, CAniPlayEntry* e) {  // 6
    // Only the flag changes. The plays left in m_repeat stay, so a held object with plays left
    // does not count as played out.
    e->m_pObject->m_stopped = 1;
    return true;
}
bool Release(NativeCall&, CAniPlayEntry* e) {  // 7
    // Goes on from where Hold left off; unlike NativePlay it neither resets the layers nor sets a
    // new number of plays.
    e->m_pObject->m_stopped = 0;
    return true;
}

void NativeRemove(NativeCall& c) {
    OnEntry<RemoveEntry>(c, 0);
}
// The value comes first and the handle second, so the handle is argument 1 while SetMotion reads
// argument 0.
void NativeMotion(NativeCall& c) {
    OnEntry<SetMotion>(c, 1);
}
void NativeDirection(NativeCall& c) {
    OnEntry<SetDirection>(c, 1);
}
void NativeLayer(NativeCall& c) {
    OnEntry<SetLayer>(c, 1);
}
void NativeHold(NativeCall& c) {
    OnEntry<Hold>(c, 0);
}
void NativeRelease(NativeCall& c) {
    OnEntry<Release>(c, 0);
}

// Takes the character, the layer and the entry, in that order. The layer is set before the
// attaching and stays set even when that fails and the answer is 0.
void NativeLayerOnChar(NativeCall& c) {  // 5
    CAniPlayEntry* e = OwnEntry(c, 2);
    CChar* character = CharArg(c, 0);
    if (!e || !character) return c.Set(0.0);
    e->m_pObject->m_layer = c.Int(1);
    c.Set(AttachPlayEntryToChar(character, e) ? 1.0 : 0.0);
}

// The object has played its plays out (and stands stopped).
bool PlayedOut(const CAniPlayEntry* e) {
    // The flag alone is not enough, since Hold sets it too; no plays may be left either.
    return e->m_pObject->m_stopped && e->m_repeat == 0;
}

// Takes the number of plays, the entry, whether to wait, and whether to remove by itself. The
// first call starts the play; when it waits, later calls only watch for the end.
void NativePlay(NativeCall& c) {  // 8
    CAniPlayEntry* e = OwnEntry(c, 1);
    if (!c.first) {
        // Returning without Wait ends the native. An entry removed in the meantime ends it too, so
        // the script does not hang on an object that is gone.
        if (e && !PlayedOut(e)) c.Wait();
        return;
    }
    if (!e) return c.Set(0.0);
    CAniObject* object = e->m_pObject;
    CChar* owner = c.runner->GetOwnerChar();
    CAniObject* ownerObject = owner ? owner->GetAniObject() : nullptr;
    // The time scale is read once, as the play starts; without an owner or its object it is 1.
    object->SetScale(ownerObject ? ownerObject->m_timeScale : 1.0f);
    object->ResetLayers();
    // Also undoes an earlier Hold, which would otherwise keep the object standing.
    object->m_stopped = 0;
    object->Play(false);
    const int32_t repeat = c.Int(0);
    // 3 plays three times; 0 or any negative number plays forever.
    e->m_repeat = repeat < 1 ? PLAY_FOREVER : repeat;
    e->m_autoRemove = c.Arg(3) != 0.0 ? 1 : 0;
    c.Set(1.0);
    // An endless play is not waited for, even when asked: it would not be played out by itself and
    // the script would stand still.
    if (repeat >= 1 && c.Arg(2) != 0.0) c.Wait();
}

// Mode 1 puts the object once at the character's place, height included. Mode 0 puts it at height
// 0 and makes the entry one that follows the character. Another mode is refused before anything is
// changed.
void NativeAtChar(NativeCall& c) {  // 9
    CAniPlayEntry* e = OwnEntry(c, 1);
    CChar* character = CharArg(c, 0);
    const double mode = c.Arg(2);
    if (!e || !character || (mode != 0.0 && mode != 1.0)) return c.Set(0.0);
    // Ends any earlier following, so that mode 1 leaves the entry free.
    UnfollowEntry(e);
    if (mode == 1.0) {
        e->m_pObject->SetMapPosition(character->m_x, character->m_y, character->m_z);
    } else {
        e->m_pObject->SetMapPosition(character->m_x, character->m_y, 0);
        e->m_kind = PLAY_ON_CHAR;
        e->m_charId = character->GetCharId();
        // An offset from an earlier native 11 would shift the new following, so scripts set the
        // offset after this call.
        e->m_offsetX = e->m_offsetY = e->m_offsetZ = 0;
        e->m_startTime = plat::timeGetTime();
    }
    c.Set(1.0);
}

void NativeAtPoint(NativeCall& c) {  // 10
    CAniPlayEntry* e = OwnEntry(c, 3);
    if (!e) return c.Set(0.0);
    // Following must end first, or the entry would still be tied to its character after being put
    // at the point.
    UnfollowEntry(e);
    e->m_pObject->SetMapPosition(c.Int(0), c.Int(1), c.Int(2));
    c.Set(1.0);
}

void NativeOffset(NativeCall& c) {  // 11
    CAniPlayEntry* e = OwnEntry(c, 3);
    if (!e) return c.Set(0.0);
    // The offset is stored even when no character is followed and the answer is 0.
    e->m_offsetX = c.Int(0);
    e->m_offsetY = c.Int(1);
    e->m_offsetZ = c.Int(2);
    CChar* followed = e->m_kind == PLAY_ON_CHAR ? CharById(e->m_charId) : nullptr;
    if (!followed) return c.Set(0.0);
    // Applied at once: a character at x 100 with offset 20 puts the object at 120.
    e->m_pObject->SetMapPosition(followed->m_x + e->m_offsetX, followed->m_y + e->m_offsetY,
                                 followed->m_z + e->m_offsetZ);
    c.Set(1.0);
}

// ---- The emitters (12-16) ----

void WithEmitter(NativeCall& c, bool (*body)(IScriptEffects&, const NativeCall&, CAniObject*)) {
    // The shared checks of natives 12-14: the handle is argument 0, and body runs only when both
    // the entry and the effects are there.
    CAniPlayEntry* e = OwnEntry(c, 0);
    IScriptEffects* effects = GetScriptEffects();
    c.Set(e && effects && body(*effects, c, e->m_pObject) ? 1.0 : 0.0);
}

void NativeNewEmitter(NativeCall& c) {  // 12
    WithEmitter(c, [](IScriptEffects& fx, const NativeCall& call, CAniObject* o) {
        double values[8];
        // Argument 0 is the handle, so arguments 1-8 become values 0-7.
        for (uint32_t i = 0; i < 8; ++i) values[i] = call.Arg(i + 1);
        return fx.ReplaceEmitter(o, values);
    });
}
void NativeRemoveEmitter(NativeCall& c) {  // 13
    WithEmitter(c, [](IScriptEffects& fx, const NativeCall&, CAniObject* o) { return fx.RemoveEmitter(o); });
}
void NativeTrail(NativeCall& c) {  // 14
    WithEmitter(c, [](IScriptEffects& fx, const NativeCall& call, CAniObject* o) {
        return fx.ReplaceWithTrail(o, call.Arg(1), call.Arg(2));
    });
}
// All three values are read either way; count tells the effects how many to set, so native 15
// leaves the third out.
void NativeEmitterValues(NativeCall& c, size_t count) {
    CAniPlayEntry* e = OwnEntry(c, 0);
    IScriptEffects* effects = GetScriptEffects();
    const double values[3] = {c.Arg(1), c.Arg(2), c.Arg(3)};
    c.Set(e && effects && effects->SetEmitterValues(e->m_pObject, values, count) ? 1.0 : 0.0);
}
void NativeEmitterTwo(NativeCall& c) {  // 15
    NativeEmitterValues(c, 2);
}
void NativeEmitterThree(NativeCall& c) {  // 16
    NativeEmitterValues(c, 3);
}

// ---- Readings (17-20) ----

void NativeMapX(NativeCall& c) {  // 17
    CAniPlayEntry* e = OwnEntry(c, 0);
    // A missing entry reads as 0, the same as an object standing at 0.
    c.Set(e ? e->m_pObject->m_mapX : 0);
}
void NativeMapY(NativeCall& c) {  // 18
    CAniPlayEntry* e = OwnEntry(c, 0);
    c.Set(e ? e->m_pObject->m_mapY : 0);
}
void NativeMapZ(NativeCall& c) {  // 19
    CAniPlayEntry* e = OwnEntry(c, 0);
    c.Set(e ? e->m_pObject->m_mapZ : 0);
}
void NativeEntryPlayedOut(NativeCall& c) {  // 20
    CAniPlayEntry* e = OwnEntry(c, 0);
    // Unlike the other readings, a missing entry answers 1, so a script looping until the play is
    // over also ends when the entry was removed.
    c.Set(!e || PlayedOut(e) ? 1.0 : 0.0);
}

// ---- Lights and sound (45, 46, 48) ----

void NativeLight(NativeCall& c) {  // 45
    CAniPlayEntry* e = OwnEntry(c, 0);
    const int32_t id = e ? e->AttachLight(c.Int(1)) : -1;
    // A negative id, among them the -1 for a missing entry, is answered as 0.
    c.Set(id >= 0 ? id : 0);
}
void NativeLightOff(NativeCall& c) {  // 46
    CAniPlayEntry* e = OwnEntry(c, 0);
    if (e) e->DetachLight();
    // 1 says that the entry exists, not that it had a light.
    c.Set(e ? 1.0 : 0.0);
}
// Plays at the object's place on the screen. The answer is 1 for an existing entry even when no
// field sound is installed.
void NativeSound(NativeCall& c) {  // 48
    CAniPlayEntry* e = OwnEntry(c, 1);
    if (!e) return c.Set(0.0);
    if (IFieldSound* sound = GetFieldSound())
        sound->PlaySoundEffect(c.Id(0), e->m_pObject->m_screenX, e->m_pObject->m_screenY, 1);
    c.Set(1.0);
}

// ---- Ambient groups (49-53) ----

void NativeNewGroup(NativeCall& c) {  // 49
    IScriptEffects* effects = GetScriptEffects();
    // The serial, not the runner itself, is handed over as the maker.
    c.Set(effects ? effects->CreateAmbientGroup(c.runner->GetSerial()) : 0);
}
void NativeNewAmbientEntry(NativeCall& c) {  // 50
    IScriptEffects* effects = GetScriptEffects();
    double values[10];
    // Argument 0 is the group, so arguments 1-10 become values 0-9.
    for (uint32_t i = 0; i < 10; ++i) values[i] = c.Arg(i + 1);
    c.Set(effects ? effects->CreateAmbientEntry(c.runner->GetSerial(), c.Id(0), values) : 0);
}
void NativeAmbientObject(NativeCall& c) {  // 51
    IScriptEffects* effects = GetScriptEffects();
    // Checked before the object is made, since without the effects nobody would take it over.
    if (!effects) return c.Set(0.0);
    auto* object = new CAniObject();
    object->SetAnimation(c.Id(2));
    object->SetMotion(uint8_t(c.Int(3)));
    object->SetDirection(uint8_t(c.Int(4)));
    // The effects own the object from here even when they refuse it, so it must not be deleted on
    // a 0 answer.
    c.Set(effects->AddAmbientObject(c.Id(0), c.Id(1), object) ? 1.0 : 0.0);
}
void NativeGroupLive(NativeCall& c) {  // 52
    IScriptEffects* effects = GetScriptEffects();
    c.Set(effects && effects->IsAmbientGroupLive(c.Id(0)) ? 1.0 : 0.0);
}
void NativeRemoveAmbientEntry(NativeCall& c) {  // 53
    IScriptEffects* effects = GetScriptEffects();
    c.Set(effects && effects->RemoveAmbientEntry(c.Id(0), c.Id(1)) ? 1.0 : 0.0);
}

}  // namespace

// The earlier pointer is replaced, not deleted; passing null uninstalls it and the effect natives
// then answer 0.
void SetScriptEffects(IScriptEffects* effects) {
    g_scriptEffects = effects;
}
IScriptEffects* GetScriptEffects() {
    return g_scriptEffects;
}

void RegisterEntryNatives(CScript* script) {
    // The numbers are those the scripts call by. 21-28 belong to RegisterFlightNatives and are
    // left out here.
    static const NativeEntry kNatives[] = {
        {0, NativeNewEntry},
        {1, NativeRemove},
        {2, NativeMotion},
        {3, NativeDirection},
        {4, NativeLayer},
        {5, NativeLayerOnChar},
        {6, NativeHold},
        {7, NativeRelease},
        {8, NativePlay},
        {9, NativeAtChar},
        {10, NativeAtPoint},
        {11, NativeOffset},
        {12, NativeNewEmitter},
        {13, NativeRemoveEmitter},
        {14, NativeTrail},
        {15, NativeEmitterTwo},
        {16, NativeEmitterThree},
        {17, NativeMapX},
        {18, NativeMapY},
        {19, NativeMapZ},
        {20, NativeEntryPlayedOut},
        {45, NativeLight},
        {46, NativeLightOff},
        {48, NativeSound},
        {49, NativeNewGroup},
        {50, NativeNewAmbientEntry},
        {51, NativeAmbientObject},
        {52, NativeGroupLive},
        {53, NativeRemoveAmbientEntry},
        {63, NativeEquipEffectEntry},
    };
    RegisterNativeTable(script, kNatives);
}
