// A question a window asks about something it shows (the picture to delete,
// the skill to learn, the member to expel) holds that window while it is open:
// the window takes no input of its own, neither its buttons nor its keys, its
// wheel or its drags, and no item is dropped on it, so the player cannot step
// to another subject under the question and have its yes act for one he no
// longer sees. The question alone takes his answer, and the window's close
// button where it has one; the rest of the screen goes on as before. Presses
// on the held window stay its own (they do not fall through to the field
// under it).
//
// A question lives only while its window shows: the window hidden or gone,
// the question closes answered no (one asked by a window not yet shown waits
// for it, as a storage's fee question does).
//
// A question is open while it is shown, unanswered and asking (its CANCEL
// shown); a box asked again starts undecided.
#pragma once

#include <initializer_list>

class CBaseWindow;
class CMessageBox;

// The owner is held until the box is answered, hidden or gone. The controls
// given (the window's close button) keep their input.
void HoldWhileAsking(CBaseWindow* owner, CMessageBox* box, std::initializer_list<CBaseWindow*> live = {});
// The open question that holds this window, its top-level window or any
// window it contains, or null.
CMessageBox* GetHoldingQuestion(CBaseWindow* window);
// The window manager's input step for a top-level window: when a question
// holds it, only the questions inside it take input, the window keeps the
// pointer's presses and wheel (and the keys but Escape while it is active)
// from the windows below, and true is returned; false, with nothing done, when the
// window is free.
bool ProcessHeldInput(CBaseWindow* window);
// Closes, answered no, every open question whose window is hidden or gone.
void CloseOrphanedQuestions();
// The window put away as the top window (the game's Escape): a question
// still asking, or the one that holds the window, is answered CANCEL, as its
// own Escape would answer it, and true is returned; false, with nothing
// done, for any other window.
bool RefuseIfAsking(CBaseWindow* window);
