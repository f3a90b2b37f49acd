// What the events and the scripts use of the effects layer: the events' two
// fades and full-screen effects, and the scripts' emitters and sprays.
#pragma once
#include <memory>

class IEventEffects;
class IScriptEffects;

// The events' effects, installed with the event manager; the scripts',
// installed with the sprays' manager.
void InstallEffectHooks();

// The scripts' emitters (the particle manager's trails) and sprays (the
// sprays' manager), each reached through its program-wide manager.
IScriptEffects& ProgramScriptEffects();
// A new set of the events' fades and full-screen effects, made for the
// display in force.
std::unique_ptr<IEventEffects> MakeEventEffects();
